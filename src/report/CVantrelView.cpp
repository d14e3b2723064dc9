#include "report/CVantrelView.h"

#include "report/CFindBar.h"
#include "report/CReportGridModel.h"
#include "report/GridText.h"
#include "document/CsvFileCommands.h"
#include "document/PrintCommands.h"
#include "document/RecordCommands.h"
#include "document/CVantrelDoc.h"
#include "docview/CommandIds.h"
#include "docview/MessageSeam.h"
#include "util/Log.h"
#include "util/NumberText.h"
#include "util/Settings.h"
#include "i18n/LangFormat.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"

#include <QClipboard>
#include <QDate>
#include <QKeyEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <regex>

namespace {

constexpr char unit[] = "EditWnd/VantrelView";
constexpr int timeColumnWidth = 160;
constexpr int otherColumnWidth = 100;

} // namespace

CVantrelView::CVantrelView(QWidget* parent) : CView(parent)
{
    setAutoFillBackground(true);
    model = new CReportGridModel(this);
    model->setEditHandler([this](int row, int column, const QString& text) {
        return OnGridEndInplaceEdit(row, column, text);
    });
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("reportGrid"));
    table->setModel(model);
    table->verticalHeader()->hide();
    // Every row has the height of the font: with fixed rows the view finds
    // the rows of any screen by arithmetic and never measures the page.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->horizontalHeader()->setHighlightSections(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    // No editing on any key: Shift+C, Shift+V and Shift+R are the close,
    // print preview and print setup accelerators, and a typed capital
    // would run them instead of starting an edit. Inside the editor the
    // line edit takes typed text and its editing keys before any
    // accelerator.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    findBar = new CFindBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table);
    layout->addWidget(findBar);
    setFocusProxy(table);
    connect(findBar, &CFindBar::findRequested, this, &CVantrelView::findNext);
    connect(findBar, &CFindBar::closed, table, [this] { table->setFocus(); });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CVantrelView::recordSelectionChanged);
    // The row the user is on is the record chosen, for the files that
    // follow this one's time.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (CVantrelDoc* doc = current.isValid() ? getDocument() : nullptr)
                    doc->noteChosenRecord(current.row());
            });
    connect(table, &QAbstractItemView::doubleClicked, this, [this] {
        if (model->readOnly())
            explainReadOnly();
    });
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &CVantrelView::showContextMenu);
    // Delete deletes the selected records, as the toolbar's button does.
    table->installEventFilter(this);

    // Handled only while the report is the active view, so with the curves
    // in front these commands are disabled.
    const auto withDocument = [this](const std::function<void(CVantrelDoc&)>& command) {
        return [this, command] {
            if (CVantrelDoc* doc = getDocument())
                command(*doc);
            else
                VLOG_ERROR(unit, "document is NULL");
        };
    };
    onCommand(cmd::AddRecord, withDocument([this](CVantrelDoc& doc) { recordcommands::OnAddRecord(doc, *table); }));
    onCommand(cmd::DeleteRecord,
              withDocument([this](CVantrelDoc& doc) { recordcommands::OnDeleteRecord(doc, *table); }));
    onCommand(cmd::Query, withDocument([this](CVantrelDoc& doc) { recordcommands::OnQueryData(doc, window()); }));
    onCommand(cmd::ExportPageCsv, withDocument([](CVantrelDoc& doc) { csvfilecommands::OnSaveAsCsv(doc, false); }));
    onCommand(cmd::ExportAllCsv, withDocument([](CVantrelDoc& doc) { csvfilecommands::OnSaveAsCsv(doc, true); }));
    onCommand(cmd::FilePrint, [this] { printcommands::OnFilePrint(*this, false); });
    onCommand(cmd::FilePrintDirect, [this] { printcommands::OnFilePrint(*this, true); });
    onCommand(cmd::FilePrintPreview, [this] { printcommands::OnFilePrintPreview(*this); });
    onCommand(cmd::ExportPdf, [this] { printcommands::OnExportPdf(*this); });
    onCommand(cmd::ExportPageXlsx, withDocument([](CVantrelDoc& doc) { csvfilecommands::OnSaveAsExcel(doc, false); }));
    onCommand(cmd::ExportAllXlsx, withDocument([](CVantrelDoc& doc) { csvfilecommands::OnSaveAsExcel(doc, true); }));
    // Ctrl+C in the grid; a cell editor, the find bar and the page
    // selector keep their own Ctrl+C, as their line edits take the key
    // before any shortcut.
    // Enabled while the report is in front, whatever is selected: command
    // states are brought up to date after commands and page changes, not
    // after every click, and a disabled copy would leave the key to the
    // grid, which copies the current cell alone.
    onCommand(cmd::EditCopy, [this] { copySelection(); });
    onCommand(cmd::EditFind, [this] { findBar->open(); });
}

