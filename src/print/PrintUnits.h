#pragma once
#include <QFont>
#include <QSize>

class QPaintDevice;
class QPainter;

// The report is laid out in device units of a 600-dpi printer, whatever
// it prints on: a printer of another resolution, the print preview or a
// PDF file. These helpers measure a device in those units and scale a
// painter to them, so the layout values mean the same length everywhere
// (6600 units are 11 inches).
namespace printunits {

inline constexpr int PerInch = 600;

// The printable area of `device` in units (HORZRES and VERTRES).
QSize pageSize(const QPaintDevice& device);
// Scales `painter` so that one unit is 1/600 inch on its device.
void scaleToUnits(QPainter& painter);

// SimSun at 12 points in units, as the report asks for; where the system
// has no SimSun, a CJK serif font it has (Noto Serif CJK SC), so Chinese
// column names print instead of empty boxes.
QFont reportFont();

} // namespace printunits
