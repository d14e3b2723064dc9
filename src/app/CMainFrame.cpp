#include "app/CMainFrame.h"

#include "analysis/CAlarmAnalysisView.h"
#include "curves/CCurveSetDlg.h"
#include "curves/CChartLineView.h"
#include "document/CVantrelDoc.h"
#include "report/CVantrelView.h"
#include "app/CMainToolBar.h"
#include "app/CStatusPanes.h"
#include "app/CPageListModel.h"
#include "app/CSelectorComboBox.h"
#include "app/CVantrelApp.h"
#include "app/CWindowMenu.h"
#include "app/CTimeFollower.h"
#include "util/Settings.h"
#include "app/CommandTextTable.h"
#include "app/ToolbarIcons.h"
#include "docview/CDocTemplate.h"
#include "docview/CMDIChildWnd.h"
#include "docview/CommandIds.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QListView>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace {

constexpr char unit[] = "MainWnd/MainFrm";

QString module(const char16_t* name)
{
    return QString::fromUtf16(name);
}

// The toolbar in order; 0 is a separator. The selectors take the places
// of their command ids.
constexpr int toolbarLayout[] = {
    cmd::FileOpen, cmd::ShowReport, cmd::DrawCurves, cmd::CurveSettings, cmd::AlarmAnalysis, 0,
    cmd::AddRecord, cmd::DeleteRecord, 0,
    cmd::FilePrint, cmd::PrintCurves, cmd::AppAbout, 0,
    cmd::FirstPage, cmd::PreviousPage, cmd::PageLabelBefore, cmd::PageSelector, cmd::PageLabelAfter,
    cmd::NextPage, cmd::LastPage, cmd::RowsPerPage, cmd::MergeFiles, 0,
    cmd::LanguageLabelBefore, cmd::LanguageSelector, cmd::LanguageLabelAfter,
};

constexpr int pageSelectorWidth = 104;

} // namespace

