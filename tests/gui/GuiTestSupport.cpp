/*
 * Provides the fixtures that the GUI tests share. WorkFolder builds a temporary directory, copies
 * in the language files, and writes a log4cplus configuration that sends error records to
 * log/test.log as bare messages. It then makes that directory current and points user-scope
 * QSettings into it; its destructor undoes both. MessageRecorder and DialogAnswer each install a
 * responder through the uilib seams and put the previous one back on destruction, so nested
 * instances unwind in reverse order of creation. TestApp drives start-up and an idempotent
 * shutdown, and it records restarts and exit codes instead of carrying them out.
 */
#include "GuiTestSupport.h"

#include "app/CMainFrame.h"
#include "util/Log.h"
#include "i18n/CMultiLang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Copies only the plain files directly inside `from`, not subfolders. QFile::copy refuses to
// overwrite, so a file that already exists in `to` keeps its old content.
void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files))
        QFile::copy(entry.absoluteFilePath(), QDir(to).filePath(entry.fileName()));
}

} // namespace

// `previous` is taken in the initializer, before the working directory changes further down. The
// language files come from the source tree compiled in as VANTREL_SOURCE_DIR.
WorkFolder::WorkFolder(bool withLanguageFiles) : previous(QDir::currentPath())
{
    // A failed temporary directory is recorded as a test failure, but construction goes on.
    EXPECT_TRUE(dir.isValid());
    if (withLanguageFiles)
        copyFolder(QStringLiteral(VANTREL_SOURCE_DIR "/Language"), path(QStringLiteral("Language")));
    // The path is absolute and built before the directory change, and logEntries reads this same
    // file.
    const QString logFile = path(QStringLiteral("log/test.log"));
    // The ERROR threshold keeps lower levels out. %m%n writes one bare message per line, which
    // lets tests match entries by their start. ImmediateFlush makes each entry readable at once.
    writeFile(QStringLiteral("log4cplus.cfg"),
              "log4cplus.rootLogger=ERROR, CAPTURE\n"
              "log4cplus.appender.CAPTURE=log4cplus::FileAppender\n"
              "log4cplus.appender.CAPTURE.File=" + logFile.toUtf8() + "\n"
              "log4cplus.appender.CAPTURE.CreateDirs=true\n"
              "log4cplus.appender.CAPTURE.ImmediateFlush=true\n"
              "log4cplus.appender.CAPTURE.layout=log4cplus::PatternLayout\n"
              "log4cplus.appender.CAPTURE.layout.ConversionPattern=%m%n\n");
    // The directory must be current before configure, so that the relative "log4cplus.cfg" is
    // found here.
    EXPECT_TRUE(QDir::setCurrent(dir.path()));
    vlog::configure("log4cplus.cfg");
    // Each test starts with settings of its own (recent files, layout), so
    // no test sees what an earlier one left behind.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path(QStringLiteral("config")));
}

// Settings go back to the path that XDG_CONFIG_HOME names, or an empty path if that variable is
// unset.
WorkFolder::~WorkFolder()
{
    QDir::setCurrent(previous);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       qEnvironmentVariable("XDG_CONFIG_HOME"));
}

// An empty name gives the folder itself.
QString WorkFolder::path(const QString& name) const
{
    return name.isEmpty() ? dir.path() : dir.filePath(name);
}

// Returns an empty list while the log file does not exist yet. Skipping empty parts keeps the
// final newline from adding a blank entry.
QStringList WorkFolder::logEntries() const
{
    QFile file(path(QStringLiteral("log/test.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Parent directories are made first, so names such as "log/x.cfg" work. The ASSERT returns only
// from this function, and Truncate replaces any earlier content.
void WorkFolder::writeFile(const QString& name, const QByteArray& content) const
{
    const QString full = path(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

MessageRecorder::MessageRecorder()
{
    // Each request is recorded before its answer is chosen. Answers are taken from the front of
    // the queue, with Ok once the queue is empty. For example, answers {KeepTheChanges} gives the
    // first box First and every later box Ok.
    previous = uilib::setMessageResponder([this](const uilib::MessageRequest& request) {
        shown.push_back(request);
        if (answers.empty())
            return uilib::MessageAnswer::Ok;
        const uilib::MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

// Restoring the saved responder means the lambda, which holds `this`, is never called after
// destruction.
MessageRecorder::~MessageRecorder()
{
    uilib::setMessageResponder(previous);
}

QStringList MessageRecorder::texts() const
{
    QStringList result;
    for (const auto& request : shown)
        result << request.text;
    return result;
}

// The answer replaces the current dialog responder until destruction.
DialogAnswer::DialogAnswer(std::function<int(QDialog&)> answer)
{
    previous = uilib::setDialogResponder(std::move(answer));
}

DialogAnswer::~DialogAnswer()
{
    uilib::setDialogResponder(previous);
}

TestApp::TestApp() = default;

// Because shutdown is guarded, a test that already shut the app down is not shut down twice.
TestApp::~TestApp()
{
    shutdown();
}

// The folder must exist before it is set as the executable folder. The result of InitInstance is
// returned so that tests can ASSERT on it.
bool TestApp::start(const QString& exeFolder)
{
    QDir().mkpath(exeFolder);
    setExecutableFolder(exeFolder);
    return InitInstance();
}

// The flag is set first so that a re-entrant call returns at once. Deferred deletes are flushed so
// that document frames are gone before the main frame is deleted and ExitInstance runs.
void TestApp::shutdown()
{
    if (shutDown)
        return;
    shutDown = true;
    CloseAllDocuments();
    flushDeferredDeletes();
    delete mainFrame();
    ExitInstance();
}

// No process is started: the call is counted, the hook runs, and success is reported.
bool TestApp::restartProcess()
{
    ++restarts;
    if (onRestart)
        onRestart();
    return true;
}

// The exit code is only recorded, so the test process keeps running.
void TestApp::endProcess(int exitCode)
{
    endCodes.push_back(exitCode);
}

// A fresh CMultiLang is used for each call. Language 1 reads en_US.xml and any other value reads
// zh_CN.xml. The key is looked up as its decimal text, so key 3 becomes "3".
QString languageText(int language, const char16_t* module, int key)
{
    CMultiLang texts;
    const QString file = QStringLiteral(VANTREL_SOURCE_DIR "/Language/%1")
                             .arg(language == 1 ? QStringLiteral("en_US.xml") : QStringLiteral("zh_CN.xml"));
    EXPECT_EQ(texts.setLangFile(file), 0);
    return texts.findText(QString::fromUtf16(module), QString::number(key));
}

// The folder is created only when the variable is set.
QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

// 0 gives "zh" and every other value gives "en", which agrees with languageText for 0 and 1.
QString languageSuffix(int language)
{
    return language == 0 ? QStringLiteral("zh") : QStringLiteral("en");
}

// The first pass deletes objects already queued. processEvents lets pending work run, and that
// work may queue more deletions, which the second pass then carries out.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
