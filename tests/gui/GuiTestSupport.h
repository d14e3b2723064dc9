#pragma once
// Fixtures of the GUI runner: a working folder per test with the language
// files and a logging configuration, recorders for the message and dialog
// seams, and an application whose restart and exit are recorded instead of
// done.
#include "app/CVantrelApp.h"
#include "docview/DialogSeam.h"
#include "docview/MessageSeam.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <vector>

// A temporary working directory holding Language/ and log4cplus.cfg (the
// log goes to log/test.log there) and the test's own settings store; the
// previous working directory comes back at destruction.
class WorkFolder
{
public:
    explicit WorkFolder(bool withLanguageFiles = true);
    ~WorkFolder();

    QString path(const QString& name = QString()) const;
    // Log entries written since the folder was made.
    QStringList logEntries() const;
    void writeFile(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir dir;
    QString previous;
};

// The two answers of the close question and of the recovery offer; Cancel
// is Esc.
inline constexpr uilib::MessageAnswer KeepTheChanges = uilib::MessageAnswer::First;
inline constexpr uilib::MessageAnswer UndoTheChanges = uilib::MessageAnswer::Second;

// Records every message box and answers from a queue (OK when empty; for
// the close question that is Esc, which keeps the file open).
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();

    std::vector<uilib::MessageRequest> shown;
    std::deque<uilib::MessageAnswer> answers;
    QStringList texts() const;

private:
    uilib::MessageResponder previous;
};

// Answers the program's modal dialogs with `answer`, which may fill the
// dialog in first.
class DialogAnswer
{
public:
    explicit DialogAnswer(std::function<int(QDialog&)> answer);
    ~DialogAnswer();

private:
    uilib::DialogResponder previous;
};

class TestApp : public CVantrelApp
{
public:
    TestApp();
    ~TestApp() override;

    // Start-up, with the temporary folder next to `exeFolder`.
    bool start(const QString& exeFolder);
    // What main does at the end: the frame goes, then shutdown.
    void shutdown();

    int restarts = 0;
    std::vector<int> endCodes;
    std::function<void()> onRestart;

protected:
    bool restartProcess() override;
    void endProcess(int exitCode) override;
    // Every test app works in a folder of its own, where no other run can
    // be; another checkout's test runner of the same name on the machine
    // (a shared CI host) made start-up keep a crashed run's folder.
    bool isProcessRunning() const override { return false; }

private:
    bool shutDown = false;
};

// Text of `key` in `module` of the given language file (0 Chinese,
// 1 English) of the source tree.
QString languageText(int language, const char16_t* module, int key);

// The folder the screenshot tests write their PNGs into, created: the one
// VANTREL_SCREENSHOT_DIR names, or empty when it is not set (the test then
// skips, with screenshotSkipReason).
QString screenshotFolder();
inline constexpr char screenshotSkipReason[] = "set VANTREL_SCREENSHOT_DIR to write screenshots";

// "zh" or "en": the file-name suffix of a screenshot in that language.
QString languageSuffix(int language);

// Deletes what was deleted later (documents, frames).
void flushDeferredDeletes();

// Children of the editing tests, run by main.cpp (EditingSafetyTest.cpp).
int appendRecordsUntilStopped();
int editThenHang();
