/*
 * Four commands on data-record files and their kept passes. info prints a file's shape, query
 * copies a time range into a new file, sample generates test files, and cache reports on or clears
 * the folder of kept passes. Each command first parses its options out of args, leaving only
 * positional words, then checks how many are left; misuse is reported with cli::usage and runtime
 * failures with cli::fail. Before extracting, query learns whether the file's times are ordered,
 * from a kept pass or from a fresh key-and-time pass that it then keeps, and sets that on the
 * store.
 */
#include "cli/StoreCommands.h"

#include "cli/CliSupport.h"
#include "store/CDataOperator.h"
#include "store/CKeptPass.h"
#include "store/OutputNames.h"
#include "store/SampleGenerator.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Any kind other than SampleData and AlarmData prints as OperationLog.
const char* kindName(int kind)
{
    switch (kind) {
    case SampleData: return "SampleData";
    case AlarmData: return "AlarmData";
    default: return "OperationLog";
    }
}

// Whether the file's times never decrease in rowid order, from the pass
// kept of it or, when none holds, from a pass over its keys and times that
// is kept for the next run. False also when the pass cannot tell
// (cancelled: `cancelled` set).
bool learnTimesOrdered(const CDataOperator& store, bool* cancelled)
{
    TrendSource source = TrendSource::of(store);
    // The bisection tests CollectTime; the pass must have read that column.
    if (!source.usable() || source.timeColumn != QLatin1String("CollectTime"))
        return false;
    CKeptPass kept(source, defaultTrendBuckets);
    // A restored kept pass answers without reading the file; the empty list asks it for no value
    // columns.
    if (kept.restore({}) != CKeptPass::Restored::None)
        return kept.buckets().timesOrdered();
    // Keys and times alone: this pass costs what the query's own scan of
    // the times would, and the buckets it keeps serve every later query.
    source.valueColumns.clear();
    CTrendScan scan(source);
    // The identity is taken before reading, so the kept pass is tied to the file as it stood when
    // the scan began.
    const std::optional<FileIdentity> before = kept.identityNow();
    cli::Progress progress(QStringLiteral("reading"));
    const CTrendScan::Result result = scan.run(defaultTrendBuckets, store.recordCount, [&](qint64 done) {
        progress.update(done, store.recordCount);
        if (cli::InterruptGuard::interrupted())
            scan.cancel();
    });
    *cancelled = result == CTrendScan::Cancelled;
    if (result != CTrendScan::Scanned)
        return false;
    kept.keep(scan, before);
    return scan.buckets().timesOrdered();
}

} // namespace

// Prints six key: value lines. finishOutput decides the exit status, so a failure to write
// standard output fails the command.
int runInfoCommand(QStringList args)
{
    int rowsPerPage = 1000;
    if (!cli::takeRowsPerPage(args, &rowsPerPage))
        return cli::usage(cli::rowsPerPageUsage());
    if (args.size() != 1)
        return cli::usage(QStringLiteral("usage: vantrel-cli info FILE [--rows-per-page N]"));
    CDataOperator store;
    DataFileKind kind = UnknownFile;
    if (const int rc = cli::openForReading(store, args[0], rowsPerPage, &kind))
        return rc;
    cli::out(QStringLiteral("kind: %1").arg(QLatin1String(kindName(kind))));
    cli::out(QStringLiteral("table: %1").arg(store.tableName));
    // The columns the grid shows and the CSV header names: an alarm file's
    // side-table columns included.
    cli::out(QStringLiteral("columns: %1").arg(store.page.columns.join(u',')));
    cli::out(QStringLiteral("records: %1").arg(store.recordCount));
    cli::out(QStringLiteral("pages: %1").arg(store.pageCount()));
    cli::out(QStringLiteral("time: %1").arg(store.numericTime ? QStringLiteral("milliseconds") : QStringLiteral("text")));
    return cli::finishOutput() ? cli::Ok : cli::Failed;
}

