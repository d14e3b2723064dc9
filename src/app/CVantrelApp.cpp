#include "app/CVantrelApp.h"

#include "analysis/CAlarmAnalysisView.h"
#include "curves/CChartLineView.h"
#include "app/CSetMaxRowDlg.h"
#include "document/CVantrelDoc.h"
#include "document/CsvFileCommands.h"
#include "report/CVantrelView.h"
#include "app/CAboutDlg.h"
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CrashReport.h"
#include "app/MenuLayout.h"
#include "app/ToolbarIcons.h"
#include "app/CMergeDlg.h"
#include "docview/CDocTemplate.h"
#include "docview/CommandIds.h"
#include "docview/DialogSeam.h"
#include "docview/MessageSeam.h"
#include "util/DataFiles.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/Settings.h"
#include "util/RunFolders.h"
#include "util/TempFolders.h"
#include "store/CChangeJournal.h"
#include "document/RecoverJournal.h"
#include "i18n/LangKeys.h"
#include "i18n/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr char unit[] = "MainWnd/Vantrel";
const QString registryName = QStringLiteral("VantrelTool");

QString module(const char16_t* name)
{
    return QString::fromUtf16(name);
}

int onCrash(CR_CRASH_CALLBACK_INFOW*)
{
    return 1;
}

// Whether a new folder can be made in `folder`: tried, not guessed from
// permission bits, which say nothing for root or for read-only mounts.
bool takesNewFolder(const QString& folder)
{
    const QString probe =
        QDir(folder).filePath(QStringLiteral(".vantrel-probe-%1").arg(QCoreApplication::applicationPid()));
    QDir dir;
    if (!dir.mkdir(probe))
        return false;
    dir.rmdir(probe);
    return true;
}

} // namespace

CVantrelApp* theApp()
{
    return qobject_cast<CVantrelApp*>(CWinApp::instance());
}

CVantrelApp::CVantrelApp()
    : runFolders(RunFolders::choose(QDir::currentPath(), XdgFolders::fromEnvironment()))
{
    settings::setFilePath(runFolders.settingsFile);
    maxRowsPerPage = settings::rowsPerPage();

    onCommand(cmd::AppAbout, [this] { OnAppAbout(); });
    onCommand(cmd::LanguageChinese, [this] { OnLanguageSwitch(0); });
    onCommand(cmd::LanguageEnglish, [this] { OnLanguageSwitch(1); });
    onUpdateCommand(cmd::LanguageChinese, [this](CCmdUI& ui) { ui.SetCheck(languageIndex == 0); });
    onUpdateCommand(cmd::LanguageEnglish, [this](CCmdUI& ui) { ui.SetCheck(languageIndex == 1); });
    onCommand(cmd::RowsPerPage, [this] { OnSetMaxRows(); });
    onCommand(cmd::FilePrintSetup, [this] { OnFilePrintSetup(); });
    onCommand(cmd::MergeFiles, [this] { OnMergeFiles(); });
    // Makes a new file from a CSV file; no open document is needed.
    onCommand(cmd::ImportCsv, [] { csvfilecommands::OnImportCsv(); });
    onCommand(cmd::AllowEditing, [this] { OnAllowEditing(); });
    // The settings file is read afresh: another run may have switched it.
    onUpdateCommand(cmd::AllowEditing, [](CCmdUI& ui) { ui.SetCheck(settings::cellsEditable()); });
}

CVantrelApp::~CVantrelApp()
{
    CloseAllDocuments();
    delete mainFrame();
    if (langTexts() == multiLang.get())
        setLangTexts(nullptr);
}

DocumentSettings CVantrelApp::documentSettings() const
{
    DocumentSettings settings;
    settings.rowsPerPage = maxRowsPerPage;
    settings.tempFolder = tempFolderPath;
    settings.tempFolderBase = tempFolderBase;
    settings.alarmTextLanguage = alarmTextLanguage;
    return settings;
}

