/*
 * Gives the vantrel-cli commands their shared plumbing: one-line reports on stderr that return an
 * exit code, opening a data-record file read-only with a cause for each way the open can fail,
 * taking options out of the argument list, CSV and number text, and cancel and progress support.
 * The option helpers remove what they consume from args, so a command calls them first and then
 * treats the remaining words as positional arguments or unknown options. InterruptGuard and
 * Progress share one process-wide flag set by the signal handler, and a command's progress
 * callback reads it to cancel work.
 */
#include "cli/CliSupport.h"

#include "store/CDataOperator.h"
#include "util/NewFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace cli {
namespace {

// The signal handler writes it, hence volatile sig_atomic_t; nothing here resets it, so once set
// it stays set for the rest of the process.
volatile std::sig_atomic_t interruptFlag = 0;

void onInterrupt(int)
{
    interruptFlag = 1;
}

} // namespace

namespace {
// The three signals InterruptGuard takes over; previous[] keeps their old handlers in the same
// order.
const int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
}

InterruptGuard::InterruptGuard()
{
    // previous[i] pairs with kCancelSignals[i], which the destructor relies on to give each signal
    // its own handler back.
    for (int i = 0; i < 3; ++i)
        previous[i] = std::signal(kCancelSignals[i], onInterrupt);
}

InterruptGuard::~InterruptGuard()
{
    for (int i = 0; i < 3; ++i)
        std::signal(kCancelSignals[i], previous[i]);
}

bool InterruptGuard::interrupted()
{
    return interruptFlag != 0;
}

int fail(const QString& file, const QString& cause)
{
    std::fprintf(stderr, "vantrel-cli: %s: %s\n", file.toLocal8Bit().constData(), cause.toLocal8Bit().constData());
    return Failed;
}

int usage(const QString& message)
{
    std::fprintf(stderr, "vantrel-cli: %s\nRun 'vantrel-cli --help' for the commands.\n",
                 message.toLocal8Bit().constData());
    return Usage;
}

void out(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
}

bool finishOutput(const QString& newFile)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    // errno is saved at once, before anything else can change it; a failure that left it at 0 is
    // reported as EIO.
    const int error = errno;
    QString cause = systemErrorText(error ? error : EIO);
    // A file whose path could not be printed is removed, and the message says so.
    if (!newFile.isEmpty() && QFile::remove(newFile))
        cause += QStringLiteral("; %1 was removed, its name could not be reported").arg(newFile);
    fail(QStringLiteral("standard output"), cause);
    return false;
}

QString storeProblem(const CDataOperator& store)
{
    const QString plain = describeSqliteCode(store.errorCode);
    return plain.isEmpty() ? store.errorText : plain;
}

int openForReading(CDataOperator& store, const QString& path, int rowsPerPage, DataFileKind* kind)
{
    // Set before the open so the store opens the file without writing to it; rowsPerPage likewise
    // sizes page 1, which the open reads.
    store.readOnly = true;
    store.setRowsPerPage(rowsPerPage);
    const int result = store.openDataFile(path, *kind);
    // The open reads page 1; a page that SQLite cannot read (a damaged
    // record) leaves it empty, which would pass for a file without data.
    if (result == CDataOperator::Opened && store.page.records.empty() && store.errorCode != 0)
        return fail(path, QStringLiteral("page 1 cannot be read: %1").arg(storeProblem(store)));
    if (result == CDataOperator::Opened)
        return Ok;
    if (result == CDataOperator::NothingAtPath)
        return fail(path, QStringLiteral("no such file or folder"));
    // From here the causes go from most to least specific: a folder, an SQLite code that has plain
    // words, an empty table, a leftover journal, a file that cannot be opened, and finally
    // anything else is called not a data-record file.
    if (QFileInfo(path).isDir())
        return fail(path, QStringLiteral("is a folder, not a data-record file"));
    if (!describeSqliteCode(store.errorCode).isEmpty())
        return fail(path, describeSqliteCode(store.errorCode));
    if (store.recordCount == 0)
        return fail(path, QStringLiteral("table %1 holds no records").arg(store.tableName));
    // & 0xFF keeps the primary SQLite result code of an extended one, so every extended READONLY
    // variant lands here.
    if ((store.errorCode & 0xFF) == SQLITE_READONLY)
        return fail(path, QStringLiteral("a change to it was cut short (a -journal lies beside it); open it once "
                                         "in the application so SQLite can undo the change, then try again"));
    if ((store.errorCode & 0xFF) == SQLITE_CANTOPEN || (store.errorCode & 0xFF) == SQLITE_PERM)
        return fail(path, QStringLiteral("cannot be opened (%1)").arg(store.errorText));
    return fail(path, QStringLiteral("not a data-record file (no table, or not an SQLite database)"));
}

