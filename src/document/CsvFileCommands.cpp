#include "document/CsvFileCommands.h"

#include "document/CVantrelDoc.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "docview/CMDIFrameWnd.h"
#include "docview/CWinApp.h"
#include "docview/FileDialogSeam.h"
#include "docview/MessageSeam.h"
#include "docview/ProgressRunner.h"
#include "util/Log.h"
#include "util/Settings.h"
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"
#include "xlsx/XlsxExport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace csvfilecommands {
namespace {

constexpr char unit[] = "EditWnd/VantrelDoc";
const QString csvFilter = QStringLiteral("CSV (*.csv)");

// A menu item's text as a window title: no accelerator mark ("(&A)" or
// "&"), no shortcut hint, no trailing dots.
QString titleOf(const QString& menuText)
{
    QString title = menuText.section(u'\t', 0, 0);
    static const QRegularExpression mark(QStringLiteral("\\(&.\\)"));
    title.remove(mark);
    title.remove(u'&');
    while (title.endsWith(u'.'))
        title.chop(1);
    return title.trimmed();
}

QString menuTitle(int key)
{
    return titleOf(langText(langkeys::MenuBar, key));
}

QWidget* mainWindow()
{
    CWinApp* app = CWinApp::instance();
    return app ? app->mainFrame() : nullptr;
}

// The message of the result, with what went wrong in the core's plain
// (English) words behind the box's details when it says more than the
// language text (the record that was too long, the reason the file could
// not be written): the message itself stays in the user's language.
void showResult(const CsvResult& result)
{
    if (result.cancelled || result.module.isEmpty())
        return;
    const QString message = langText(result.module, result.key);
    if (!result.ok && !result.detail.isEmpty()) {
        VLOG_ERROR(unit, result.detail);
        uilib::showMessageWithDetail(mainWindow(), message, result.detail);
        return;
    }
    uilib::showMessage(mainWindow(), message);
}

// The save dialog's CSV file types, in the order of the encodings.
struct CsvType {
    CsvExport::Encoding encoding;
    int textKey;
};
constexpr CsvType csvTypes[] = {
    {CsvExport::Encoding::Utf8, langkeys::ExportDlgKey::CsvUtf8Type},
    {CsvExport::Encoding::Utf8Bom, langkeys::ExportDlgKey::CsvUtf8BomType},
    {CsvExport::Encoding::Gb18030, langkeys::ExportDlgKey::CsvGb18030Type},
};

QString csvTypeFilter(const CsvType& type)
{
    return langText(langkeys::ExportDlg, type.textKey) + QStringLiteral(" (*.csv)");
}

// The name offered for what is saved of `doc`, in the file's folder, as
// the PNG and PDF dialogs offer theirs: "Line1_page13.csv",
// "Line1_all.xlsx". A dialog that started in the working folder with no
// name sent users looking for where their file had gone.
QString suggestedPath(const CVantrelDoc& doc, bool allPages, const QString& extension)
{
    const QString name = allPages ? QStringLiteral("%1_all%2").arg(doc.fileTitle, extension)
                                  : QStringLiteral("%1_page%2%3").arg(doc.fileTitle).arg(doc.currentPage).arg(extension);
    if (doc.userFilePath.isEmpty())
        return name;
    return QFileInfo(doc.userFilePath).dir().filePath(name);
}

// The folder of the file in front, where the user was working; empty (the
// working folder) when no file is open.
QString activeFileFolder()
{
    auto* frame = qobject_cast<CMDIFrameWnd*>(mainWindow());
    const CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (!doc || doc->GetPathName().isEmpty())
        return QString();
    return QFileInfo(doc->GetPathName()).absolutePath();
}

// Asks for the file, offering `suggestion`; empty when cancelled. A name
// typed without an extension gets `extension`.
QString askSavePath(int titleKey, const QString& suggestion, const QString& filter, const QString& extension,
                    QString* selectedFilter = nullptr)
{
    QString path = uilib::getSaveFileName(mainWindow(), langText(langkeys::ExportDlg, titleKey), suggestion, filter,
                                          selectedFilter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += extension;
    return path;
}

// The texts the grid shows in the alarm-text column, so the file says what
// the user sees.
const CsvExport::AlarmTextMap& shownAlarmTexts(const CVantrelDoc& doc)
{
    static const CsvExport::AlarmTextMap noTexts;
    const auto texts = doc.store().alarmTexts.find(doc.alarmTextLanguage);
    return texts != doc.store().alarmTexts.end() ? texts->second : noTexts;
}

// Runs an export of all pages under the progress window, counted in
// records: pages mean little to someone waiting.
CsvResult withProgress(const CVantrelDoc& doc, const QString& title,
                       const std::function<CsvResult(const CsvProgress&)>& exportAll)
{
    ProgressRunner progress(mainWindow(), title, langText(langkeys::QueryDlg, langkeys::QueryDlgKey::Cancel));
    const qint64 records = std::max(doc.recordCount, 0);
    const qint64 perPage = std::max(doc.rowsPerPage, 1);
    return exportAll([&](qint64 pagesDone, qint64 pages) {
        const qint64 total = records > 0 ? records : pages;
        const qint64 done = records > 0 ? std::min(pagesDone * perPage, records) : pagesDone;
        return progress.report(done, total);
    });
}

} // namespace

void OnSaveAsCsv(CVantrelDoc& doc, bool allPages)
{
    if (!doc.hasExportableData())
        return;
    CsvExport::Encoding encoding = CsvExport::Encoding::Utf8;
    CsvExport::encodingFromName(settings::csvEncoding(), &encoding);
    QStringList filters;
    QString selected;
    for (const CsvType& type : csvTypes) {
        filters << csvTypeFilter(type);
        if (type.encoding == encoding)
            selected = filters.back();
    }
    const QString path = askSavePath(langkeys::ExportDlgKey::SaveTitle,
                                     suggestedPath(doc, allPages, QStringLiteral(".csv")),
                                     filters.join(QStringLiteral(";;")), QStringLiteral(".csv"), &selected);
    if (path.isEmpty())
        return;
    for (const CsvType& type : csvTypes) {
        if (selected == csvTypeFilter(type))
            encoding = type.encoding;
    }
    settings::writeCsvEncoding(CsvExport::encodingName(encoding));

    const CsvExport::AlarmTextMap& alarmTexts = shownAlarmTexts(doc);
    if (!allPages) {
        showResult(CsvExport::exportPage(path, doc.exportView(alarmTexts), encoding));
        return;
    }
    showResult(withProgress(doc, menuTitle(langkeys::MenuBarKey::SaveAllCsv), [&](const CsvProgress& progress) {
        return doc.exportAllCsv(path, alarmTexts, progress, encoding);
    }));
}

void OnSaveAsExcel(CVantrelDoc& doc, bool allPages)
{
    if (!doc.hasExportableData())
        return;
    const QString path = askSavePath(langkeys::ExportDlgKey::WorkbookSaveTitle,
                                     suggestedPath(doc, allPages, QStringLiteral(".xlsx")),
                                     langText(langkeys::ExportDlg, langkeys::ExportDlgKey::WorkbookType)
                                         + QStringLiteral(" (*.xlsx)"),
                                     QStringLiteral(".xlsx"));
    if (path.isEmpty())
        return;
    const CsvExport::AlarmTextMap& alarmTexts = shownAlarmTexts(doc);
    if (!allPages) {
        showResult(XlsxExport::exportPage(path, doc.store(), doc.exportView(alarmTexts)));
        return;
    }
    const QString title = titleOf(langText(langkeys::ExportDlg, langkeys::ExportDlgKey::SaveAllWorkbook));
    showResult(withProgress(doc, title, [&](const CsvProgress& progress) {
        return doc.exportAllWorkbook(path, alarmTexts, progress);
    }));
}

void OnImportCsv()
{
    const QString path =
        uilib::getOpenFileName(mainWindow(), langText(langkeys::ExportDlg, langkeys::ExportDlgKey::ImportTitle),
                               activeFileFolder(), csvFilter);
    if (path.isEmpty())
        return;
    ProgressRunner progress(mainWindow(), menuTitle(langkeys::MenuBarKey::ImportCsv),
                            langText(langkeys::QueryDlg, langkeys::QueryDlgKey::Cancel));
    const CsvResult result = CsvImport::importCsv(
        path, QString(), [&](qint64 bytes, qint64 size) { return progress.report(bytes, size, false); });
    if (!result.ok) {
        showResult(result);
        return;
    }
    if (CWinApp* app = CWinApp::instance())
        app->OpenDocumentFile(result.newPath);
}

} // namespace csvfilecommands