bool CVantrelApp::InitInstance()
{
    CR_INSTALL_INFOW info;
    info.cb = sizeof(CR_INSTALL_INFOW);
    info.pszAppName = u"Corvane";
    info.pszAppVersion = u"V1.0.0";
    info.dwFlags = 0xBFFF;
    info.pszErrorReportSaveDir = reinterpret_cast<const char16_t*>(runFolders.crashReportFolder.utf16());
    info.pszLangFilePath = u"./lang_files/crashrpt_lang_CN.ini";
    if (crInstall(&info) != 0) {
        char16_t message[256];
        crGetLastErrorMsg(message, 256);
        uilib::showMessage(nullptr, QString::fromUtf16(message));
        return false;
    }
    crSetCrashCallback(onCrash, nullptr);

    const QString logConfig = findDataFile(QStringLiteral("log4cplus.cfg"), applicationFolder());
    if (!logConfig.isEmpty())
        vlog::configure(logConfig.toStdString(), runFolders.logFolder);

    multiLang = std::make_unique<CMultiLang>();
    setLangTexts(multiLang.get());

    languageIndex = settings::languageIndex();
    if (languageIndex < 0) {
        languageIndex = 0;
        settings::writeLanguageIndex(0);
    }
    if (languageIndex == 1)
        messageLanguageId = 1033;

    QString indexFile = findDataFile(QStringLiteral("Language/Language.xml"), applicationFolder());
    if (indexFile.isEmpty())
        indexFile = QStringLiteral("./Language/Language.xml");
    if (multiLang->setLangFile(indexFile) < 0) {
        VLOG_ERROR(unit, "Load the language ID corresponding file failed.");
        return false;
    }
    // The language files lie beside the index file, wherever that was
    // found; an index without this language gives the folder itself,
    // which is refused as not being an XML file.
    const QString languageFile = QStringLiteral("%1/%2").arg(
        QFileInfo(indexFile).path(), getLangText(module(langkeys::LanguageIndex), languageIndex));
    if (multiLang->setLangFile(languageFile) < 0) {
        VLOG_ERROR(unit, "Load current language file  failed.");
        return false;
    }
    installQtTranslations(*QCoreApplication::instance(), languageIndex);

    SetRegistryKey(registryName);
    LoadStdProfileSettings(4);

    pDocLogTemplate = new CDocTemplate(
        129,
        QStringLiteral("Vantrel\nVantrel\nVantrel\nDB data File (*.db)\n.db\nVantrel.Document\nVantrel.Document"),
        [this] { return new CVantrelDoc(documentSettings()); }, [] { return new CChildFrame; },
        [] { return new CVantrelView; });
    AddDocTemplate(pDocLogTemplate);
    pDocLineTemplate = new CDocTemplate(
        128, QStringLiteral("Vantrel"), [this] { return new CVantrelDoc(documentSettings()); },
        [] { return new CChildFrame; }, [] { return new CChartLineView; });
    AddDocTemplate(pDocLineTemplate);
    pDocAlarmTemplate = new CDocTemplate(
        130, QStringLiteral("Vantrel"), [this] { return new CVantrelDoc(documentSettings()); },
        [] { return new CChildFrame; }, [] { return new CAlarmAnalysisView; });
    AddDocTemplate(pDocAlarmTemplate);
    buildDocumentMenu();
    pDocLogTemplate->setSharedMenu(documentMenu.get());

    if (initMenuLanguage() < 0) {
        VLOG_ERROR(unit, "Menu text init failed.");
        return false;
    }

    auto* frame = new CMainFrame;
    setMainFrame(frame);
    if (!frame->LoadFrame()) {
        return false;
    }

    // The frame's menu bar holds the document menu's own actions, whose
    // texts initMenuLanguage set.
    pDocLineTemplate->setSharedMenu(pDocLogTemplate->sharedMenu());
    pDocAlarmTemplate->setSharedMenu(pDocLogTemplate->sharedMenu());
    frame->menuBar()->adjustSize();

    frame->show();
    frame->updateCommandUI();

    if (!setTempFolderPath())
        return false;
    offerRecovery();
    return true;
}

