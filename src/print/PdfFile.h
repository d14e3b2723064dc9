#pragma once
#include <QPageLayout>
#include <QString>

#include <functional>

class QPdfWriter;

namespace pdffile {

// Writes a PDF file at `path` of pages laid out as `layout` says, at 600
// dots to the inch, titled `title`; `draw` paints the pages on the writer
// and says whether it succeeded. The file is written under a temporary
// name beside `path` and renamed into place only when complete, so a
// failed write leaves an old file as it was and no half file behind.
// False with *error saying why when the file could not be written.
bool write(const QString& path, const QString& title, const QPageLayout& layout,
           const std::function<bool(QPdfWriter&)>& draw, QString* error = nullptr);

} // namespace pdffile