bool CVantrelView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A cell editor has the focus while it is open, so its Delete
        // never comes here.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            if (CVantrelDoc* doc = getDocument())
                recordcommands::OnDeleteRecord(*doc, *table);
            return true;
        }
    }
    return CView::eventFilter(watched, event);
}

void CVantrelView::explainReadOnly()
{
    // Said once per run: a user who double-clicks to look closer does not
    // want the same box every time. Alarm texts stay read-only whatever
    // the setting says, so the setting is no answer there.
    static bool explained = false;
    if (explained || model->showsAlarmTexts() || settings::cellsEditable())
        return;
    explained = true;
    showInfo(langkeys::InfoDlgKey::EditingOff);
}

void CVantrelView::showContextMenu(const QPoint& position)
{
    // A right click outside the selection chooses the cell clicked, as a
    // left click would, so the menu acts on what the user pointed at.
    const QModelIndex clicked = table->indexAt(position);
    if (clicked.isValid() && !table->selectionModel()->isSelected(clicked))
        table->setCurrentIndex(clicked);
    QMenu* menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(table->viewport()->mapToGlobal(position));
}

QMenu* CVantrelView::makeContextMenu()
{
    auto* menu = new QMenu(this);
    CWinApp* app = CWinApp::instance();
    CMDIFrameWnd* frame = app ? app->mainFrame() : nullptr;
    // The commands go the way their menu items and keys go, so each acts
    // and is enabled as it is there (Go to Time for sample files only).
    const auto item = [&](int id, const char16_t* module, int key) {
        QAction* action = menu->addAction(langText(module, key));
        action->setData(id);
        action->setEnabled(frame && frame->queryCommandState(id).enabled);
        if (frame)
            connect(action, &QAction::triggered, frame, [frame, id] { frame->routeCommand(id); });
    };
    item(cmd::EditCopy, langkeys::OtherMsg, langkeys::OtherMsgKey::ContextCopy);
    menu->addSeparator();
    item(cmd::AddRecord, langkeys::OtherMsg, langkeys::OtherMsgKey::ContextAdd);
    item(cmd::DeleteRecord, langkeys::OtherMsg, langkeys::OtherMsgKey::ContextDelete);
    menu->addSeparator();
    item(cmd::GoToTime, langkeys::GoToTimeDlg, langkeys::GoToTimeDlgKey::MenuItem);
    item(cmd::EditFind, langkeys::OtherMsg, langkeys::OtherMsgKey::ContextFind);
    return menu;
}