CMainFrame::CMainFrame()
{
    setWindowTitle(QStringLiteral("Vantrel"));
    resize(1180, 760);
    // Files dropped onto the window open as from File > Open; the grid
    // takes no drops, so a drop anywhere in the window lands here.
    setAcceptDrops(true);
    registerHandlers();
    connect(mdiArea(), &QMdiArea::subWindowActivated, this, [this] {
        showTitle();
        followActiveDocument();
    });
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame()
{
    return OnCreate() == 0;
}

int CMainFrame::OnCreate()
{
    CVantrelApp* app = theApp();
    toolbaricons::prepareIconTheme();
    setWindowIcon(toolbaricons::applicationIcon());

    // The frame's menu is the document menu: the same menus, so the same
    // texts and states, whichever child frame is active.
    QMenuBar* bar = menuBar();
    if (app && app->pDocLogTemplate && app->pDocLogTemplate->sharedMenu())
        bar->addActions(app->pDocLogTemplate->sharedMenu()->actions());
    if (!app || app->setMenuItemText(bar, module(langkeys::MenuBar), int(bar->actions().size())) < 0) {
        VLOG_ERROR(unit, "Failed to set menu item text .");
        return -3;
    }

    // The Window menu before Help, as desktop programs place it; its texts
    // come from a module of its own, so the numbered menu keeps its keys.
    windowMenu = new CWindowMenu(this);
    const QList<QAction*> titles = bar->actions();
    bar->insertMenu(titles.isEmpty() ? nullptr : titles.back(), windowMenu);

    createToolBar();
    createSelectors();

    idlePrompt = GetMessageString(0);
    statusBar()->showMessage(idlePrompt);
    statusPanes = new CStatusPanes(statusBar());
    for (const auto& [id, action] : app->commandActions()) {
        action->setStatusTip(GetMessageString(id));
        // Every command is reachable by key while the main window is
        // active, also when its menu is closed.
        if (!action->shortcuts().isEmpty())
            addAction(action);
    }
    for (const auto& [id, action] : app->commandActions())
        if (commandtexts::keyOf(id) != 0)
            action->setToolTip(toolTipText(id));
    return 0;
}

void CMainFrame::createToolBar()
{
    CVantrelApp* app = theApp();
    mainToolBar = new CMainToolBar(this);
    mainToolBar->setObjectName(QStringLiteral("Standard"));
    mainToolBar->setWindowTitle(QStringLiteral("Standard"));
    pageBox = new CSelectorComboBox(mainToolBar);
    languageBox = new CSelectorComboBox(mainToolBar);
    for (int id : toolbarLayout) {
        if (id == 0) {
            mainToolBar->addSeparator();
        } else if (id == cmd::PageSelector) {
            mainToolBar->addWidget(pageBox);
        } else if (id == cmd::LanguageSelector) {
            mainToolBar->addWidget(languageBox);
        } else {
            QAction* action = app->commandAction(id);
            action->setIcon(toolbaricons::icon(id));
            mainToolBar->addAction(action);
        }
    }
    addToolBar(Qt::TopToolBarArea, mainToolBar);
}

void CMainFrame::createSelectors()
{
    pageModel = new CPageListModel(this);
    pageBox->setObjectName(QStringLiteral("pageSelector"));
    pageBox->setEditable(true);
    pageBox->setModel(pageModel);
    // The popup lists every page: uniform rows let it show millions of
    // items without measuring each.
    if (auto* list = qobject_cast<QListView*>(pageBox->view()))
        list->setUniformItemSizes(true);
    pageBox->setMaxVisibleItems(20);
    pageBox->setFixedWidth(pageSelectorWidth);
    pageBox->setEnabled(false);
    connect(pageBox, &QComboBox::activated, this, &CMainFrame::OnPageSelected);
    connect(pageBox, &CSelectorComboBox::focusEntered, this, &CMainFrame::OnPageSelectorFocus);
    connect(pageBox, &CSelectorComboBox::pageNumberEntered, this,
            [this](int page) { setCurPage(page); });
    connect(pageBox, &CSelectorComboBox::edgeRecordAsked, this, [this](bool last) {
        showEdgeRecord(last);
        returnFocusToView();
    });
    registerControl(cmd::PageSelector, pageBox);

    languageBox->setObjectName(QStringLiteral("languageSelector"));
    languageBox->setEnterGoesToPage(false);
    for (int i = 1; i <= 8; ++i)
        languageBox->addItem(QStringLiteral("Language%1").arg(i));
    languageBox->setCurrentIndex(0);
    // As wide as its own place and three more buttons, and never narrower
    // than its longest item.
    QWidget* openButton = mainToolBar->widgetForAction(theApp()->commandAction(cmd::FileOpen));
    const int buttonWidth = openButton ? openButton->sizeHint().width() : 28;
    languageBox->setFixedWidth(std::max(buttonWidth * 4, languageBox->sizeHint().width()));
    connect(languageBox, &QComboBox::activated, this, &CMainFrame::OnLanguageSelected);
    registerControl(cmd::LanguageSelector, languageBox);
}

void CMainFrame::registerHandlers()
{
    onCommand(cmd::FirstPage, [this] { navigate(cmd::FirstPage); });
    onCommand(cmd::PreviousPage, [this] { navigate(cmd::PreviousPage); });
    onCommand(cmd::NextPage, [this] { navigate(cmd::NextPage); });
    onCommand(cmd::LastPage, [this] { navigate(cmd::LastPage); });
    onCommand(cmd::ShowReport, [this] { showView(ViewKind::Report); });
    onCommand(cmd::DrawCurves, [this] { showView(ViewKind::Curves); });
    onCommand(cmd::AlarmAnalysis, [this] { showView(ViewKind::AlarmAnalysis); });
    // The active document's curve settings, from the grid as from the curves.
    onCommand(cmd::CurveSettings, [this] {
        if (CVantrelDoc* doc = activeVantrelDoc())
            CCurveSetDlg::OnCurveSettings(*doc, this);
    });
    onCommand(cmd::AppExit, [this] { close(); });
    onCommand(cmd::GotoPage, [this] { OnGotoPage(); });
    onCommand(cmd::FirstRecord, [this] { showEdgeRecord(false); });
    onCommand(cmd::LastRecord, [this] { showEdgeRecord(true); });
    for (int id : {cmd::GotoPage, cmd::FirstRecord, cmd::LastRecord})
        onUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(activeVantrelDoc() != nullptr); });
    for (int id : {cmd::FirstPage, cmd::PreviousPage, cmd::PageSelector, cmd::NextPage,
                   cmd::LastPage, cmd::ShowReport, cmd::DrawCurves, cmd::CurveSettings, cmd::AlarmAnalysis}) {
        onUpdateCommand(id, [this](CCmdUI& ui) {
            if (!GetActiveView())
                ui.Enable(false);
        });
    }
    timeFollower = new CTimeFollower(this);
    timeFollower->setEnabled(settings::followTime());
    onCommand(cmd::FollowTime, [this] {
        timeFollower->setEnabled(!timeFollower->enabled());
        settings::writeFollowTime(timeFollower->enabled());
        scheduleCommandUpdate();
    });
    onUpdateCommand(cmd::FollowTime, [this](CCmdUI& ui) { ui.SetCheck(timeFollower->enabled()); });
    onCommand(cmd::ViewToolbar, [this] { mainToolBar->setVisible(!mainToolBar->isVisible()); });
    onUpdateCommand(cmd::ViewToolbar, [this](CCmdUI& ui) {
        ui.SetCheck(mainToolBar && mainToolBar->isVisible());
    });
    onCommand(cmd::ViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    onUpdateCommand(cmd::ViewStatusBar, [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isVisible()); });
}

