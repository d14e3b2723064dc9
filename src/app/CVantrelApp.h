#pragma once
#include "docview/CWinApp.h"
#include "document/CVantrelDoc.h"
#include "i18n/CMultiLang.h"
#include "i18n/LangText.h"
#include "util/FolderLock.h"
#include "util/RunFolders.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CDocTemplate;
class QMenu;
class QMenuBar;

// The application: process-wide settings (message language, rows per page,
// temporary folder, language texts), the two document templates, start-up
// and shutdown, and the application-level commands (language switch, rows
// per page, about box, file open, print setup).
class CVantrelApp : public CWinApp
{
    Q_OBJECT
public:
    CVantrelApp();
    ~CVantrelApp() override;

    // Start-up in the fixed order; false ends start-up, and the caller
    // then destroys the main frame and runs ExitInstance.
    bool InitInstance() override;
    // Shutdown: window layout removed, temporary folder deleted, crash
    // reporting uninstalled. Runs once however often it is called.
    int ExitInstance() override;
    void OnFileNew();

    int initMenuLanguage();
    int setMenuItemText(QMenuBar* menu, const QString& module, int count);

    // Chooses and creates this process's temporary folder next to the
    // executable (or in the user's cache folder when the executable's
    // folder takes no new folder).
    bool setTempFolderPath();
    // The choice itself, from a base name such as ".../tempFile" and
    // whether another process of this program runs. A folder whose lock
    // (FolderLock) a living run holds is that run's; a folder holding
    // changes nobody answered for (a crashed run's journals) is kept for
    // offerRecovery. Folders of older runs without a lock count as in use
    // while another process of the program runs.
    bool setTempFolderPath(const QString& baseName, bool running);
    // Offers, file by file, what runs that ended without closing their
    // files left unconfirmed: keep the changes or undo them (by the
    // journal, as closing does). A journal and its safety copy go only
    // once answered; Esc leaves them for the next start.
    void offerRecovery();
    // Where the temporary folder goes: "<executable folder>/tempFile", or
    // the cache folder's when that folder takes no new folder.
    QString tempFolderBaseName() const;
    // The folder the executable is taken to lie in, where the language
    // files and the log configuration are looked for after the working
    // folder (and the temporary folder goes); tests point it elsewhere.
    void setExecutableFolder(const QString& folder) { executableFolder = folder; }
    QString applicationFolder() const;

    QString getLangText(const QString& module, int key);
    QString getLangText(int key);
    // What a new document takes from the application: the rows per page
    // and the temporary folder as they are now.
    DocumentSettings documentSettings() const;
    // Deletes the files directly in the folder, then the folder; false
    // when nothing is there or the folder could not be removed (it still
    // holds a subfolder or an undeletable file).
    bool deleteFolder(const QString& path);
    // Whether another process runs this program's executable (by file
    // name). The calling process does not count, so the leftover folder of
    // a crashed run is cleaned at the next start. Virtual for tests, whose
    // runner shares its name with the runners of other checkouts on the
    // same machine.
    virtual bool isProcessRunning() const;
    static bool isProcessRunning(const QString& executableName);

    // Opens each file (given on the command line or dropped onto the
    // window); a path where nothing exists is said in a message. Returns
    // how many opened.
    int openFiles(const QStringList& paths);
    // The alarm-text language chosen in the selector, for every open file
    // and for the files opened later in the run.
    void setAlarmTextLanguage(int language);

    void OnAppAbout();
    void OnLanguageSwitch(int target);
    void OnSetMaxRows();
    void OnAllowEditing();
    void OnMergeFiles();

    // Where this run keeps settings, log and crash reports, decided from
    // the working directory at construction.
    RunFolders runFolders;
    int messageLanguageId = 4;
    int maxRowsPerPage = 1000;
    QString tempFolderPath;
    int languageIndex = 0;
    // The alarm-text language of this run (0..7); not kept across runs.
    int alarmTextLanguage = 0;
    std::unique_ptr<CMultiLang> multiLang;
    CDocTemplate* pDocLogTemplate = nullptr;
    CDocTemplate* pDocLineTemplate = nullptr;
    CDocTemplate* pDocAlarmTemplate = nullptr;

protected:
    // Starts the executable again for the language switch.
    virtual bool restartProcess();
    // Ends the run with `exitCode` once the current command returns.
    virtual void endProcess(int exitCode);

private:
    void buildDocumentMenu();

    // Removes the temporary folder, leaving the journals (and their safety
    // copies) of files closed without an answer. False when the folder
    // could not be removed for another reason.
    bool removeTempFolder();

    QString executableFolder;
    QString tempFolderBase;
    FolderLock tempFolderLock;
    bool exitInstanceDone = false;
    std::unique_ptr<QMenuBar> documentMenu;
    std::vector<std::unique_ptr<QMenu>> documentMenus;
};

// The running application object, or null.
CVantrelApp* theApp();
