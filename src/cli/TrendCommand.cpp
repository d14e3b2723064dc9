/*
 * Prints the trend overview of a sample file. It opens the file read-only, checks that it holds
 * sampled data in a table readable in rowid order, picks the value columns, and closes the file
 * before the buckets are produced. The buckets come from a kept pass when one restores with a
 * fresh layout, and otherwise from a new CTrendScan, which is kept only when it can serve later
 * runs. The buckets are narrowed to the chosen columns and written as CSV through cli::out.
 */
#include "cli/TrendCommand.h"

#include "cli/CliSupport.h"
#include "store/CDataOperator.h"
#include "store/CKeptPass.h"
#include "store/CTrendScan.h"

int runTrendCommand(QStringList args)
{
    QString text;
    bool present = false;
    // Without --buckets, the count is the same default the window and query use, which is what
    // lets their kept pass be reused here.
    int wanted = defaultTrendBuckets;
    if (!cli::takeOption(args, QStringLiteral("--buckets"), &text, &present)
        || (present && !cli::parseInt(text, 1, 10000000, &wanted)))
        return cli::usage(QStringLiteral("--buckets takes a number from 1 to 10000000"));
    QString columnList;
    bool hasColumns = false;
    if (!cli::takeOption(args, QStringLiteral("--columns"), &columnList, &hasColumns))
        return cli::usage(QStringLiteral("--columns needs a list of column names"));
    if (args.size() != 1)
        return cli::usage(QStringLiteral("usage: vantrel-cli trend FILE [--buckets N] [--columns A,B]"));
    const QString& file = args[0];

    CDataOperator store;
    DataFileKind kind = UnknownFile;
    if (const int rc = cli::openForReading(store, file, 1000, &kind))
        return rc;
    if (kind != SampleData)
        return cli::fail(file, QStringLiteral("holds no sampled data (DataGrpData); the trend needs it"));
    const TrendSource source = TrendSource::of(store);
    if (!source.usable())
        return cli::fail(file, QStringLiteral("its table %1 cannot be read in rowid order").arg(store.tableName));
    // Without --columns, every value column is chosen. With it, the listed names are taken in the
    // given order and duplicates are kept; "A,,B" fails on its empty name.
    QStringList chosen = source.valueColumns;
    if (hasColumns) {
        chosen.clear();
        for (const QString& name : columnList.split(u',')) {
            if (!source.valueColumns.contains(name))
                return cli::fail(file, QStringLiteral("has no value column '%1' (value columns: %2)")
                                           .arg(name, source.valueColumns.join(u',')));
            chosen << name;
        }
    }
    // The record count is read before the file is closed, because the scan uses it both for its
    // layout and for progress.
    const qint64 records = store.recordCount;
    store.closeDataFile();

    // A kept pass of the file as it is, laid out for as many buckets, gives
    // the same lines a pass would. One brought up to date by appends is laid
    // out otherwise: the pass runs then, and is kept in its place.
    CKeptPass kept(source, wanted);
    const CKeptPass::Restored restored = kept.restore(chosen);
    CTrendBuckets buckets;
    if (restored != CKeptPass::Restored::None && kept.freshLayout()) {
        buckets = kept.takeBuckets();
    } else {
        // The scan reads only the chosen columns, not every value column.
        TrendSource read = source;
        read.valueColumns = chosen;
        CTrendScan scan(read);
        const std::optional<FileIdentity> before = kept.identityNow();
        // The guard is created only on the scan path, so a restored pass never installs it.
        cli::InterruptGuard guard;
        CTrendScan::Result result = CTrendScan::Scanned;
        {
            cli::Progress progress(QStringLiteral("reading"));
            result = scan.run(wanted, records, [&](qint64 done) {
                progress.update(done, records);
                if (cli::InterruptGuard::interrupted())
                    scan.cancel();
            });
        }
        if (result == CTrendScan::Cancelled)
            return cli::fail(file, QStringLiteral("cancelled"));
        if (result != CTrendScan::Scanned)
            return cli::fail(file, QStringLiteral("could not be read: %1").arg(scan.errorText()));
        // A pass of some of the columns does not replace a valid one of all
        // of them, and one of another number of buckets does not replace
        // the one the window and query share.
        if (wanted == defaultTrendBuckets && (chosen == source.valueColumns || restored == CKeptPass::Restored::None))
            kept.keep(scan, before);
        buckets = scan.takeBuckets();
    }
    // A kept pass holds the columns it was made with. When those differ from chosen, withColumns
    // gives them in chosen's list and order.
    if (buckets.columns() != chosen)
        buckets = buckets.withColumns(chosen);

    QStringList header{QStringLiteral("bucket"), QStringLiteral("first key"), QStringLiteral("first time")};
    for (const QString& column : buckets.columns())
        header << cli::csvField(column + QStringLiteral(" min")) << cli::csvField(column + QStringLiteral(" max"));
    cli::out(header.join(u','));
    for (int b = 0; b < buckets.bucketCount(); ++b) {
        QStringList fields{QString::number(b + 1), QString::number(buckets.bucket(b).firstKey),
                           buckets.firstTimeText(b)};
        for (int c = 0; c < buckets.columnCount(); ++c)
            fields << CTrendBuckets::valueText(buckets.low(b, c)) << CTrendBuckets::valueText(buckets.high(b, c));
        cli::out(fields.join(u','));
    }
    return cli::finishOutput() ? cli::Ok : cli::Failed;
}
