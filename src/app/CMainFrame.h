#pragma once
#include "docview/CMDIFrameWnd.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CMainToolBar;
class CPageListModel;
class CStatusPanes;
class QMimeData;
class CSelectorComboBox;
class CVantrelDoc;

// The main window: the document menu, the toolbar with the page selector
// and the alarm-text language selector, the status bar with its prompts,
// page navigation and switching between the report, the curves and the
// alarm analysis of the active document. The frame alone writes the page selector: it follows
// the signals of the active document, to which it connects whenever a
// child frame becomes active.
class CMainFrame : public CMDIFrameWnd
{
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the window; false (with the reason logged) when a step failed.
    bool LoadFrame();
    // 0, or the negative number of the creation step that failed.
    int OnCreate();

    // Empties the page selector, gives it `pages` items and selects the first.
    void fillPageSelector(int pages);
    // Opens a typed page number: -1 for 0 or less (logged), else 0.
    int setCurPage(int page);
    // The status bar prompt of a command.
    QString GetMessageString(int command) const;
    // The toolbar tooltip of a command.
    QString toolTipText(int command) const;

    CVantrelDoc* activeVantrelDoc() const;
    CSelectorComboBox* pageSelector() const { return pageBox; }
    CSelectorComboBox* languageSelector() const { return languageBox; }
    CMainToolBar* toolBar() const { return mainToolBar; }
    CStatusPanes* statusBarPanes() const { return statusPanes; }
    class CWindowMenu* windowsMenu() const { return windowMenu; }
    class CTimeFollower* follower() const { return timeFollower; }
    // The local files among dropped data (URLs of other kinds left out).
    static QStringList localFiles(const QMimeData* data);
    int selectedPage = 0;
    int selectorPageCount = 0;

protected:
    void applyControlState(int id, QWidget* control, const CCmdUI& state) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createToolBar();
    void createSelectors();
    void registerHandlers();
    void navigate(int command);
    enum class ViewKind { Report, Curves, AlarmAnalysis };
    // Brings the document's view of `kind` to the front, made when the
    // document has none.
    void showView(ViewKind kind);
    void OnPageSelected(int index);
    // Opens `page` of `doc`, the selector already on its item: 0, or -2
    // when it did not load (said in a message, the selector back on the
    // page still shown).
    int openSelectedPage(CVantrelDoc& doc, int page);
    // Follows the document of the child frame just activated.
    void followActiveDocument();
    // "Vantrel - <file>", with "*" while the file holds changes.
    void showTitle();
    // The selector shows `pages` items with `page` chosen.
    void showPage(int page, int pages);
    void OnPageSelectorFocus();
    void OnLanguageSelected(int index);
    // Ctrl+G: the page selector takes the focus with its number selected.
    void OnGotoPage();
    // After a page chosen in the selector: the keys go to the view again.
    void returnFocusToView();
    // Ctrl+Home, Ctrl+End: the first or the last record of the file, its
    // page opened and its row selected; a page that cannot be read is said.
    void showEdgeRecord(bool last);
    // Items of the alarm-text language selector from the file's names.
    void nameAlarmLanguages(const QStringList& names);
    QString pageItemFormat() const;
    void showInfo(int key);

    CMainToolBar* mainToolBar = nullptr;
    class CWindowMenu* windowMenu = nullptr;
    class CTimeFollower* timeFollower = nullptr;
    CSelectorComboBox* pageBox = nullptr;
    CSelectorComboBox* languageBox = nullptr;
    CPageListModel* pageModel = nullptr;
    CStatusPanes* statusPanes = nullptr;
    QString idlePrompt;
    QPointer<CVantrelDoc> followedDoc;
    QMetaObject::Connection pageConnection;
    QMetaObject::Connection titleConnection;
};
