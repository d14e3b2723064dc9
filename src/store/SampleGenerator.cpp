#include "store/SampleGenerator.h"

#include "store/CDataOperator.h"
#include "util/NewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

class Writer
{
public:
    explicit Writer(QString* error) : error(error) {}
    ~Writer()
    {
        if (stmt)
            sqlite3_finalize(stmt);
        if (db)
            sqlite3_close(db);
    }

    // `path` is an empty file made for it (NewFile), which SQLite takes
    // for a new database.
    bool open(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            return fail();
        // A generated file is either finished or thrown away, so the
        // journal buys nothing and would double the write time.
        return exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    }
    bool exec(const char* sql)
    {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
    }
    bool prepare(const QString& sql)
    {
        if (stmt)
            sqlite3_finalize(stmt);
        stmt = nullptr;
        return sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK || fail();
    }
    void text(int n, const QString& value)
    {
        const QByteArray b = value.toUtf8();
        sqlite3_bind_text(stmt, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    void integer(int n, qint64 value) { sqlite3_bind_int64(stmt, n, value); }
    void null(int n) { sqlite3_bind_null(stmt, n); }
    void real(int n, double value) { sqlite3_bind_double(stmt, n, value); }
    void time(int n, qint64 ms, bool numeric)
    {
        if (numeric)
            integer(n, ms);
        else
            text(n, CDataOperator::recordTimeText(ms / 1000));
    }
    bool step()
    {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE || fail();
    }
    bool fail()
    {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        return false;
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    QString* error;
};

double sampleValue(double value, SampleOptions::Values values)
{
    const double rounded = std::round(value * 100.0) / 100.0;
    switch (values) {
    case SampleOptions::Values::Decimal:
        return rounded;
    case SampleOptions::Values::Float32:
        return double(float(rounded));
    case SampleOptions::Values::Full:
        break;
    }
    return value;
}

bool writeSamples(Writer& w, const SampleOptions& o)
{
    QStringList columns{QStringLiteral("RecordNo INTEGER PRIMARY KEY")};
    if (o.ullTime)
        columns << QStringLiteral("ullTime INTEGER");
    columns << (o.numericTime ? QStringLiteral("CollectTime INTEGER") : QStringLiteral("CollectTime TEXT"));
    for (int v = 1; v <= o.valueColumns; ++v)
        columns << QStringLiteral("Value%1 REAL").arg(v);
    const QString create = QStringLiteral("CREATE TABLE DataGrpData(%1)").arg(columns.join(u','));
    if (!w.exec(create.toUtf8().constData()))
        return false;
    const int params = int(columns.size());
    QStringList marks;
    for (int i = 0; i < params; ++i)
        marks << QStringLiteral("?");
    if (!w.prepare(QStringLiteral("INSERT INTO DataGrpData VALUES(%1)").arg(marks.join(u','))))
        return false;
    for (int r = 0; r < o.rows; ++r) {
        const qint64 ms = o.startMs + qint64(r) * o.intervalMs;
        int n = 1;
        w.integer(n++, o.firstKey + r);
        if (o.ullTime)
            w.integer(n++, ms);
        w.time(n++, ms, o.numericTime);
        for (int v = 1; v <= o.valueColumns; ++v) {
            // Slow waves of different periods.
            const double value = 50.0 + 40.0 * std::sin((r + 37 * v) / (60.0 * v));
            w.real(n++, sampleValue(value, o.values));
        }
        if (!w.step())
            return false;
    }
    return true;
}

const char* const kAlarmNames[][2] = {
    {"1号罐液位过高", "Tank 1 level high"},
    {"1号罐液位过低", "Tank 1 level low"},
    {"主电机过载", "Main motor overload"},
    {"冷却水压力低", "Cooling water pressure low"},
    {"急停按钮按下", "Emergency stop pressed"},
    {"变频器故障", "Inverter fault"},
    {"温度传感器断线", "Temperature sensor open circuit"},
    {"安全门打开", "Safety door open"},
};

// One alarm of a realistic file: its raise, ID, recover time (0: never)
// and acknowledge time (0: none), in milliseconds.
struct GeneratedAlarm {
    qint64 raised = 0;
    int id = 1;
    qint64 recovered = 0;
    qint64 acknowledged = 0;
};

// Alarms in time order, as a plant's panel records them: a quiet rate of
// about one alarm a minute, now and then a flood of dozens within minutes,
// IDs drawn with a frequency that falls with their rank (a few IDs make
// most of the load), a few IDs that chatter, alarms that stand.
class AlarmStream
{
public:
    explicit AlarmStream(const SampleOptions& o)
        : random(o.seed), time(o.startMs), ids(std::max(1, o.alarmIds)), quietScale(o.intervalMs / 1000.0)
    {
        std::vector<double> weights;
        for (int rank = 1; rank <= ids; ++rank)
            weights.push_back(1.0 / std::pow(rank, 1.1));
        pickId = std::discrete_distribution<int>(weights.begin(), weights.end());
    }

    GeneratedAlarm next()
    {
        GeneratedAlarm a;
        if (repeats > 0) {
            // A chattering ID raised again within seconds.
            --repeats;
            time += 3000 + uniform(12000);
            a.id = repeatId;
        } else {
            if (flood > 0) {
                --flood;
                time += 1000 + uniform(9000);
            } else {
                // The quiet gap scales with intervalMs (1000: a minute on
                // average); times keep the milliseconds of a panel's clock.
                time += qint64((1000.0 - 60000.0 * std::log(1.0 - unit())) * quietScale);
                if (unit() < 0.002)
                    flood = 15 + int(uniform(60));
            }
            a.id = pickId(random) + 1;
            // Every 25th ID chatters: raised again two to four times.
            if (a.id % 25 == 7 && unit() < 0.3) {
                repeats = 2 + int(uniform(3));
                repeatId = a.id;
            }
        }
        a.raised = time;
        const double fate = unit();
        if (fate < 0.005)
            a.recovered = 0; // never recovered
        else if (fate < 0.008)
            a.recovered = a.raised + 86400000LL + uniform(4 * 86400000LL); // stood for days
        else
            a.recovered = a.raised + 5000 + qint64(std::exp(8.0 + 2.0 * normal(random)));
        if (unit() < 0.7)
            a.acknowledged = a.raised + 2000 + qint64(std::exp(10.0 + 1.2 * normal(random)));
        return a;
    }

private:
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }
    qint64 uniform(qint64 below) { return std::uniform_int_distribution<qint64>(0, below - 1)(random); }

    std::mt19937_64 random;
    std::normal_distribution<double> normal;
    std::discrete_distribution<int> pickId;
    qint64 time;
    int ids;
    double quietScale;
    int flood = 0;
    int repeats = 0;
    int repeatId = 0;
};

bool writeAlarmTexts(Writer& w, int ids)
{
    const int named = int(sizeof kAlarmNames / sizeof kAlarmNames[0]);
    if (!w.prepare(QStringLiteral("INSERT INTO AlarmTextTable VALUES(?,?,?,?,?,?,?,?,?)")))
        return false;
    for (int id = 0; id < ids; ++id) {
        const int base = id % named;
        const QString unit = id < named ? QString() : QStringLiteral(" (%1)").arg(id / named + 1);
        w.text(1, QString::number(id + 1));
        w.text(2, QString::fromUtf8(kAlarmNames[base][0]) + unit);
        w.text(3, QString::fromUtf8(kAlarmNames[base][1]) + unit);
        for (int lang = 3; lang <= 8; ++lang)
            w.text(lang + 1, QStringLiteral("L%1 alarm %2").arg(lang).arg(id + 1));
        if (!w.step())
            return false;
    }
    return true;
}

// The alarms, then (from the same stream again) their acknowledgements:
// a panel writes the side row when an operator acknowledges.
bool writeRealisticAlarms(Writer& w, const SampleOptions& o)
{
    if (!w.prepare(QStringLiteral("INSERT INTO AlarmTable VALUES(?,?,?,?,?,?,?)")))
        return false;
    AlarmStream alarms(o);
    for (int r = 0; r < o.rows; ++r) {
        const GeneratedAlarm a = alarms.next();
        w.integer(1, o.firstKey + r);
        w.integer(2, a.id % 3);
        w.time(3, a.raised, o.numericTime);
        w.text(4, QString::number(a.id));
        w.integer(5, a.recovered ? 0 : 1);
        if (a.recovered)
            w.time(6, a.recovered, o.numericTime);
        else
            w.null(6);
        w.real(7, 10.0 + a.id % 90);
        if (!w.step())
            return false;
    }
    if (!w.prepare(QStringLiteral("INSERT INTO AlarmTableSideTable VALUES(?,?,?)")))
        return false;
    AlarmStream again(o);
    for (int r = 0; r < o.rows; ++r) {
        const GeneratedAlarm a = again.next();
        if (!a.acknowledged)
            continue;
        w.integer(1, o.firstKey + r);
        w.time(2, a.acknowledged, o.numericTime);
        w.text(3, r % 4 ? QStringLiteral("operator") : QStringLiteral("admin"));
        if (!w.step())
            return false;
    }
    return true;
}

bool writeAlarms(Writer& w, const SampleOptions& o)
{
    if (!w.exec("CREATE TABLE AlarmTable(AlarmNo INTEGER PRIMARY KEY, AlarmGroup INTEGER,"
                " TriggerTime TEXT, AlarmID TEXT, AlarmState INTEGER, RecoverTime TEXT,"
                " AlarmValue REAL);"
                "CREATE TABLE AlarmTextTable(ID TEXT, Language1 TEXT, Language2 TEXT,"
                " Language3 TEXT, Language4 TEXT, Language5 TEXT, Language6 TEXT,"
                " Language7 TEXT, Language8 TEXT);"
                "CREATE TABLE AlarmTableSideTable(AlarmNo INTEGER PRIMARY KEY,"
                " ConfirmTime TEXT, Operator TEXT);"))
        return false;
    const int kinds = int(sizeof kAlarmNames / sizeof kAlarmNames[0]);
    if (!writeAlarmTexts(w, o.realisticAlarms ? std::max(1, o.alarmIds) : kinds))
        return false;
    if (o.realisticAlarms)
        return writeRealisticAlarms(w, o);
    if (!w.prepare(QStringLiteral("INSERT INTO AlarmTable VALUES(?,?,?,?,?,?,?)")))
        return false;
    for (int r = 0; r < o.rows; ++r) {
        const qint64 ms = o.startMs + qint64(r) * o.intervalMs;
        w.integer(1, o.firstKey + r);
        w.integer(2, r % 3);
        w.time(3, ms, o.numericTime);
        w.text(4, QString::number(r % kinds + 1));
        w.integer(5, r % 2);
        w.time(6, ms + 30000, o.numericTime);
        w.real(7, 10.0 + r % 90);
        if (!w.step())
            return false;
    }
    // Every second alarm has been confirmed by an operator.
    if (!w.prepare(QStringLiteral("INSERT INTO AlarmTableSideTable VALUES(?,?,?)")))
        return false;
    for (int r = 0; r < o.rows; r += 2) {
        w.integer(1, o.firstKey + r);
        w.time(2, o.startMs + qint64(r) * o.intervalMs + 60000, o.numericTime);
        w.text(3, r % 4 ? QStringLiteral("operator") : QStringLiteral("admin"));
        if (!w.step())
            return false;
    }
    return true;
}

bool writeOperationLogs(Writer& w, const SampleOptions& o)
{
    if (!w.exec("CREATE TABLE NewUserOperationLogs(LogNo INTEGER PRIMARY KEY, OperateTime TEXT,"
                " UserName TEXT, Operation TEXT, Detail TEXT)"))
        return false;
    static const char* const actions[][2] = {
        {"登录", "user logged in"},
        {"修改参数", "set point Tank1.Level changed"},
        {"确认报警", "alarm acknowledged"},
        {"注销", "user logged out"},
    };
    if (!w.prepare(QStringLiteral("INSERT INTO NewUserOperationLogs VALUES(?,?,?,?,?)")))
        return false;
    for (int r = 0; r < o.rows; ++r) {
        const qint64 ms = o.startMs + qint64(r) * o.intervalMs;
        w.integer(1, o.firstKey + r);
        w.time(2, ms, o.numericTime);
        w.text(3, r % 3 ? QStringLiteral("operator") : QStringLiteral("admin"));
        w.text(4, QString::fromUtf8(actions[r % 4][0]));
        w.text(5, QString::fromUtf8(actions[r % 4][1]));
        if (!w.step())
            return false;
    }
    return true;
}

int failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return -1;
}

// Fills a new database at `path` (a missing file, or an empty one).
bool fill(const QString& path, const SampleOptions& options, QString* error)
{
    Writer w(error);
    if (!w.open(path) || !w.exec("BEGIN"))
        return false;
    bool ok = false;
    switch (options.kind) {
    case SampleOptions::Samples: ok = writeSamples(w, options); break;
    case SampleOptions::Alarms: ok = writeAlarms(w, options); break;
    case SampleOptions::OperationLogs: ok = writeOperationLogs(w, options); break;
    }
    return ok && w.exec("COMMIT");
}

} // namespace