void CVantrelApp::buildDocumentMenu()
{
    documentMenu = std::make_unique<QMenuBar>();
    documentMenus.clear();
    for (const menulayout::TopMenu& top : menulayout::documentMenu()) {
        auto menu = std::make_unique<QMenu>();
        for (int id : top.items) {
            if (id == 0)
                menu->addSeparator();
            else if (id == cmd::FileMruFirst)
                menu->addMenu(recentFilesMenu());
            else
                menu->addAction(commandAction(id));
        }
        documentMenu->addMenu(menu.get());
        documentMenus.push_back(std::move(menu));
    }
    for (int id : {cmd::ViewToolbar, cmd::ViewStatusBar, cmd::LanguageChinese, cmd::LanguageEnglish, cmd::ShowOverview,
                   cmd::AllowEditing, cmd::FollowTime})
        commandAction(id)->setCheckable(true);
    // Keys of commands nobody serves are not taken from the focused
    // widget; of two entries with one key the first wins.
    QList<QKeySequence> taken;
    for (const auto* table : {&menulayout::accelerators(), &menulayout::navigationKeys()}) {
        for (const menulayout::Accelerator& entry : *table) {
            if (taken.contains(entry.keys))
                continue;
            taken.append(entry.keys);
            if (!menulayout::isServedCommand(entry.command))
                continue;
            QAction* action = commandAction(entry.command);
            QList<QKeySequence> keys = action->shortcuts();
            keys.append(entry.keys);
            action->setShortcuts(keys);
        }
    }
}

int CVantrelApp::openFiles(const QStringList& paths)
{
    int opened = 0;
    for (const QString& given : paths) {
        // Relative to the folder the program was started in, and said in
        // full when it names nothing.
        const QString path = QFileInfo(given).absoluteFilePath();
        // A path that names nothing would otherwise only be logged: the
        // user who typed or dropped it would see nothing happen.
        if (!QFileInfo::exists(path)) {
            uilib::showMessage(mainFrame(), langText(langkeys::InfoDlg, langkeys::InfoDlgKey::FileNotFound)
                                                + u'\n' + QDir::toNativeSeparators(path));
            continue;
        }
        if (OpenDocumentFile(path))
            ++opened;
    }
    return opened;
}

void CVantrelApp::setAlarmTextLanguage(int language)
{
    alarmTextLanguage = language;
    // Every open file shows the language chosen, and so does every file
    // opened later in this run: one selector, one language.
    for (CDocument* open : documents()) {
        auto* doc = qobject_cast<CVantrelDoc*>(open);
        if (!doc || doc->isClosing() || doc->alarmTextLanguage == language)
            continue;
        doc->alarmTextLanguage = language;
        doc->notifyViews(UpdateHint::AlarmTextLanguageChanged);
    }
}

int CVantrelApp::ExitInstance()
{
    if (exitInstanceDone)
        return 0;
    exitInstanceDone = true;

    if (!registryKey().isEmpty()) {
        QSettings settings(registryKey(), registryKey());
        settings.remove(GetRegSectionPath(QString()));
    }
    if (!removeTempFolder())
        VLOG_ERROR(unit, "delete temp folder failed.");
    if (crUninstall() != 0)
        VLOG_ERROR(unit, "crUninstall error.");
    return 0;
}

void CVantrelApp::OnFileNew()
{
    if (!pDocLogTemplate) {
        VLOG_ERROR(unit, "pDocLogTemplate is NULL.");
        return;
    }
    pDocLogTemplate->OpenDocumentFile(QString(), true);
}

int CVantrelApp::initMenuLanguage()
{
    QMenuBar* menu = pDocLogTemplate ? pDocLogTemplate->sharedMenu() : nullptr;
    const int count = menu ? int(menu->actions().size()) : 0;
    if (count <= 0) {
        VLOG_ERROR(unit, "Menubar item count <= 0 .");
        return -1;
    }
    multiLang->setTrFindModule(module(langkeys::MenuBarTop));
    const QList<QAction*> titles = menu->actions();
    for (int p = 0; p < count; ++p)
        titles[p]->setText(getLangText(p + 1));
    if (setMenuItemText(menu, module(langkeys::MenuBar), count) < 0) {
        VLOG_ERROR(unit, "Set menu item text failed.");
        return -3;
    }
    return 0;
}

