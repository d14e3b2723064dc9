#include "cli/ExcursionsCommand.h"

#include "cli/CliSupport.h"
#include "store/CDataOperator.h"
#include "store/CExcursionSearch.h"
#include "store/CKeptPass.h"

#include <cmath>

namespace {

const char kUsage[] = "usage: vantrel-cli excursions FILE --column NAME [--above X] [--below Y] "
                      "[--min-seconds S] [--from T] [--to T]";

// A finite decimal number; "--above", "--below" and "--min-seconds" take
// one. False when the option is given without one.
bool takeNumber(QStringList& args, const QString& name, std::optional<double>* value)
{
    QString text;
    bool present = false;
    if (!cli::takeOption(args, name, &text, &present))
        return false;
    if (!present)
        return true;
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

} // namespace

int runExcursionsCommand(QStringList args)
{
    ExcursionLimits limits;
    bool hasColumn = false;
    if (!cli::takeOption(args, QStringLiteral("--column"), &limits.column, &hasColumn))
        return cli::usage(QStringLiteral("--column needs a column name"));
    for (const auto& [name, into] : {std::pair{QStringLiteral("--above"), &limits.above},
                                     std::pair{QStringLiteral("--below"), &limits.below}})
        if (!takeNumber(args, name, into))
            return cli::usage(QStringLiteral("%1 takes a number").arg(name));
    std::optional<double> minSeconds;
    if (!takeNumber(args, QStringLiteral("--min-seconds"), &minSeconds) || (minSeconds && *minSeconds < 0))
        return cli::usage(QStringLiteral("--min-seconds takes a number of seconds, 0 or more"));
    ClockRange range;
    QString problem;
    if (!cli::takeTimeRange(args, &range, &problem))
        return cli::usage(problem);
    if (args.size() != 1 || !hasColumn)
        return cli::usage(QString::fromLatin1(kUsage));
    if (!limits.above && !limits.below)
        return cli::usage(QStringLiteral("give --above, --below or both"));
    // A value above the upper limit and below the lower one at once would
    // belong to two runs.
    if (limits.above && limits.below && *limits.above < *limits.below)
        return cli::usage(QStringLiteral("--above must not be less than --below"));
    if (minSeconds)
        limits.minMilliseconds = qint64(std::ceil(*minSeconds * 1000.0));
    // The range's ends are whole seconds; --to takes in its whole second.
    if (range.from)
        limits.from = *range.from * 1000;
    if (range.to)
        limits.to = *range.to * 1000 + 999;
    const QString& file = args[0];

    CDataOperator store;
    DataFileKind kind = UnknownFile;
    if (const int rc = cli::openForReading(store, file, 1000, &kind))
        return rc;
    if (kind != SampleData)
        return cli::fail(file, QStringLiteral("holds no sampled data (DataGrpData); excursions need it"));
    const TrendSource source = TrendSource::of(store);
    if (!source.usable())
        return cli::fail(file, QStringLiteral("its table %1 cannot be read in rowid order").arg(store.tableName));
    if (!source.valueColumns.contains(limits.column))
        return cli::fail(file, QStringLiteral("has no value column '%1' (value columns: %2)")
                                   .arg(limits.column, source.valueColumns.join(u',')));
    store.closeDataFile();

    // A kept pass of the file (the window's or the trend command's) says
    // which stretches can hold a value beyond a limit: only those are read.
    // Without one the search reads the file once itself; a pass first would
    // read it twice.
    CKeptPass kept(source, 2000);
    const bool skip = kept.restore({limits.column}) != CKeptPass::Restored::None;
    CExcursionSearch search(source, limits);
    cli::InterruptGuard guard;
    CExcursionSearch::Result result = CExcursionSearch::Found;
    {
        cli::Progress progress(QStringLiteral("reading"));
        result = search.run(skip ? &kept.buckets() : nullptr, [&](double share) {
            progress.update(qint64(share * 1000), 1000);
            if (cli::InterruptGuard::interrupted())
                search.cancel();
        });
    }
    if (result == CExcursionSearch::Cancelled)
        return cli::fail(file, QStringLiteral("cancelled"));
    if (result != CExcursionSearch::Found)
        return cli::fail(file, QStringLiteral("could not be read: %1").arg(search.errorText()));
    cli::out(excursionCsvHeader());
    for (const Excursion& e : search.excursions())
        cli::out(excursionCsvLine(e));
    return cli::finishOutput() ? cli::Ok : cli::Failed;
}