void CMainFrame::applyControlState(int id, QWidget* control, const CCmdUI& state)
{
    CMDIFrameWnd::applyControlState(id, control, state);
    // With no document the selector keeps the items of the document shown
    // last but shows no page number.
    if (id == cmd::PageSelector && !state.enabled && pageBox)
        pageBox->setEditText(QString());
    // The alarm-text language means something only for an alarm file with
    // texts; anywhere else the selector shows none, rather than a
    // "Language1" that does nothing.
    if (id == cmd::LanguageSelector && languageBox) {
        if (!state.enabled)
            languageBox->setCurrentIndex(-1);
        else if (CVantrelApp* app = theApp(); app && languageBox->currentIndex() < 0)
            languageBox->setCurrentIndex(app->alarmTextLanguage);
    }
}

CVantrelDoc* CMainFrame::activeVantrelDoc() const
{
    return qobject_cast<CVantrelDoc*>(GetActiveDocument());
}

void CMainFrame::showInfo(int key)
{
    uilib::showMessage(this, langText(langkeys::InfoDlg, key));
}

QString CMainFrame::pageItemFormat() const
{
    return langText(langkeys::OtherMsg, langkeys::PageItemFormat);
}

void CMainFrame::fillPageSelector(int pages)
{
    pageModel->setPages(pages, pageItemFormat());
    pageBox->setCurrentIndex(0);
}

void CMainFrame::showTitle()
{
    CDocument* doc = GetActiveDocument();
    // "*": the file in front holds changes not yet kept or undone.
    setWindowTitle(doc ? QStringLiteral("Vantrel - %1%2").arg(doc->GetTitle(), doc->IsModified() ? QStringLiteral("*") : QString())
                       : QStringLiteral("Vantrel"));
}

void CMainFrame::followActiveDocument()
{
    CVantrelDoc* doc = activeVantrelDoc();
    if (timeFollower)
        timeFollower->watch(doc);
    if (statusPanes)
        statusPanes->follow(doc, qobject_cast<CVantrelView*>(GetActiveView()));
    if (doc == followedDoc)
        return;
    disconnect(pageConnection);
    disconnect(titleConnection);
    followedDoc = doc;
    if (!doc)
        return; // the selectors keep the items of the document shown last
    pageConnection = connect(doc, &CVantrelDoc::pageChanged, this, &CMainFrame::showPage);
    titleConnection = connect(doc, &CDocument::titleChanged, this, &CMainFrame::showTitle);
    showPage(doc->currentPage, doc->pageCount);
    nameAlarmLanguages(doc->store().alarmLanguageNames);
}

