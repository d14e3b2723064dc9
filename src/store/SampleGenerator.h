#pragma once
#include <QString>
#include <QtGlobal>

// Writes data-record files that look like a panel's: sampled data groups,
// alarm records with their texts in eight languages, operator logs, and
// numbered series of sample files for merging. Tests and benchmarks build
// their fixtures with it; `vantrel-cli sample` exposes it.
struct SampleOptions {
    enum Kind { Samples, Alarms, OperationLogs };
    // How a sample file's values look in the file. Decimal: two decimal
    // places, as a panel rounds for display (50.27). Float32: the same
    // value logged as a 32-bit float, which SQLite keeps widened to a
    // double (50.2700004577637). Full: the double as computed, every digit
    // significant (50.27154968810123).
    enum class Values { Decimal, Float32, Full };
    Kind kind = Samples;
    int rows = 1000;
    bool numericTime = false;  // CollectTime as milliseconds instead of text
    bool ullTime = false;      // a hidden ullTime column at position 1
    int valueColumns = 4;      // REAL value columns of a sample file
    Values values = Values::Decimal;
    qint64 startMs = 1767225600000; // 2026-01-01 00:00:00 UTC
    int intervalMs = 1000;
    int firstKey = 1;
    // Alarm files: alarms as a plant raises them instead of one a second in
    // turn through eight IDs: `alarmIds` IDs of very uneven frequency,
    // floods, a few chattering IDs, some alarms that stand for days or are
    // never recovered, and acknowledgements for most; intervalMs / 1000
    // scales the quiet gaps between alarms (a minute on average). The same
    // `seed` gives the same file.
    bool realisticAlarms = false;
    int alarmIds = 200;
    unsigned seed = 1;
};

// "decimal", "float32", "full"; false for anything else.
bool parseSampleValues(const QString& name, SampleOptions::Values* values);

// 0 on success; otherwise -1 and *error says why. An existing file at the
// path is replaced.
int writeSampleFile(const QString& path, const SampleOptions& options, QString* error = nullptr);

// Writes folder/<name of folder>_1.db ... _<files>.db, each with
// options.rows records continuing the time of the one before.
int writeSampleSeries(const QString& folder, int files, const SampleOptions& options,
                      QString* error = nullptr);
