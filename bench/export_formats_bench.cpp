// CSV export in each encoding and the Excel workbook export, on the same
// 1M-record file in the same run as the sqlite3 shell's `.mode csv` export
// of it. The encodings are measured against the plain UTF-8 export (a BOM
// should cost nothing, GB18030 little, as digits and times pass through
// unchanged); the workbook against the CSV export, with the peak memory of
// each (constant-memory mode should keep it far below the file's size).
#include "bench_support.h"

#include "csv/CsvExport.h"
#include "store/CDataOperator.h"
#include "xlsx/XlsxExport.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

namespace {

constexpr int records = 1000000;
std::map<int, double> encodingSeconds; // by encoding, for the ratio to UTF-8

struct OpenFile {
    CDataOperator store;
    OpenFile()
    {
        store.setRowsPerPage(1000);
        int kind = 0;
        if (store.openDataFile(benchSampleFile(records), kind) != 0)
            std::abort();
    }
    CsvExport::PageView view() const
    {
        static const CsvExport::AlarmTextMap noTexts;
        return {store.page, store.fileKind, CsvExport::displayColumnCount(store), noTexts};
    }
};

double shellExportSeconds(const QString& file, const QString& out)
{
    const double seconds = medianShellSeconds(
        QStringLiteral("sqlite3 -cmd '.mode csv' -cmd '.headers on' %1 'select * from DataGrpData;' > %2")
            .arg(shellQuote(file), shellQuote(out)),
        3);
    QFile::remove(out);
    return seconds;
}

void BM_ExportEncoding(benchmark::State& state)
{
    const auto encoding = CsvExport::Encoding(state.range(0));
    OpenFile open;
    const QString out = QStringLiteral("%1/export_%2.csv").arg(benchDir(), CsvExport::encodingName(encoding));
    const double shell = shellExportSeconds(open.store.filePath, out + QStringLiteral(".shell"));
    double ours = 0;
    for (auto _ : state) {
        ours = medianSeconds(
            [&] {
                if (!CsvExport::exportAll(out, open.store, 1, open.view(), {}, encoding).ok)
                    std::abort();
            },
            3);
        state.SetIterationTime(ours);
    }
    QFile::remove(out);
    encodingSeconds[state.range(0)] = ours;
    state.SetLabel(CsvExport::encodingName(encoding).toStdString());
    state.counters["shell_ms"] = shell * 1000;
    state.counters["ratio_vs_shell"] = ours / shell;
    if (encodingSeconds.count(0))
        state.counters["ratio_vs_utf8"] = ours / encodingSeconds[0];
}

void BM_ExportXlsx(benchmark::State& state)
{
    OpenFile open;
    const QString csv = QStringLiteral("%1/export_for_xlsx.csv").arg(benchDir());
    const QString xlsx = QStringLiteral("%1/export.xlsx").arg(benchDir());
    const double shell = shellExportSeconds(open.store.filePath, csv + QStringLiteral(".shell"));
    double csvSeconds = 0;
    const double csvPeak = peakMegabytesDuring([&] {
        csvSeconds = medianSeconds(
            [&] {
                if (!CsvExport::exportAll(csv, open.store, 1, open.view()).ok)
                    std::abort();
            },
            3);
    });
    double ours = 0;
    double peak = 0;
    for (auto _ : state) {
        peak = peakMegabytesDuring([&] {
            ours = medianSeconds(
                [&] {
                    if (!XlsxExport::exportAll(xlsx, open.store, 1, open.view()).ok)
                        std::abort();
                },
                3);
        });
        state.SetIterationTime(ours);
    }
    state.counters["csv_ms"] = csvSeconds * 1000;
    state.counters["shell_ms"] = shell * 1000;
    state.counters["ratio_vs_csv"] = ours / csvSeconds;
    state.counters["file_MB"] = double(QFile(xlsx).size()) / 1e6;
    state.counters["peak_MB"] = peak;
    state.counters["csv_peak_MB"] = csvPeak;
    QFile::remove(csv);
    QFile::remove(xlsx);
}

} // namespace

BENCHMARK(BM_ExportEncoding)
    ->Arg(int(CsvExport::Encoding::Utf8))
    ->Arg(int(CsvExport::Encoding::Utf8Bom))
    ->Arg(int(CsvExport::Encoding::Gb18030))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXlsx)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