void CMainFrame::nameAlarmLanguages(const QStringList& names)
{
    // The file names its languages where its alarm-text table's columns
    // say more than "Language1" …; a file without alarm texts changes
    // nothing.
    if (names.isEmpty())
        return;
    for (int i = 0; i < languageBox->count(); ++i) {
        const QString name = names.value(i).trimmed();
        languageBox->setItemText(i, name.isEmpty() ? QStringLiteral("Language%1").arg(i + 1) : name);
    }
    // The list shows whole names even where the box is narrower.
    if (QAbstractItemView* list = languageBox->view())
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 8);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    if (CVantrelApp* app = theApp())
        app->openFiles(files);
}

QStringList CMainFrame::localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void CMainFrame::showPage(int page, int pages)
{
    if (pageModel->pages() != pages) {
        pageModel->setPages(pages, pageItemFormat());
        selectorPageCount = pages;
    }
    pageBox->setCurrentIndex(page - 1);
}

void CMainFrame::OnPageSelectorFocus()
{
    CVantrelDoc* doc = activeVantrelDoc();
    if (!doc)
        return;
    pageModel->setPages(doc->pageCount, pageItemFormat());
    selectorPageCount = doc->pageCount;
    pageBox->setCurrentIndex(doc->currentPage - 1);
}

void CMainFrame::OnPageSelected(int index)
{
    CVantrelDoc* doc = activeVantrelDoc();
    if (!doc)
        return;
    selectedPage = index + 1;
    openSelectedPage(*doc, selectedPage);
    returnFocusToView();
}