int CVantrelApp::setMenuItemText(QMenuBar* menu, const QString& moduleName, int count)
{
    if (!menu || moduleName.isEmpty() || count <= 0 || !multiLang) {
        VLOG_ERROR(unit, "Parameter error.");
        return -1;
    }
    multiLang->setTrFindModule(moduleName);
    const QList<QAction*> titles = menu->actions();
    int key = 0;
    for (int p = 0; p < count; ++p) {
        ++key; // the title's own number
        QMenu* dropDown = p < titles.size() ? titles[p]->menu() : nullptr;
        if (!dropDown || dropDown->actions().isEmpty())
            return -2;
        for (QAction* item : dropDown->actions()) {
            if (item->isSeparator())
                continue;
            if (const menulayout::OwnText own = menulayout::ownText(item->data().toInt()); own.module) {
                item->setText(getLangText(module(own.module), own.key));
                multiLang->setTrFindModule(moduleName);
                continue;
            }
            ++key;
            item->setText(getLangText(key));
        }
        if (p == 2) {
            QAction* chinese = commandAction(cmd::LanguageChinese);
            QAction* english = commandAction(cmd::LanguageEnglish);
            chinese->setChecked(languageIndex == 0);
            english->setChecked(languageIndex == 1);
        }
    }
    return 0;
}

QString CVantrelApp::applicationFolder() const
{
    return executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : executableFolder;
}

QString CVantrelApp::tempFolderBaseName() const
{
    const QString folder = applicationFolder();
    // An installed program (bin/ beside share/vantrel) keeps nothing in bin/,
    // even when root runs it and could write there.
    if (!isInstalledProgramFolder(folder) && takesNewFolder(folder))
        return QDir(folder).filePath(QStringLiteral("tempFile"));
    // An install under /usr: the user's cache folder holds it instead.
    const QString cache = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                              .filePath(QStringLiteral("vantrel"));
    QDir().mkpath(cache);
    return QDir(cache).filePath(QStringLiteral("tempFile"));
}

bool CVantrelApp::setTempFolderPath()
{
    return setTempFolderPath(tempFolderBaseName(), isProcessRunning());
}

bool CVantrelApp::setTempFolderPath(const QString& baseName, bool running)
{
    tempFolderBase = baseName;
    tempFolderPath = baseName;
    tempFolderLock.release();
    // A folder another run still uses, or one holding changes nobody has
    // answered for yet, is passed over; any other leftover is cleaned and
    // taken.
    const auto reusable = [running](const QString& folder) {
        const bool inUse = FolderLock::hasLockFile(folder) ? FolderLock::isHeld(folder) : running;
        return !inUse && CChangeJournal::withChanges(folder).isEmpty();
    };
    const QStringList names = tempFolderNames(baseName);
    QString candidate;
    for (const QString& name : names) {
        if (!pathExists(name) || (reusable(name) && deleteFolder(name))) {
            candidate = name;
            break;
        }
    }
    if (candidate.isEmpty()) {
        uilib::showMessage(mainFrame(), langText(langkeys::InfoDlg, langkeys::InfoDlgKey::NoTempFolder));
        return false;
    }
    tempFolderPath = candidate;
    if (!QDir().mkdir(candidate)) {
        VLOG_ERROR(unit, "create temp file failed.");
        return false;
    }
    // Held for the whole run: the next start, and other windows, tell by
    // it whether this run is alive.
    tempFolderLock.lock(candidate);
    return true;
}

void CVantrelApp::offerRecovery()
{
    if (tempFolderBase.isEmpty())
        return;
    const QString own = QFileInfo(tempFolderPath).absoluteFilePath();
    for (const QString& folder : tempFolderNames(tempFolderBase)) {
        if (QFileInfo(folder).absoluteFilePath() == own || !FolderLock::hasLockFile(folder))
            continue;
        // Taken for the time of the questions, so a second program starting
        // now does not ask the same.
        FolderLock claim;
        if (!claim.lock(folder))
            continue;
        const QStringList journals = CChangeJournal::withChanges(folder);
        bool allAnswered = true;
        for (const QString& journal : journals)
            allAnswered = recoverjournal::offer(journal, mainFrame()) && allAnswered;
        claim.release();
        if (allAnswered && !journals.isEmpty())
            deleteFolder(folder);
    }
}

