// vantrel-cli: the data-record store, CSV exchange and merging for scripts
// and batch work, on the same core as the application.
#include "cli/AlarmsCommand.h"
#include "cli/CliSupport.h"
#include "cli/CsvCommands.h"
#include "cli/ExcursionsCommand.h"
#include "cli/MergeCommand.h"
#include "cli/PdfCommand.h"
#include "cli/StoreCommands.h"
#include "cli/TrendCommand.h"
#include "util/Licence.h"
#include "util/Log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Printed raw with fputs, so every line carries its own newline.
const char kHelp[] =
    "usage: vantrel-cli COMMAND ...\n"
    "\n"
    "  info FILE [--rows-per-page N]          kind, table, columns, records, pages, time storage\n"
    "  export FILE OUT.csv|OUT.xlsx|- [--page N] [--rows-per-page N] [--alarm-language L]\n"
    "         [--encoding utf-8|utf-8-bom|gb18030] [--format csv|xlsx]\n"
    "                                         all records or one page as CSV or an Excel workbook\n"
    "  import CSV [--out DB] [--encoding E]   a CSV file into a new data-record file\n"
    "                                         (E: utf-8, utf-16, utf-16le, utf-16be, gb18030;\n"
    "                                         without it UTF-8, UTF-16 by its mark, else GB18030)\n"
    "  query FILE START END [--out DB]        the records of a time range into a new file\n"
    "                                         (START/END as \"YYYY-MM-DD HH:MM:SS\")\n"
    "  merge FILE OUTPUT_FOLDER               the numbered series in FILE's folder into one file\n"
    "  trend FILE [--buckets N] [--columns A,B]\n"
    "                                         the whole file in N buckets (default 2000) of\n"
    "                                         consecutive records as CSV: first key and time,\n"
    "                                         lowest and highest value per column\n"
    "  excursions FILE --column NAME [--above X] [--below Y] [--min-seconds S]\n"
    "         [--from T] [--to T]\n"
    "                                         every run of consecutive records beyond a limit\n"
    "                                         as CSV: side,start,end,seconds,extreme,records\n"
    "  alarms FILE [--from T] [--to T] [--format text|csv|json] [--alarm-language L]\n"
    "                                         the alarm system's figures (ISA-18.2): alarms per\n"
    "                                         10 minutes, floods, the top 10, chattering and\n"
    "                                         standing alarms, times to acknowledge\n"
    "  oplog-summary FILE [--from T] [--to T] [--format text|csv|json]\n"
    "                                         an operation log's actions per user, per\n"
    "                                         operation and per hour of the day\n"
    "  sample KIND OUT [--rows N] [--columns N] [--values V] [--numeric-time] [--ulltime]\n"
    "         [--files N] [--realistic] [--ids N]\n"
    "                                         KIND samples|alarms|oplog|series: generated files;\n"
    "                                         N value columns (default 4), V decimal (default),\n"
    "                                         float32 or full\n"
    "  pdf FILE OUT.pdf [--page N] [--rows-per-page N] [--curves] [--language L]\n"
    "                                         the printed report of one page, or its curves,\n"
    "                                         as PDF on A4 (L: 0 Simplified Chinese, 1 English)\n"
    "  pdf FILE OUT.pdf --alarm-analysis [--alarm-language L] [--language L]\n"
    "                                         the alarm analysis of the whole file as PDF\n"
    "  cache [--clear]                        where the passes kept of files are (the overview's\n"
    "                                         buckets and the order of times, so the next run\n"
    "                                         starts from them) and their size; --clear empties it\n"
    "\n"
    "  --version                              version and licence\n"
    "\n"
    "Files that are only read are opened read-only; new files appear under their name\n"
    "only when complete.\n"
    "Exit status: 0 done, 1 the operation failed (one line on stderr: FILE: cause),\n"
    "2 usage error.\n";

// Only pdf draws, and it draws into a file: it gets a GUI application on
// Qt's offscreen platform, so it runs on a machine without a display. The
// curves are a widget and need the widget application; every other command
// makes no GUI application at all.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    // argv is read before any application object exists, because it decides which kind of
    // application to create.
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    if (words.size() < 2 || words[1] != QLatin1String("pdf"))
        return std::make_unique<QCoreApplication>(argc, argv);
    // Set before the GUI application is constructed, since Qt reads the platform name while
    // constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own remarks about the session (no XDG_RUNTIME_DIR, fonts) are
    // not the command's to report: failures are one line on stderr.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Only fatal messages reach stderr, keeping it to the one failure line the exit status
        // promises; all other messages go to the debug log.
        if (type == QtFatalMsg)
            std::fprintf(stderr, "vantrel-cli: %s\n", text.toLocal8Bit().constData());
        else
            vlog::debugOutput(text);
    });
    if (pdfNeedsWidgets(words))
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file: a closed standard output must not lend
    // its descriptor to the database a command writes.
    cli::prepareStandardStreams();
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    // mid(1) drops the program name, leaving the command followed by its arguments.
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return cli::usage(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    // Help and version are answered before any command is dispatched, and both exit with Ok.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        std::fputs(kHelp, stdout);
        return cli::Ok;
    }
    if (command == QLatin1String("--version")) {
        std::printf("vantrel-cli %s\n%s\n", VANTREL_VERSION, LicenceNotice);
        return cli::Ok;
    }
    // Each command gets the words after its name and returns the exit status: 0 when done, 1 when
    // the operation failed, 2 for misuse.
    if (command == QLatin1String("info"))
        return runInfoCommand(args);
    if (command == QLatin1String("query"))
        return runQueryCommand(args);
    if (command == QLatin1String("sample"))
        return runSampleCommand(args);
    if (command == QLatin1String("trend"))
        return runTrendCommand(args);
    if (command == QLatin1String("excursions"))
        return runExcursionsCommand(args);
    if (command == QLatin1String("cache"))
        return runCacheCommand(args);
    if (command == QLatin1String("alarms"))
        return runAlarmsCommand(args);
    if (command == QLatin1String("oplog-summary"))
        return runOplogSummaryCommand(args);

    if (command == QLatin1String("export"))
        return runExportCommand(args);
    if (command == QLatin1String("import"))
        return runImportCommand(args);
    if (command == QLatin1String("merge"))
        return runMergeCommand(args);
    // The pdf command relies on the GUI or widget application that makeApplication created for it
    // above.
    if (command == QLatin1String("pdf"))
        return runPdfCommand(args);
    // Any other first word, including an option other than help or version, is a usage error.
    return cli::usage(QStringLiteral("unknown command '%1'").arg(command));
}