void CMainFrame::returnFocusToView()
{
    // Chosen in the selector, the page is what the user works on next:
    // the grid's keys (and Ctrl+Home/End, which the selector's own line
    // edit would take) go to the grid again.
    if (CView* view = GetActiveView())
        view->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::showEdgeRecord(bool last)
{
    CVantrelDoc* doc = activeVantrelDoc();
    if (!doc)
        return;
    if (doc->showEdgeRecord(last) != CVantrelDoc::PageOpened) {
        showInfo(langkeys::InfoDlgKey::PageLoadFailed);
        pageBox->setCurrentIndex(doc->currentPage - 1);
    }
}

int CMainFrame::openSelectedPage(CVantrelDoc& doc, int page)
{
    if (doc.openPage(page) == 0)
        return 0;
    showInfo(langkeys::InfoDlgKey::PageLoadFailed);
    // The rows shown are still those of the page the document kept.
    pageBox->setCurrentIndex(doc.currentPage - 1);
    return -2;
}

void CMainFrame::OnLanguageSelected(int index)
{
    if (!activeVantrelDoc())
        return;
    // The choice holds for the run: every open file and every file opened
    // later shows this language.
    if (CVantrelApp* app = theApp())
        app->setAlarmTextLanguage(index);
}

void CMainFrame::OnGotoPage()
{
    pageBox->setFocus(Qt::ShortcutFocusReason);
    if (QLineEdit* edit = pageBox->lineEdit())
        edit->selectAll();
}

void CMainFrame::navigate(int command)
{
    CVantrelDoc* doc = activeVantrelDoc();
    if (!doc)
        return;
    const int c = doc->currentPage;
    const int n = doc->pageCount;
    bool refused = false;
    int refusalItem = c - 1;
    int refusalKey = langkeys::InfoDlgKey::NoMoreData;
    int target = 1;
    switch (command) {
    case cmd::FirstPage:
        refused = c == 1;
        refusalItem = 0;
        target = 1;
        break;
    case cmd::PreviousPage:
        refused = c == 1;
        target = c - 1;
        break;
    case cmd::NextPage:
        refused = c == n;
        refusalKey = langkeys::InfoDlgKey::AlreadyLastPage;
        target = c + 1;
        break;
    case cmd::LastPage:
        refused = c == n;
        refusalKey = langkeys::InfoDlgKey::AlreadyLastPage;
        target = n;
        break;
    default:
        return;
    }
    if (refused) {
        pageBox->setCurrentIndex(refusalItem);
        pageBox->setFocus();
        showInfo(refusalKey);
        return;
    }
    pageBox->setCurrentIndex(target - 1);
    openSelectedPage(*doc, target);
}

int CMainFrame::setCurPage(int page)
{
    if (page <= 0) {
        VLOG_ERROR(unit, "Current page error .");
        return -1;
    }
    CVantrelDoc* doc = activeVantrelDoc();
    if (!doc)
        return 0;
    if (page > doc->pageCount) {
        showInfo(langkeys::InfoDlgKey::NoSuchPage);
        // Back to the page whose rows are shown, not to the item before
        // whatever was selected when the number was typed.
        pageBox->setCurrentIndex(doc->currentPage - 1);
        return 0;
    }
    pageBox->setCurrentIndex(page - 1);
    openSelectedPage(*doc, page);
    returnFocusToView();
    return 0;
}

void CMainFrame::showView(ViewKind kind)
{
    CVantrelDoc* doc = activeVantrelDoc();
    CVantrelApp* app = theApp();
    if (!doc || !app)
        return;
    if (kind == ViewKind::Curves && doc->fileKind != SampleData) {
        uilib::showMessage(this, langText(langkeys::LineChart, langkeys::LineChartKey::SampleDataOnly));
        return;
    }
    if (kind == ViewKind::AlarmAnalysis && doc->fileKind == SampleData) {
        uilib::showMessage(this, langText(langkeys::AlarmAnalysis, langkeys::AlarmAnalysisKey::NotAnalysable));
        return;
    }
    const auto isWanted = [kind](CView* view) {
        switch (kind) {
        case ViewKind::Report: return qobject_cast<CVantrelView*>(view) != nullptr;
        case ViewKind::Curves: return qobject_cast<CChartLineView*>(view) != nullptr;
        case ViewKind::AlarmAnalysis: return qobject_cast<CAlarmAnalysisView*>(view) != nullptr;
        }
        return false;
    };
    for (CView* view : doc->views()) {
        if (isWanted(view)) {
            if (CMDIChildWnd* frame = view->GetParentFrame())
                frame->ActivateFrame(-1);
            return;
        }
        view->update();
    }
    CDocTemplate* docTemplate = kind == ViewKind::Curves          ? app->pDocLineTemplate
                                : kind == ViewKind::AlarmAnalysis ? app->pDocAlarmTemplate
                                                                  : app->pDocLogTemplate;
    if (!docTemplate)
        return;
    if (kind == ViewKind::Curves)
        doc->takeThemeColours();
    if (CMDIChildWnd* frame = docTemplate->CreateNewFrame(doc, nullptr))
        docTemplate->InitialUpdateFrame(frame, doc, true);
}

QString CMainFrame::GetMessageString(int command) const
{
    return langText(langkeys::StatusBar, commandtexts::keyOf(command));
}

QString CMainFrame::toolTipText(int command) const
{
    CVantrelApp* app = theApp();
    if (!app)
        return QString();
    const int key = commandtexts::keyOf(command);
    const QString text = key ? app->getLangText(module(langkeys::ToolBar), key) : QString();
    return CMainToolBar::toolTipFor(command, CMainToolBar::libraryToolTip(app->commandAction(command)),
                                    text);
}

bool CMainFrame::event(QEvent* event)
{
    // Leaving a menu item or button clears the prompt; the idle prompt
    // takes its place instead of an empty status bar.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        statusBar()->showMessage(tip.isEmpty() ? idlePrompt : tip);
        return true;
    }
    return CMDIFrameWnd::event(event);
}
