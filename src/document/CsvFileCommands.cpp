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
#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace csvfilecommands {
namespace {

constexpr char unit[] = "EditWnd/VantrelView";
const QString csvFilter = QStringLiteral("CSV (*.csv)");

// A menu item's text as a window title: no accelerator mark ("(&A)" or
// "&"), no shortcut hint, no trailing dots.
QString menuTitle(int key)
{
    QString title = langText(langkeys::MenuBar, key).section(u'\t', 0, 0);
    static const QRegularExpression mark(QStringLiteral("\\(&.\\)"));
    title.remove(mark);
    title.remove(u'&');
    while (title.endsWith(u'.'))
        title.chop(1);
    return title.trimmed();
}

QWidget* mainWindow()
{
    CWinApp* app = CWinApp::instance();
    return app ? app->mainFrame() : nullptr;
}

// The message of the result, with what went wrong in plain words under it
// when the core says more than the language text (the record that was too
// long, the reason the file could not be written).
void showResult(const CsvResult& result)
{
    if (result.cancelled || result.module.isEmpty())
        return;
    QString message = langText(result.module, result.key);
    if (!result.ok && !result.detail.isEmpty()) {
        VLOG_ERROR(unit, result.detail);
        message += QStringLiteral("\n\n") + result.detail;
    }
    uilib::showMessage(mainWindow(), message);
}

} // namespace

void OnSaveAsCsv(CVantrelDoc& doc, bool allPages)
{
    if (!doc.hasExportableData())
        return;
    QString path = uilib::getSaveFileName(mainWindow(), langText(langkeys::ExportDlg, langkeys::ExportDlgKey::SaveTitle),
                                          QString(), csvFilter);
    if (path.isEmpty())
        return;
    // The default extension: a name typed without one gets ".csv".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");

    // The texts the grid shows in the alarm-text column, so the file says
    // what the user sees.
    static const CsvExport::AlarmTextMap noTexts;
    const auto texts = doc.store().alarmTexts.find(doc.alarmTextLanguage);
    const CsvExport::AlarmTextMap& alarmTexts = texts != doc.store().alarmTexts.end() ? texts->second : noTexts;

    if (!allPages) {
        showResult(CsvExport::exportPage(path, doc.exportView(alarmTexts)));
        return;
    }
    ProgressRunner progress(mainWindow(), menuTitle(langkeys::MenuBarKey::SaveAllCsv),
                            langText(langkeys::QueryDlg, langkeys::QueryDlgKey::Cancel));
    const qint64 records = std::max(doc.recordCount, 0);
    const qint64 perPage = std::max(doc.rowsPerPage, 1);
    const CsvResult result = doc.exportAllCsv(
        path, alarmTexts, [&](qint64 pagesDone, qint64 pages) {
            // Counted in records: pages mean little to someone waiting.
            const qint64 total = records > 0 ? records : pages;
            const qint64 done = records > 0 ? std::min(pagesDone * perPage, records) : pagesDone;
            return progress.report(done, total);
        });
    showResult(result);
}

void OnImportCsv(CVantrelDoc&)
{
    const QString path =
        uilib::getOpenFileName(mainWindow(), langText(langkeys::ExportDlg, langkeys::ExportDlgKey::ImportTitle),
                               QString(), csvFilter);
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
