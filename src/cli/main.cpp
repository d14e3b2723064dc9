// vantrel-cli: the data-record store, CSV exchange and merging for scripts
// and batch work, on the same core as the application.
#include "cli/CliSupport.h"
#include "cli/CsvCommands.h"
#include "cli/MergeCommand.h"
#include "cli/StoreCommands.h"
#include "util/Licence.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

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
    "  sample KIND OUT [--rows N] [--numeric-time] [--ulltime] [--files N]\n"
    "                                         KIND samples|alarms|oplog|series: generated files\n"
    "\n"
    "  --version                              version and licence\n"
    "\n"
    "Files that are only read are opened read-only; new files appear under their name\n"
    "only when complete.\n"
    "Exit status: 0 done, 1 the operation failed (one line on stderr: FILE: cause),\n"
    "2 usage error.\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return cli::usage(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        std::fputs(kHelp, stdout);
        return cli::Ok;
    }
    if (command == QLatin1String("--version")) {
        std::printf("vantrel-cli %s\n%s\n", VANTREL_VERSION, LicenceNotice);
        return cli::Ok;
    }
    if (command == QLatin1String("info"))
        return runInfoCommand(args);
    if (command == QLatin1String("query"))
        return runQueryCommand(args);
    if (command == QLatin1String("sample"))
        return runSampleCommand(args);

    if (command == QLatin1String("export"))
        return runExportCommand(args);
    if (command == QLatin1String("import"))
        return runImportCommand(args);
    if (command == QLatin1String("merge"))
        return runMergeCommand(args);
    return cli::usage(QStringLiteral("unknown command '%1'").arg(command));
}
