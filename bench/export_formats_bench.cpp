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

#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr int records = 1000000;

struct OpenFile {
    CDataOperator store;
    OpenFile() { openStore(store, benchSampleFile(records), 1000); }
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

// The three encodings run in turn, five rounds, and each takes its median:
// on a machine shared with other work, load that comes and goes then
// falls on all three alike, and the ratios stay fair.
void BM_ExportEncodings(benchmark::State& state)
{
    OpenFile open;
    const QString out = QStringLiteral("%1/export_encoding.csv").arg(benchDir());
    const double shell = shellExportSeconds(open.store.filePath, out + QStringLiteral(".shell"));
    const CsvExport::Encoding encodings[] = {CsvExport::Encoding::Utf8, CsvExport::Encoding::Utf8Bom,
                                             CsvExport::Encoding::Gb18030};
    std::map<int, std::vector<double>> times;
    auto median = [&](CsvExport::Encoding encoding) {
        std::vector<double>& t = times[int(encoding)];
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    };
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            for (CsvExport::Encoding encoding : encodings) {
                times[int(encoding)].push_back(medianSeconds(
                    [&] {
                        if (!CsvExport::exportAll(out, open.store, open.view(), {}, encoding).ok)
                            std::abort();
                    },
                    1));
            }
        }
        state.SetIterationTime(median(CsvExport::Encoding::Utf8));
    }
    QFile::remove(out);
    const double utf8 = median(CsvExport::Encoding::Utf8);
    const double bom = median(CsvExport::Encoding::Utf8Bom);
    const double gb18030 = median(CsvExport::Encoding::Gb18030);
    state.counters["shell_ms"] = shell * 1000;
    state.counters["utf8_ms"] = utf8 * 1000;
    state.counters["bom_ms"] = bom * 1000;
    state.counters["gb18030_ms"] = gb18030 * 1000;
    state.counters["bom_vs_utf8"] = bom / utf8;
    state.counters["gb18030_vs_utf8"] = gb18030 / utf8;
    state.counters["utf8_vs_shell"] = utf8 / shell;
}

void BM_ExportXlsx(benchmark::State& state)
{
    OpenFile open;
    const QString csv = QStringLiteral("%1/export_for_xlsx.csv").arg(benchDir());
    const QString xlsx = QStringLiteral("%1/export.xlsx").arg(benchDir());
    const double shell = shellExportSeconds(open.store.filePath, csv + QStringLiteral(".shell"));
    resetPeakMemory();
    const double csvSeconds = medianSeconds(
        [&] {
            if (!CsvExport::exportAll(csv, open.store, open.view()).ok)
                std::abort();
        },
        3);
    const double csvPeak = memory().peak;
    double ours = 0;
    double peak = 0;
    for (auto _ : state) {
        resetPeakMemory();
        ours = medianSeconds(
            [&] {
                if (!XlsxExport::exportAll(xlsx, open.store, open.view()).ok)
                    std::abort();
            },
            3);
        peak = memory().peak;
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

// libxlsxwriter alone writing a workbook of the sample's shape (key, time,
// four values) from numbers already at hand: what the library itself costs,
// the floor under BM_ExportXlsx.
void BM_XlsxLibraryAlone(benchmark::State& state)
{
    const QByteArray path = QStringLiteral("%1/library.xlsx").arg(benchDir()).toLocal8Bit();
    const QByteArray folder = benchDir().toLocal8Bit();
    double seconds = 0;
    for (auto _ : state) {
        seconds = medianSeconds(
            [&] {
                lxw_workbook_options options{};
                options.constant_memory = LXW_TRUE;
                options.tmpdir = const_cast<char*>(folder.constData());
                lxw_workbook* book = workbook_new_opt(path.constData(), &options);
                lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
                lxw_format* date = workbook_add_format(book);
                format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
                for (lxw_row_t row = 0; row < lxw_row_t(records); ++row) {
                    worksheet_write_number(sheet, row, 0, row + 1, nullptr);
                    worksheet_write_number(sheet, row, 1, 46023.0 + row / 86400.0, date);
                    for (lxw_col_t v = 2; v < 6; ++v)
                        worksheet_write_number(sheet, row, v, 50.0 + ((row + 37 * v) % 8000) / 100.0, nullptr);
                }
                if (workbook_close(book) != LXW_NO_ERROR)
                    std::abort();
            },
            3);
        state.SetIterationTime(seconds);
    }
    QFile::remove(QString::fromLocal8Bit(path));
}

} // namespace

BENCHMARK(BM_ExportEncodings)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXlsx)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxLibraryAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