void CVantrelView::copySelection()
{
    const QString text = gridtext::selectionAsTsv(*model, *table->selectionModel());
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

bool CVantrelView::findNext(const QString& text, bool forward)
{
    const QModelIndex found = gridtext::findCell(*model, table->currentIndex(), text, forward);
    findBar->showFound(found.isValid() || text.isEmpty());
    if (!found.isValid())
        return false;
    // A match off screen comes to the middle, with the rows around it
    // (asked before the current cell moves, which scrolls it to an edge).
    const bool inSight = table->viewport()->rect().contains(table->visualRect(found));
    table->setCurrentIndex(found);
    if (!inSight)
        table->scrollTo(found, QAbstractItemView::PositionAtCenter);
    return true;
}

CVantrelView::~CVantrelView() = default;

CVantrelDoc* CVantrelView::getDocument() const
{
    CDocument* doc = GetDocument();
    if (!doc)
        return nullptr;
    auto* vantrelDoc = qobject_cast<CVantrelDoc*>(doc);
    if (!vantrelDoc)
        VLOG_ERROR(unit, "CVantrelView can't get document .");
    return vantrelDoc;
}

void CVantrelView::OnUpdate(CView*, long hint, QObject* hintObject)
{
    CVantrelDoc* doc = getDocument();
    if (!doc)
        return;
    const auto* change = dynamic_cast<const CPageChange*>(hintObject);
    switch (UpdateHint(hint)) {
    case UpdateHint::RecordsAdded:
        if (change)
            model->recordsInserted(change->first, change->count);
        return;
    case UpdateHint::RecordsDeleted:
        if (change)
            model->recordsRemoved(change->first, change->count);
        return;
    case UpdateHint::CellChanged:
        if (change)
            model->cellsChanged(change->first, change->count, change->column);
        return;
    case UpdateHint::AlarmTextLanguageChanged:
        takeAlarmTexts(*doc);
        // Alarm texts of another language may be longer.
        if (model->showsAlarmTexts())
            widenColumnsToRows();
        return;
    case UpdateHint::CurveSettingsChanged:
    case UpdateHint::OverviewChanged:
        return;
    case UpdateHint::EditingChanged:
        model->setReadOnly(!settings::cellsEditable() || model->showsAlarmTexts());
        return;
    case UpdateHint::ShowRecord:
        // A moment chosen in the overview or gone to by its time.
        if (change && change->first >= 0 && change->first < model->rowCount()) {
            const QModelIndex index = model->index(change->first, 0);
            table->scrollTo(index, QAbstractItemView::PositionAtCenter);
            table->setCurrentIndex(index);
            table->selectRow(change->first);
        }
        return;
    case UpdateHint::Everything:
    case UpdateHint::PageLoaded:
        refreshFromDocument();
        return;
    }
}

bool CVantrelView::OnPreparePrinting(CPrintInfo* info)
{
    return reportPrinting.prepare(*this, getDocument(), info);
}

void CVantrelView::OnBeginPrinting(QPainter* painter, CPrintInfo* info)
{
    reportPrinting.begin(*this, getDocument(), painter, info);
}

void CVantrelView::OnPrint(QPainter* painter, CPrintInfo* info)
{
    reportPrinting.print(painter, info);
}

void CVantrelView::takeAlarmTexts(CVantrelDoc& doc)
{
    alarmTextLanguage = doc.alarmTextLanguage;
    const auto texts = doc.store().alarmTexts.find(alarmTextLanguage);
    const bool shown = texts != doc.store().alarmTexts.end() && !texts->second.empty();
    model->setAlarmTexts(shown ? &texts->second : nullptr);
}

int CVantrelView::refreshFromDocument()
{
    CVantrelDoc* doc = getDocument();
    if (!doc)
        return 0;
    takeAlarmTexts(*doc);
    shownPageNumber = doc->currentPage;
    // A table of fewer than three columns shows no rows.
    if (doc->displayColumnCount < 3 || doc->page().columns.isEmpty()) {
        if (model->rowCount() > 0 || !model->columns().isEmpty())
            model->setPage(nullptr);
        columnsBuilt = false;
        return 0;
    }
    // Columns are built once per view (a view shows one file all its life);
    // a view opened later (the report shown again after its window was
    // closed) builds its own.
    const bool newColumns = !columnsBuilt || model->columns() != doc->page().columns;
    gridDataFilling(newColumns ? 1 : 0);
    return 0;
}

int CVantrelView::gridDataFilling(int rebuild)
{
    CVantrelDoc* doc = getDocument();
    if (!doc)
        return NoRows;
    if (rebuild == 1) {
        model->setPage(&doc->page());
        if (setupGridColumns() != ColumnsBuilt) {
            VLOG_ERROR(unit, "Add column failed .");
            return ColumnsNotBuilt;
        }
        widenColumnsToRows();
    } else {
        model->pageReloaded();
    }
    // The rows now hold other records: a selection kept by position would
    // stand on records the user never picked, and Delete would take them.
    table->selectionModel()->clear();
    table->scrollToTop();
    return doc->page().records.empty() ? NoRows : Filled;
}

void CVantrelView::widenColumnsToRows()
{
    // Columns outside the time columns may hold times too (an alarm's
    // confirmation time) or long alarm texts; the first rows of the first
    // page stand for the rest, so the cost does not grow with the page.
    constexpr int sampledRows = 50;
    constexpr int widest = 420;
    const QFontMetrics metrics = table->fontMetrics();
    const int padding = 2 * metrics.averageCharWidth() + 8;
    const int rows = std::min(sampledRows, model->rowCount());
    for (int c = 0; c < model->columnCount(); ++c) {
        int needed = 0;
        for (int r = 0; r < rows; ++r)
            needed = std::max(needed, metrics.horizontalAdvance(
                                          model->data(model->index(r, c), Qt::DisplayRole).toString()));
        needed = std::min(widest, needed + padding);
        if (needed > table->columnWidth(c))
            table->setColumnWidth(c, needed);
    }
}

int CVantrelView::setupGridColumns()
{
    if (!table)
        return NoGrid;
    if (model->columns().isEmpty())
        return NoColumnNames;
    // Alarm texts are shown in place of the keys the file holds, so an
    // edit of that column would write a text where a key belongs.
    model->setReadOnly(!settings::cellsEditable() || model->showsAlarmTexts());

    // Times in full: the given widths are the least a column gets, and a
    // wider font widens it rather than cutting "…:59.123" short.
    const QFontMetrics metrics = table->fontMetrics();
    const int padding = 2 * metrics.averageCharWidth() + 8;
    const int timeWidth =
        std::max(timeColumnWidth, metrics.horizontalAdvance(QStringLiteral("2026-12-31 23:59:59.999")) + padding);
    const QFontMetrics headerMetrics = table->horizontalHeader()->fontMetrics();
    const QStringList& names = model->columns();
    for (int i = 0; i < names.size(); ++i) {
        const int base = isTimeColumn(i) ? timeWidth : otherColumnWidth;
        table->setColumnWidth(i, std::max(base, headerMetrics.horizontalAdvance(names[i]) + padding));
    }
    columnsBuilt = true;
    return ColumnsBuilt;
}

bool CVantrelView::isTimeColumn(int column) const
{
    // The store knows where a file keeps its times: CollectTime need not
    // be the column after the key.
    CVantrelDoc* doc = getDocument();
    return doc && doc->store().isShownTimeColumn(column);
}

bool CVantrelView::OnGridEndInplaceEdit(int row, int column, const QString& text)
{
    if (column == 0 || row < 0 || row >= model->rowCount())
        return false;
    CVantrelDoc* doc = getDocument();
    if (!doc || size_t(row) >= doc->page().records.size())
        return false;
    const PageRecord& record = doc->page().records[size_t(row)];
    if (column > record.cells.size())
        return false;
    if (text == record.cells[column - 1])
        return false;

    const bool acceptable = !text.isEmpty() && (isTimeColumn(column) ? isDateTimeText(text) : isNumberText(text));
    if (!acceptable) {
        showInfo(langkeys::InfoDlgKey::InvalidValue);
        // The model never took the text, so the cell shows the old one.
        return false;
    }
    // The document writes through the store, which puts the text into its
    // page, and tells every view of the file about the cell. On failure
    // nothing was written and the cell goes on showing what the file
    // holds; a record changed or deleted by someone else has been read
    // again, and the message says so.
    const qint64 key = record.key;
    switch (doc->updateCell(row, column, text)) {
    case CVantrelDoc::Edited:
        return true;
    case CVantrelDoc::RecordChanged:
        showMessage(formatLangText(langText(langkeys::InfoDlg, langkeys::InfoDlgKey::RecordChanged), {key}));
        return false;
    case CVantrelDoc::RecordGone:
        showMessage(formatLangText(langText(langkeys::InfoDlg, langkeys::InfoDlgKey::RecordGone), {key}));
        return false;
    default:
        showInfo(langkeys::InfoDlgKey::EditFailed);
        return false;
    }
}

bool CVantrelView::isDateTimeText(const QString& text)
{
    static const std::regex seconds(
        R"([1-9]\d{3}-(0[1-9]|1[0-2])-(0[1-9]|[1-2][0-9]|3[0-1])\s+(20|21|22|23|[0-1]\d):[0-5]\d:[0-5]\d)");
    static const std::regex milliseconds(
        R"([1-9]\d{3}-(0[1-9]|1[0-2])-(0[1-9]|[1-2][0-9]|3[0-1])\s+(20|21|22|23|[0-1]\d):[0-5]\d:[0-5]\d.\d{1,3})");
    const std::string narrow = text.toStdString();
    if (!std::regex_match(narrow, seconds) && !std::regex_match(narrow, milliseconds))
        return false;
    // The pattern takes any day 01-31 in any month: 2026-02-30 would be
    // stored as text in one file and turn into 2026-03-02 in a file of
    // milliseconds, while the cell went on showing 02-30. A time must name
    // a day of the calendar.
    return QDate(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt()).isValid();
}

bool CVantrelView::isNumberText(const QString& text)
{
    return ::isNumberText(text);
}

void CVantrelView::showInfo(int key)
{
    showMessage(langText(langkeys::InfoDlg, key));
}

void CVantrelView::showMessage(const QString& text)
{
    uilib::showMessage(window(), text);
}
