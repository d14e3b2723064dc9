#pragma once
// Helpers for tests that need files: a temporary folder per test, raw SQL on
// a file, and the sample generator.
#include "store/RecordPage.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class TempFolder
{
public:
    TempFolder();
    QString path(const QString& name) const;
    QString root() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

// Runs statements on a database file with plain sqlite3 calls; fails the
// test on error.
void execSql(const QString& dbPath, const QString& sql);
// Rows of a query as text, cells joined by '|', NULL as "<null>".
std::vector<QString> queryRows(const QString& dbPath, const QString& sql);

// The cells of the first record of the page with `key`, or an empty list.
QStringList cellsOf(const RecordPage& page, qint64 key);
bool hasKey(const RecordPage& page, qint64 key);
// Key and cells of each record of the page, in page order.
using KeyedCells = std::vector<std::pair<qint64, QStringList>>;
KeyedCells keyedCells(const RecordPage& page);

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& data);

// Path of the built vantrel-cli.
QString cliPath();
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};
CliResult runCli(const QStringList& args, const QString& workingDir = QString());
// The same with variables added to the environment ("NAME=value") and, when
// given, `childSetup` run in the child before the tool starts (resource
// limits, signal dispositions).
CliResult runCliWith(const QStringList& args, const QStringList& environment,
                     const std::function<void()>& childSetup = {});

// A PDF file as poppler's pdfinfo and pdftotext read it back.
struct PdfFacts {
    bool read = false;  // pdfinfo took the file
    int pages = 0;
    QString title;
    QString pageSize;   // "612 x 792 pts (letter)"
    // The text of each page, in reading order.
    QStringList pageTexts;
};
PdfFacts readPdf(const QString& path);