bool takeOption(QStringList& args, const QString& name, QString* value, bool* present)
{
    // Only the first occurrence is taken; a repeated option stays in args, where the command's
    // later checks meet it.
    const qsizetype i = args.indexOf(name);
    if (present)
        *present = i >= 0;
    if (i < 0)
        return true;
    // The name as the last word has no value: false, and args stays unchanged.
    if (i + 1 >= args.size())
        return false;
    *value = args[i + 1];
    args.remove(i, 2);
    return true;
}

bool takeFlag(QStringList& args, const QString& name)
{
    // Removes every copy; true if there was at least one.
    return args.removeAll(name) > 0;
}

bool isRecordTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    // The pattern fixes the shape, and the parse refuses what the pattern lets through, such as a
    // day 30 in February or hour 25.
    return pattern.match(text).hasMatch()
        && QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

bool takeTimeRange(QStringList& args, ClockRange* range, QString* problem)
{
    QString texts[2];
    bool given[2] = {false, false};
    const QString names[2] = {QStringLiteral("--from"), QStringLiteral("--to")};
    for (int i = 0; i < 2; ++i) {
        // --from is taken before --to, so a bad --from is the one reported; a value that is
        // present but not a record time fails under the option's name.
        if (!takeOption(args, names[i], &texts[i], &given[i]) || (given[i] && !isRecordTime(texts[i]))) {
            *problem = QStringLiteral("%1 takes a time as \"YYYY-MM-DD HH:MM:SS\"").arg(names[i]);
            return false;
        }
    }
    if (given[0])
        range->from = RecordClock::parseText(texts[0].toStdString());
    if (given[1])
        range->to = RecordClock::parseText(texts[1].toStdString());
    // Equal ends are allowed; only a from later than to is refused.
    if (range->from && range->to && *range->from > *range->to) {
        *problem = QStringLiteral("--from lies after --to");
        return false;
    }
    return true;
}

bool takeReportFormat(QStringList& args, ReportFormat* format)
{
    // The default when --format is absent, because takeOption leaves the value untouched then.
    QString text = QStringLiteral("text");
    if (!takeOption(args, QStringLiteral("--format"), &text))
        return false;
    if (text == QLatin1String("text"))
        *format = ReportFormat::Text;
    else if (text == QLatin1String("csv"))
        *format = ReportFormat::Csv;
    else if (text == QLatin1String("json"))
        *format = ReportFormat::Json;
    else
        return false;
    return true;
}

QString numberText(double value)
{
    // For example 0.1 prints as 0.1 and 2.0 as 2.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Quotes inside are doubled: a"b becomes "a""b".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << csvField(field);
    return quoted.join(u',');
}

bool parseInt(const QString& text, int low, int high, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// enabled is fixed once, so a redirected stderr gets no progress line; stopAt is 0 when the
// variable is unset or not a number, which turns the test stop off.
Progress::Progress(QString label_)
    : label(std::move(label_))
    , enabled(isatty(STDERR_FILENO) == 1)
    , stopAt(qEnvironmentVariableIntValue("VANTREL_TEST_STOP_AT_PROGRESS"))
{
}

Progress::~Progress()
{
    // Ends the line that \r kept rewriting, so the next stderr message starts on a line of its
    // own.
    if (shown)
        std::fprintf(stderr, "\n");
}

void Progress::update(qint64 done, qint64 total)
{
    // reports counts every call, even with the bar disabled, so the stop comes on the N-th report
    // whether or not stderr is a terminal.
    if (stopAt > 0 && ++reports == stopAt) {
        std::fprintf(stderr, "stopped at progress %d\n", stopAt);
        std::fflush(stderr);
        // pause() returns after any handled signal; the loop keeps waiting until the guard's flag
        // is set.
        while (!InterruptGuard::interrupted())
            pause();
    }
    if (!enabled)
        return;
    shown = true;
    if (total > 0) {
        const int width = 30;
        // done is multiplied in qint64 before dividing; for example done 250 of 1000 gives
        // 250*30/1000 = 7 '#' and 23 '.'.
        const int filled = int(done * width / total);
        std::fprintf(stderr, "\r%s [%s%s] %lld/%lld", label.toLocal8Bit().constData(),
                     QByteArray(filled, '#').constData(), QByteArray(width - filled, '.').constData(),
                     static_cast<long long>(done), static_cast<long long>(total));
    } else {
        // Without a total only the count is shown.
        std::fprintf(stderr, "\r%s %lld", label.toLocal8Bit().constData(), static_cast<long long>(done));
    }
    std::fflush(stderr);
}

} // namespace cli