bool parseSampleValues(const QString& name, SampleOptions::Values* values)
{
    if (name == QLatin1String("decimal"))
        *values = SampleOptions::Values::Decimal;
    else if (name == QLatin1String("float32"))
        *values = SampleOptions::Values::Float32;
    else if (name == QLatin1String("full"))
        *values = SampleOptions::Values::Full;
    else
        return false;
    return true;
}

// Built under a temporary name like every new file, so a full disk or a
// kill leaves no half-written database under the name (SQLite calls one
// "not a database").
int writeSampleFile(const QString& path, const SampleOptions& options, QString* error)
{
    NewFile file;
    if (!file.create(path))
        return failed(error, file.error());
    if (!fill(file.tempPath(), options, error))
        return -1;
    if (!file.commit(path, true))
        return failed(error, file.error());
    return 0;
}

// The files are built in a temporary folder. A new series folder is that
// folder renamed into place; into a folder that exists already the files
// are moved once all of them are complete (the temporary lies inside it,
// on the same file system), so a failure adds or changes none of its
// files.
int writeSampleSeries(const QString& folder, int files, const SampleOptions& options, QString* error)
{
    const QString target = QDir::cleanPath(folder);
    const QString name = QFileInfo(target).fileName();
    const bool exists = QFileInfo(target).isDir();
    NewFolder building;
    if (!building.create(exists ? QDir(target).filePath(name) : target))
        return failed(error, building.error());
    QStringList names;
    SampleOptions o = options;
    for (int i = 1; i <= files; ++i) {
        names << QStringLiteral("%1_%2.db").arg(name).arg(i);
        if (!fill(QDir(building.tempPath()).filePath(names.back()), o, error))
            return -1;
        o.startMs += qint64(o.rows) * o.intervalMs;
    }
    if (!exists)
        return building.commit(target) ? 0 : failed(error, building.error());
    for (const QString& file : names) {
        const QByteArray from = QFile::encodeName(QDir(building.tempPath()).filePath(file));
        const QByteArray to = QFile::encodeName(QDir(target).filePath(file));
        if (std::rename(from.constData(), to.constData()) != 0)
            return failed(error, QDir(target).filePath(file) + QStringLiteral(": ") + systemErrorText(errno));
    }
    return 0;
}