int runQueryCommand(QStringList args)
{
    QString outPath;
    bool hasOut = false;
    // An --out given with an empty value is refused here, before the empty name could reach
    // SQLite.
    if (!cli::takeOption(args, QStringLiteral("--out"), &outPath, &hasOut) || (hasOut && outPath.isEmpty()))
        return cli::usage(QStringLiteral("--out needs a file name"));
    // SQLite takes "" for a private temporary database that vanishes at
    // close: the query would print an empty line and claim success.
    if (hasOut && (QFileInfo(outPath).isDir() || outPath.endsWith(u'/')))
        return cli::usage(QStringLiteral("--out names a folder; it needs a file name"));
    if (args.size() != 3)
        return cli::usage(QStringLiteral("usage: vantrel-cli query FILE START END [--out DB]"));
    const QString& file = args[0];
    const QString& start = args[1];
    const QString& end = args[2];
    if (!cli::isRecordTime(start) || !cli::isRecordTime(end))
        return cli::usage(QStringLiteral("START and END are times as \"YYYY-MM-DD HH:MM:SS\""));
    // START and END are compared as text. In the fixed, zero-padded YYYY-MM-DD HH:MM:SS form, text
    // order is the same as time order.
    if (start > end)
        return cli::usage(QStringLiteral("START lies after END"));

    CDataOperator store;
    DataFileKind kind = UnknownFile;
    if (const int rc = cli::openForReading(store, file, 1000, &kind))
        return rc;
    if (kind != SampleData)
        return cli::fail(file, QStringLiteral("holds no sampled data (DataGrpData); time ranges need it"));
    // An existing --out is refused, never overwritten. This check runs after opening so that a bad
    // source file is reported first.
    if (hasOut && QFileInfo::exists(outPath))
        return cli::fail(outPath, QStringLiteral("already exists"));
    // Without --out, the name is made from the source file and the current time in seconds.
    const QString path = hasOut ? outPath : queryOutputPath(file, QDateTime::currentSecsSinceEpoch());

    // The guard covers both the ordering pass and the extraction, so one interrupt can stop
    // either.
    cli::InterruptGuard guard;
    // Ordered times are found by bisection instead of a pass over the file.
    bool cancelled = false;
    // Times that are not known to be ordered set false, and the extraction then scans instead of
    // bisecting.
    store.setTimesOrdered(learnTimesOrdered(store, &cancelled));
    if (cancelled)
        return cli::fail(file, QStringLiteral("cancelled"));
    cli::Progress progress(QStringLiteral("extracting"));
    const CDataOperator::ExtractResult result = store.exportTimeRange(path, start, end, [&](qint64 done) {
        progress.update(done);
        return !cli::InterruptGuard::interrupted();
    });
    switch (result) {
    case CDataOperator::Extracted:
        break;
    case CDataOperator::TableEmpty: return cli::fail(file, QStringLiteral("holds no records"));
    case CDataOperator::NoneInRange:
        return cli::fail(file, QStringLiteral("no record lies between %1 and %2").arg(start, end));
    case CDataOperator::ExtractCancelled: return cli::fail(path, QStringLiteral("cancelled"));
    case CDataOperator::ExtractError: {
        // A locked or damaged source shows while reading it; anything else
        // here is about the new file: a missing or read-only folder, a
        // full disk, a name taken meanwhile.
        const int code = store.errorCode & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            return cli::fail(file, cli::storeProblem(store));
        return cli::fail(path, QStringLiteral("could not be written: %1").arg(cli::storeProblem(store)));
    }
    }
    // The path of the new file is the command's only output line.
    cli::out(path);
    return cli::finishOutput(path) ? cli::Ok : cli::Failed;
}

