#pragma once
#include <QByteArray>
#include <QString>

// libxlsxwriter says why it failed only on stderr, in "[ERROR] ..." lines
// that name the hidden temporary file, and hands back a bare code. While a
// capture lives, descriptor 2 goes into a memory file instead; its end
// puts the descriptor back and passes on whatever else was written
// meanwhile, so the library's lines become our one-line cause and nothing
// else is lost. (Another thread's output in the meantime reaches stderr
// late, not never.)
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // The system's words in the library's lines ("System error = No space
    // left on device"), said as our messages say them; empty when the
    // lines hold none.
    QString systemError() const;

private:
    QByteArray captured() const;
    void release();

    int memory = -1;
    int saved = -1;
};
