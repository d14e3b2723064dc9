#include "bench_support.h"

#include "store/CDataOperator.h"
#include "store/SampleGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

QString benchDir()
{
    const char* env = std::getenv("VANTREL_BENCH_DIR");
    const QString dir = env ? QString::fromLocal8Bit(env) : QStringLiteral("/tmp/vantrel-bench");
    QDir().mkpath(dir);
    return dir;
}

QString benchSampleFile(int rows, bool gaps, int valueColumns)
{
    const QString columns = valueColumns == 4 ? QString() : QStringLiteral("_v%1").arg(valueColumns);
    const QString path =
        QStringLiteral("%1/samples_%2%3%4.db").arg(benchDir()).arg(rows).arg(gaps ? "_gaps" : "", columns);
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "generating %s ...\n", path.toLocal8Bit().constData());
    SampleOptions o;
    o.rows = rows;
    o.valueColumns = valueColumns;
    const QString tmp = path + ".part";
    if (writeSampleFile(tmp, o) != 0)
        std::abort();
    if (gaps) {
        sqlite3* db = nullptr;
        sqlite3_open(tmp.toUtf8().constData(), &db);
        sqlite3_exec(db, "DELETE FROM DataGrpData WHERE RecordNo % 7 = 0; VACUUM;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QFile::rename(tmp, path);
    return path;
}

double medianSeconds(const std::function<void()>& work, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double medianShellSeconds(const QString& command, int runs)
{
    const QByteArray cmd = command.toLocal8Bit();
    return medianSeconds([&] {
        if (std::system(cmd.constData()) != 0)
            std::fprintf(stderr, "failed: %s\n", cmd.constData());
    }, runs);
}

QString shellQuote(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + q + u'\'';
}

Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kilobytes = [&line] { return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0; };
        if (line.startsWith("VmRSS:"))
            m.resident = kilobytes();
        else if (line.startsWith("VmHWM:"))
            m.peak = kilobytes();
    }
    return m;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void openStore(CDataOperator& store, const QString& file, int rowsPerPage)
{
    store.setRowsPerPage(rowsPerPage);
    DataFileKind kind = UnknownFile;
    if (store.openDataFile(file, kind) != CDataOperator::Opened) {
        std::fprintf(stderr, "store open failed\n");
        std::exit(1);
    }
}
