#include "print/PrintUnits.h"

#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

namespace printunits {

QSize pageSize(const QPaintDevice& device)
{
    const double dpiX = device.logicalDpiX() > 0 ? device.logicalDpiX() : PerInch;
    const double dpiY = device.logicalDpiY() > 0 ? device.logicalDpiY() : PerInch;
    return QSize(int(device.width() * PerInch / dpiX), int(device.height() * PerInch / dpiY));
}

void scaleToUnits(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device || device->logicalDpiX() <= 0 || device->logicalDpiY() <= 0)
        return;
    painter.scale(device->logicalDpiX() / double(PerInch), device->logicalDpiY() / double(PerInch));
}

QFont reportFont()
{
    QFont font;
    // Qt takes the first family of the list that the system has. Asking for
    // "SimSun" alone would not do: fontconfig answers it with a Latin font
    // that has no Chinese glyphs.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setStyleHint(QFont::Serif);
    // Table text needs no shaping, and shaping costs the PDF its text:
    // the CJK fonts' Latin rules put digits after letters ("Value1", "Page
    // 1") on glyphs of their own that Qt's PDF writer cannot map back to
    // characters, so a reader searching or copying the report lost them.
    font.setStyleStrategy(QFont::PreferNoShaping);
    // 12 points are 100 units at 600 units to the inch. A pixel size, not a
    // point size: points would be counted at the device's resolution and
    // then scaled by the painter a second time.
    font.setPixelSize(12 * PerInch / 72);
    return font;
}

} // namespace printunits