bool CVantrelApp::removeTempFolder()
{
    if (!pathExists(tempFolderPath))
        return false;
    // A file closed without an answer (the program ending with it still
    // changed) left its journal: the next start asks about it.
    QStringList kept;
    for (const QString& journal : CChangeJournal::withChanges(tempFolderPath)) {
        const QString path = QFileInfo(journal).absoluteFilePath();
        kept << path << path.chopped(CChangeJournal::suffix().size());
    }
    const QFileInfoList entries =
        QDir(tempFolderPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!kept.contains(entry.absoluteFilePath()) && entry.fileName() != QLatin1String(".lock"))
            QFile::remove(entry.absoluteFilePath());
    }
    tempFolderLock.release();
    if (!kept.isEmpty())
        return true;
    QFile::remove(QDir(tempFolderPath).filePath(QStringLiteral(".lock")));
    return QDir().rmdir(tempFolderPath);
}

QString CVantrelApp::getLangText(const QString& moduleName, int key)
{
    if (!multiLang)
        return QString();
    multiLang->setTrFindModule(moduleName);
    return multiLang->findText(key);
}

QString CVantrelApp::getLangText(int key)
{
    return multiLang ? multiLang->findText(key) : QString();
}

bool CVantrelApp::deleteFolder(const QString& path)
{
    if (!pathExists(path))
        return false;
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        QFile::remove(entry.absoluteFilePath());
    return QDir().rmdir(path);
}

bool CVantrelApp::isProcessRunning() const
{
    return isProcessRunning(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

bool CVantrelApp::isProcessRunning(const QString& executableName)
{
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return true; // cannot tell: assume the folder may be in use
    const QString self = QString::number(::getpid());
    const QString deleted = QStringLiteral(" (deleted)");
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry == self || entry.isEmpty() || !entry.front().isDigit())
            continue;
        // A rebuilt executable still running shows as "… (deleted)".
        QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        if (!target.isEmpty() && QFileInfo(target).fileName() == executableName)
            return true;
    }
    return false;
}

void CVantrelApp::OnAppAbout()
{
    CAboutDlg dialog(mainFrame());
    uilib::runModal(dialog);
}

void CVantrelApp::OnLanguageSwitch(int target)
{
    if (languageIndex == target)
        return;
    // Every changed file is asked about before anything else happens:
    // backing out of one keeps this run, its language and its files.
    if (!SaveAllModified())
        return;
    languageIndex = target;
    settings::writeLanguageIndex(target);
    uilib::showMessage(mainFrame(), langText(langkeys::InfoDlg, langkeys::InfoDlgKey::LanguageChanged));
    // Open documents close the normal way first, so a changed one can
    // still ask whether to keep its changes; otherwise they would be kept
    // without a word.
    CloseAllDocuments();
    restartProcess();
    ExitInstance();
    endProcess(0);
}

void CVantrelApp::OnAllowEditing()
{
    settings::writeCellsEditable(!settings::cellsEditable());
    // Every open grid takes the setting at once, not only those opened
    // from now on.
    for (CDocument* open : documents()) {
        if (auto* doc = qobject_cast<CVantrelDoc*>(open); doc && !doc->isClosing())
            doc->notifyViews(UpdateHint::EditingChanged);
    }
}

void CVantrelApp::OnSetMaxRows()
{
    CSetMaxRowDlg dialog(maxRowsPerPage, mainFrame());
    if (uilib::runModal(dialog) != QDialog::Accepted)
        return;
    maxRowsPerPage = dialog.value;
    settings::writeRowsPerPage(maxRowsPerPage);
}

void CVantrelApp::OnMergeFiles()
{
    // No parent, as the merge works on files and not on any open document.
    CMergeDlg dialog;
    uilib::runModal(dialog);
}

bool CVantrelApp::restartProcess()
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

void CVantrelApp::endProcess(int exitCode)
{
    QCoreApplication::exit(exitCode);
}
