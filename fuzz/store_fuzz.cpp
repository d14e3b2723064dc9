// libFuzzer target for the data-record store on damaged files. Each input
// is a whole data-record file; the seeds in fuzz/corpus/store are a small
// sample, alarm and operator-log file with 512-byte pages. The mutator
// writes random bytes over a random page (and now and then leaves the
// change to libFuzzer's own mutations), so most inputs stay SQLite files
// with a damaged page: the case a panel's flash card or a cut copy gives.
//
// On each input the target does what a user can do with a file: open it
// read-only, read every page, export a page and all pages as CSV, and for
// sample files extract a time range into a new file. A crash, a sanitizer
// report or a leak is a finding; a clean failure code is not.
//
// cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//       -DVANTREL_FUZZ=ON -DVANTREL_BUILD_GUI=OFF
// cmake --build build-fuzz --target store_fuzz
// build-fuzz/store_fuzz -max_total_time=600 corpus-dir fuzz/corpus/store
#include "csv/CsvExport.h"
#include "store/CDataOperator.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// One folder per fuzzing process, on tmpfs when there is one: every input
// is written, opened and removed again.
const QString& workFolder()
{
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString path = QStringLiteral("%1/vantrel-store-fuzz-%2").arg(base).arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

void removeWithCompanions(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

size_t pageSizeOf(const uint8_t* data, size_t size)
{
    if (size < 100)
        return 512;
    const size_t field = (size_t(data[16]) << 8) | data[17];
    const size_t pageSize = field == 1 ? 65536 : field;
    return pageSize >= 512 && (pageSize & (pageSize - 1)) == 0 ? pageSize : 512;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    if (size < 512 || random() % 4 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const size_t pageSize = pageSizeOf(data, size);
    const size_t pages = std::max<size_t>(1, size / pageSize);
    // Page 1 holds the schema; damage there mostly ends at the open, so
    // the other pages, where the records lie, get most of the changes.
    const size_t page = pages > 1 && random() % 8 != 0 ? 1 + random() % (pages - 1) : 0;
    const size_t bytes = 1 + random() % 8;
    for (size_t i = 0; i < bytes; ++i) {
        const size_t at = page * pageSize + random() % pageSize;
        if (at < size)
            data[at] = uint8_t(random());
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = workFolder() + QStringLiteral("/input.db");
    const QString extraction = workFolder() + QStringLiteral("/range.db");
    removeWithCompanions(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    CDataOperator store;
    store.readOnly = true;
    store.setRowsPerPage(5);
    DataFileKind kind = UnknownFile;
    if (store.openDataFile(path, kind) == 0) {
        const int pages = std::min(store.pageCount(), 400);
        for (int p = 1; p <= pages; ++p)
            store.readPage(p);
        const CsvExport::AlarmTextMap texts =
            store.alarmTexts.count(0) ? store.alarmTexts.at(0) : CsvExport::AlarmTextMap{};
        const CsvExport::PageView view{store.page, store.fileKind, CsvExport::displayColumnCount(store), texts};
        std::ostringstream page;
        CsvExport::exportPage(page, view);
        std::ostringstream all;
        CsvExport::exportAll(all, store, view);
        if (kind == SampleData) {
            store.exportTimeRange(extraction, QStringLiteral("1970-01-01 00:00:00"), QStringLiteral("2100-01-01 00:00:00"));
            removeWithCompanions(extraction);
        }
    }
    store.closeDataFile();
    removeWithCompanions(path);
    return 0;
}