int runSampleCommand(QStringList args)
{
    SampleOptions options;
    QString text;
    bool present = false;
    if (!cli::takeOption(args, QStringLiteral("--rows"), &text, &present)
        || (present && !cli::parseInt(text, 0, 100000000, &options.rows)))
        return cli::usage(QStringLiteral("--rows takes a number"));
    // files defaults to 3 and is used only by the series kind.
    int files = 3;
    if (!cli::takeOption(args, QStringLiteral("--files"), &text, &present)
        || (present && !cli::parseInt(text, 1, 100000, &files)))
        return cli::usage(QStringLiteral("--files takes a number"));
    bool columnsGiven = false;
    if (!cli::takeOption(args, QStringLiteral("--columns"), &text, &columnsGiven)
        || (columnsGiven && !cli::parseInt(text, 1, 1000, &options.valueColumns)))
        return cli::usage(QStringLiteral("--columns takes a number from 1 to 1000"));
    bool valuesGiven = false;
    if (!cli::takeOption(args, QStringLiteral("--values"), &text, &valuesGiven)
        || (valuesGiven && !parseSampleValues(text, &options.values)))
        return cli::usage(QStringLiteral("--values takes decimal, float32 or full"));
    bool idsGiven = false;
    if (!cli::takeOption(args, QStringLiteral("--ids"), &text, &idsGiven)
        || (idsGiven && !cli::parseInt(text, 1, 1000000, &options.alarmIds)))
        return cli::usage(QStringLiteral("--ids takes a number from 1 to 1000000"));
    options.numericTime = cli::takeFlag(args, QStringLiteral("--numeric-time"));
    options.ullTime = cli::takeFlag(args, QStringLiteral("--ulltime"));
    options.realisticAlarms = cli::takeFlag(args, QStringLiteral("--realistic"));
    if (args.size() != 2)
        return cli::usage(QStringLiteral("usage: vantrel-cli sample samples|alarms|oplog|series OUT "
                                         "[--rows N] [--columns N] [--values decimal|float32|full] "
                                         "[--numeric-time] [--ulltime] [--files N] [--realistic] [--ids N]"));
    // These checks run before the kind itself is checked, so an unknown kind given with --ids is
    // reported as a misused option.
    if ((options.realisticAlarms || idsGiven) && args[0] != QLatin1String("alarms"))
        return cli::usage(QStringLiteral("--realistic and --ids are for alarm files"));
    if ((columnsGiven || valuesGiven) && args[0] != QLatin1String("samples") && args[0] != QLatin1String("series"))
        return cli::usage(QStringLiteral("--columns and --values are for sample files"));
    const QString& kind = args[0];
    const QString& out = args[1];
    QString error;
    int result = 0;
    // samples keeps options.kind as SampleOptions sets it by default; alarms and oplog set it
    // explicitly.
    if (kind == QLatin1String("samples")) {
        result = writeSampleFile(out, options, &error);
    } else if (kind == QLatin1String("alarms")) {
        options.kind = SampleOptions::Alarms;
        result = writeSampleFile(out, options, &error);
    } else if (kind == QLatin1String("oplog")) {
        options.kind = SampleOptions::OperationLogs;
        result = writeSampleFile(out, options, &error);
    } else if (kind == QLatin1String("series")) {
        result = writeSampleSeries(out, files, options, &error);
    } else {
        return cli::usage(QStringLiteral("unknown sample kind '%1'").arg(kind));
    }
    // A non-zero result is reported with the error text filled in by the writer.
    if (result != 0)
        return cli::fail(out, error);
    return cli::Ok;
}

int runCacheCommand(QStringList args)
{
    // Clearing happens before counting, so after --clear the lines report whatever remains in the
    // folder.
    const bool clear = cli::takeFlag(args, QStringLiteral("--clear"));
    if (!args.isEmpty())
        return cli::usage(QStringLiteral("usage: vantrel-cli cache [--clear]"));
    const QString folder = CKeptPass::folder();
    if (clear) {
        QString error;
        if (!CKeptPass::clear(&error))
            return cli::fail(folder, error);
    }
    qint64 bytes = 0;
    // Only files matching *.pass are counted and summed; other files in the folder appear in
    // neither figure.
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.pass")}, QDir::Files);
    for (const QFileInfo& entry : entries)
        bytes += entry.size();
    cli::out(QStringLiteral("folder: %1").arg(folder));
    cli::out(QStringLiteral("passes: %1").arg(entries.size()));
    cli::out(QStringLiteral("bytes: %1").arg(bytes));
    return cli::finishOutput() ? cli::Ok : cli::Failed;
}
