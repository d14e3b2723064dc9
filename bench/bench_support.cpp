/*
 * Shared benchmark helpers: generated sample files cached in one folder, wall-time medians, memory
 * figures read from /proc, and timed child processes. Each generated file is written under a
 * ".part" name and renamed only once complete, so a later run that finds the final name can reuse
 * it. medianSeconds is the one timer the in-process helpers build on, and median picks its value.
 * runProcess forks and execs without a shell, returning wall time, CPU time and peak resident
 * size, and it ends the program on any failure. The helpers rely on Linux: /proc files, wait4 and
 * ru_maxrss in kilobytes.
 */
#include "bench_support.h"

#include "store/CDataOperator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

QString benchDir()
{
    // The environment variable overrides the default folder, and mkpath runs on every call so
    // callers can write into the returned folder at once.
    const char* env = std::getenv("VANTREL_BENCH_DIR");
    const QString dir = env ? QString::fromLocal8Bit(env) : QStringLiteral("/tmp/vantrel-bench");
    QDir().mkpath(dir);
    return dir;
}

const char* valuesName(SampleOptions::Values values)
{
    // Decimal falls out of the switch to the shared return, so it and any value outside the three
    // named ones give "decimal".
    switch (values) {
    case SampleOptions::Values::Float32:
        return "float32";
    case SampleOptions::Values::Full:
        return "full";
    case SampleOptions::Values::Decimal:
        break;
    }
    return "decimal";
}

QString benchSampleFile(int rows, bool gaps, int valueColumns, SampleOptions::Values values)
{
    // Names of the files earlier runs made stay as they were.
    QString shape = valueColumns == 4 ? QString() : QStringLiteral("_v%1").arg(valueColumns);
    if (values != SampleOptions::Values::Decimal)
        shape += u'_' + QLatin1String(valuesName(values));
    // For example, 1M records with gaps, 8 columns and Float32 give
    // "samples_1000000_gaps_v8_float32.db", while the default shape adds no suffix.
    const QString path =
        QStringLiteral("%1/samples_%2%3%4.db").arg(benchDir()).arg(rows).arg(gaps ? "_gaps" : "", shape);
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "generating %s ...\n", path.toLocal8Bit().constData());
    SampleOptions o;
    o.rows = rows;
    o.valueColumns = valueColumns;
    o.values = values;
    // Writing under ".part" first means an interrupted generation leaves no file that the
    // QFile::exists check above would accept.
    const QString tmp = path + ".part";
    if (writeSampleFile(tmp, o) != 0)
        std::abort();
    if (gaps) {
        sqlite3* db = nullptr;
        sqlite3_open(tmp.toUtf8().constData(), &db);
        // VACUUM rebuilds the file after the deletes, so the gapped file is also compacted.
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
        // Nanoseconds become seconds, and each run is timed on its own so one slow run shifts the
        // median little.
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return median(times);
}

// Median wall times in seconds of `a` and `b`, run in turn `runs` times
// each: a machine whose load drifts slows both alike, so their ratio holds
// where two medians taken one after the other would not.
std::pair<double, double> medianSecondsInTurn(const std::function<void()>& a, const std::function<void()>& b,
                                              int runs)
{
    std::vector<double> first;
    std::vector<double> second;
    for (int i = 0; i < runs; ++i) {
        // One run of each per round gives the order a, b, a, b…
        first.push_back(medianSeconds(a, 1));
        second.push_back(medianSeconds(b, 1));
    }
    return {median(first), median(second)};
}

double medianShellSeconds(const QString& command, int runs)
{
    const QByteArray cmd = command.toLocal8Bit();
    return medianSeconds([&] {
        // A failing command is reported, but its time still goes into the median.
        if (std::system(cmd.constData()) != 0)
            std::fprintf(stderr, "failed: %s\n", cmd.constData());
    }, runs);
}

QString shellQuote(const QString& s)
{
    QString q = s;
    // Each single quote becomes close-quote, escaped quote, reopen: it's becomes 'it'\''s'.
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
        // Both prefixes are six characters, so mid(6) leaves the number in kB, for example "VmHWM:
        // 204800 kB" gives 200 MB.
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
    // Writing "5" to clear_refs makes the kernel reset VmHWM to the current resident size.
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

ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& outputFile)
{
    std::vector<char*> args;
    // execvp takes non-const pointers and needs a null entry at the end; the strings stay alive
    // because argv is held by reference throughout.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The clock starts before fork, so process creation counts toward the wall time.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!outputFile.empty()) {
            const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Exit code 127 from the child makes the parent's check below fail and end the
            // benchmark.
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                _exit(127);
            ::close(fd);
        } else {
            // Output is discarded so that writing to a terminal is not timed.
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own resource usage, and a signal or any nonzero exit ends the
    // whole program.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", argv.front().c_str());
        std::exit(1);
    }
    ProcessRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // User and system times are summed as whole seconds plus microseconds; ru_maxrss is in kB,
    // hence the division by 1024.
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

std::string cliPath()
{
    if (const char* env = std::getenv("VANTREL_CLI"))
        return env;
    char self[4096];
    // readlink does not null-terminate, so only length bytes are used.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = length > 0 ? std::string(self, size_t(length)) : std::string("bench/vantrel_bench");
    // Everything after the last slash is cut: /b/bench/vantrel_bench becomes
    // /b/bench/../vantrel-cli.
    path.erase(path.rfind('/') + 1);
    return path + "../vantrel-cli";
}

double median(std::vector<double> values)
{
    // The vector is a sorted copy; an even count takes the upper middle, so four values give index
    // 2.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
