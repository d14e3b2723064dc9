/*
 * Writes a PDF through a QSaveFile, so the target is replaced only by a finished file. The writer
 * is built on the open save file, set to 600 units per inch and the given layout, and passed to
 * the caller's draw function. It is then destroyed before the file is committed or cancelled.
 */
#include "print/PdfFile.h"

#include "print/PrintUnits.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace pdffile {

bool write(const QString& path, const QString& title, const QPageLayout& layout,
           const std::function<bool(QPdfWriter&)>& draw, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool drawn = false;
    {
        // The writer finishes the file when it goes, before the commit.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Vantrel"));
        writer.setTitle(title);
        writer.setResolution(printunits::PerInch);
        writer.setPageLayout(layout);
        drawn = draw(writer);
    }
    // A draw that reports failure throws the temporary file away, so any file already at path
    // stays as it was.
    if (!drawn) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("nothing was drawn");
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace pdffile
