/*
 * Builds the toolbar and application icons. Each custom icon is a paint function in a 20-unit
 * square, rendered by drawn at five pixel sizes into one QIcon. Standard commands first ask the
 * desktop theme through themed and fall back to a lettered badge. prepareIconTheme widens the
 * theme search paths and picks Adwaita when no usable theme is named. It has to run before icon()
 * for the theme lookups to find anything. icon() maps each command id to one of these drawings or
 * theme icons.
 */
#include "app/ToolbarIcons.h"

#include "docview/CommandIds.h"

#include <QPainter>
#include <functional>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace toolbaricons {
namespace {

const QColor ink(0x2e, 0x34, 0x36);
const QColor paper(0xfa, 0xfa, 0xfa);
const QColor blue(0x35, 0x84, 0xe4);
const QColor red(0xe0, 0x1b, 0x24);
const QColor green(0x2e, 0xc2, 0x7e);
const QColor grey(0x9a, 0x99, 0x96);

// Drawn at 4x of a 20-unit box, so the icon stays sharp on scaled screens.
QIcon drawn(const std::function<void(QPainter&)>& paint)
{
    QIcon result;
    // Each size is a separate pixmap, so QIcon chooses the closest one instead of scaling a single
    // image; 80 is four times the 20-unit box.
    for (int size : {20, 24, 40, 48, 80}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter scale makes the 20-unit coordinates of every paint function fill the pixmap;
        // at 48 pixels one unit is 2.4 pixels.
        painter.scale(size / 20.0, size / 20.0);
        paint(painter);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

void sheet(QPainter& p, const QRectF& r)
{
    // The same outlined, paper-filled, rounded card is used under the grid, the rows-per-page page
    // and the merge sheets.
    p.setPen(QPen(ink, 0.9));
    p.setBrush(paper);
    p.drawRoundedRect(r, 1.2, 1.2);
}

void grid(QPainter& p)
{
    // A 15 by 13 card. A blue header band sits at the top, then two grey rows and two columns are
    // ruled below it.
    const QRectF r(2.5, 3.5, 15, 13);
    sheet(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRect(QRectF(3, 4, 14, 3));
    p.setPen(QPen(grey, 0.7));
    for (double y : {10.0, 13.0})
        p.drawLine(QPointF(3, y), QPointF(17, y));
    for (double x : {7.5, 12.5})
        p.drawLine(QPointF(x, 7), QPointF(x, 16));
}

void curves(QPainter& p, const QRectF& area)
{
    p.setPen(QPen(ink, 1.0));
    p.drawLine(area.bottomLeft(), area.topLeft());
    p.drawLine(area.bottomLeft(), area.bottomRight());
    const double w = area.width();
    const double h = area.height();
    // Maps fractions of the area to points with y counting upward from the bottom edge: (0, 0) is
    // the bottom-left corner and (1, 1) the top-right.
    auto at = [&](double x, double y) { return QPointF(area.left() + x * w, area.bottom() - y * h); };
    QPainterPath first(at(0.05, 0.2));
    first.cubicTo(at(0.3, 0.9), at(0.5, 0.1), at(0.95, 0.75));
    QPainterPath second(at(0.05, 0.55));
    second.cubicTo(at(0.35, 0.3), at(0.6, 0.8), at(0.95, 0.35));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(first);
    p.setPen(QPen(blue, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(second);
}

void sliders(QPainter& p, const QRectF& area)
{
    p.setPen(QPen(ink, 1.0, Qt::SolidLine, Qt::RoundCap));
    // Three tracks: 1 unit below the top, through the centre, and 1 unit above the bottom.
    const double rows[] = {area.top() + 1, area.center().y(), area.bottom() - 1};
    // Knob positions as fractions of the width; the middle knob is filled red and the other two
    // blue.
    const double knobs[] = {0.3, 0.7, 0.45};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(ink, 1.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(area.left(), rows[i]), QPointF(area.right(), rows[i]));
        p.setPen(QPen(ink, 0.8));
        p.setBrush(i == 1 ? red : blue);
        p.drawEllipse(QPointF(area.left() + knobs[i] * area.width(), rows[i]), 1.6, 1.6);
    }
}

void printer(QPainter& p)
{
    p.setPen(QPen(ink, 0.9));
    p.setBrush(paper);
    // The order matters: the upper sheet, then the grey body over its lower edge, then the output
    // sheet with a red curve on top.
    p.drawRect(QRectF(5.5, 2.5, 9, 6));
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(2.5, 8, 15, 6.5), 1.5, 1.5);
    p.setBrush(paper);
    p.drawRect(QRectF(5.5, 12.5, 9, 5.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 1.1, Qt::SolidLine, Qt::RoundCap));
    QPainterPath line(QPointF(6.5, 16.8));
    line.cubicTo(QPointF(8.5, 12.5), QPointF(10.5, 18), QPointF(13.5, 13.8));
    p.drawPath(line);
}

void rowsPerPage(QPainter& p)
{
    sheet(p, QRectF(2.5, 2.5, 11, 15));
    p.setPen(QPen(grey, 1.1, Qt::SolidLine, Qt::RoundCap));
    for (double y : {6.0, 9.0, 12.0, 15.0})
        p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    p.setPen(QPen(blue, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A vertical double-headed arrow beside the page, standing for the row count per page.
    p.drawLine(QPointF(16.5, 4), QPointF(16.5, 16));
    p.drawPolyline(QPolygonF({QPointF(14.8, 6), QPointF(16.5, 4), QPointF(18.2, 6)}));
    p.drawPolyline(QPolygonF({QPointF(14.8, 14), QPointF(16.5, 16), QPointF(18.2, 14)}));
}

void merge(QPainter& p)
{
    sheet(p, QRectF(1.5, 1.5, 6, 7.5));
    sheet(p, QRectF(1.5, 11, 6, 7.5));
    sheet(p, QRectF(12, 5, 6.5, 10));
    p.setPen(QPen(green, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The top sheet's connector runs right, down to the middle and into the right sheet. The
    // bottom one joins it at (9.5, 10), and a chevron at (11.4, 10) turns the joined line into an
    // arrow.
    p.drawPolyline(QPolygonF({QPointF(8, 5.2), QPointF(9.5, 5.2), QPointF(9.5, 10), QPointF(11, 10)}));
    p.drawPolyline(QPolygonF({QPointF(8, 14.8), QPointF(9.5, 14.8), QPointF(9.5, 10)}));
    p.drawPolyline(QPolygonF({QPointF(10, 8.5), QPointF(11.4, 10), QPointF(10, 11.5)}));
}

// Bars of alarms per interval, the one over the flood line in red, under
// a bell: the alarm analysis.
void alarmBars(QPainter& p)
{
    p.setPen(QPen(ink, 1.0));
    p.drawLine(QPointF(2.5, 17.5), QPointF(17.5, 17.5));
    const struct {
        double x, height;
        bool flood;
    } bars[] = {{3.5, 4, false}, {6.5, 7, false}, {9.5, 12.5, true}, {12.5, 5, false}, {15.5, 3, false}};
    p.setPen(QPen(ink, 0.6));
    for (const auto& bar : bars) {
        p.setBrush(bar.flood ? red : blue);
        p.drawRect(QRectF(bar.x - 1.1, 17.5 - bar.height, 2.2, bar.height));
    }
    p.setPen(QPen(red, 0.8, Qt::DashLine));
    p.drawLine(QPointF(2.5, 9.5), QPointF(17.5, 9.5));
    // The bell.
    p.setPen(QPen(ink, 0.7));
    p.setBrush(QColor(0xf6, 0xd3, 0x2d));
    QPainterPath bell(QPointF(13, 7));
    // The bell dome runs from (13, 7) to (19, 7) and is closed along its bottom; the clapper is
    // drawn just below it.
    bell.cubicTo(QPointF(13.3, 1.5), QPointF(18.7, 1.5), QPointF(19, 7));
    bell.lineTo(QPointF(13, 7));
    p.drawPath(bell);
    p.drawEllipse(QPointF(16, 7.6), 0.8, 0.8);
}

// A page arrow: filled triangles pointing left (-1) or right (+1), two for
// the first and last page with a bar at the end they go to. Drawn in
// colour rather than taken from the theme, whose go-first/go-previous are
// grey outlines: an enabled grey button reads as a disabled one, and the
// disabled form Qt derives from it hardly differs.
QIcon pageArrow(int direction, bool toEnd)
{
    return drawn([direction, toEnd](QPainter& p) {
        // Mirrors offsets around the centre x of 10. For direction +1 a single triangle has its
        // tip at x 14 and its base at x 7.5; for -1 the tip is at 6 and the base at 12.5.
        const auto x = [direction](double fromCentre) { return 10.0 + direction * fromCentre; };
        const auto triangle = [&](double tip) {
            return QPolygonF({QPointF(x(tip), 10), QPointF(x(tip - 6.5), 4), QPointF(x(tip - 6.5), 16)});
        };
        p.setPen(QPen(ink, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(blue);
        if (toEnd) {
            p.drawPolygon(triangle(2.5));
            p.drawPolygon(triangle(6.5));
            // The end bar lies just outside the outer tip, from x 17.5 to 19.3 for +1 and from 0.7
            // to 2.5 for -1.
            p.drawRect(QRectF(x(7.5) - (direction > 0 ? 0 : 1.8), 4, 1.8, 12));
        } else {
            p.drawPolygon(triangle(4));
        }
    });
}

// A plus or a minus on a round badge (add and delete record), coloured for
// the same reason as the page arrows.
QIcon recordBadge(bool add)
{
    return drawn([add](QPainter& p) {
        p.setPen(QPen(ink, 0.8));
        p.setBrush(add ? green : red);
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 10), QPointF(14, 10));
        // The horizontal bar alone is the minus; add draws a vertical one across it to make a
        // plus.
        if (add)
            p.drawLine(QPointF(10, 6), QPointF(10, 14));
    });
}

// A glyph on a round badge, for the standard commands when the theme has
// no icon for them.
QIcon badge(const QString& glyph, const QColor& colour)
{
    return drawn([glyph, colour](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(2, 2, 16, 16));
        // A 12-pixel bold font in the 20-unit space, enlarged by the painter scale with the rest
        // of the badge.
        QFont font;
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 16, 16), Qt::AlignCenter, glyph);
    });
}

QIcon themed(const char* name, const QString& glyph, const QColor& colour)
{
    const QIcon fromTheme = QIcon::fromTheme(QString::fromLatin1(name));
    // When the current theme and its fallback have no icon of that name, the drawn badge is used
    // instead.
    return fromTheme.isNull() ? badge(glyph, colour) : fromTheme;
}

} // namespace

void prepareIconTheme()
{
    // Platforms without a desktop theme (offscreen, a bare X server) search
    // only Qt's resources; the icon folders of the XDG data paths hold the
    // themes a desktop would use.
    QStringList paths = QIcon::themeSearchPaths();
    // Folders are appended after Qt's own search paths and only if not already present, so the
    // existing order keeps priority.
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory)) {
        if (!paths.contains(folder))
            paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString name = QIcon::themeName();
    // The bare "hicolor" name is replaced as well as an empty one; any other theme the platform
    // names is left alone.
    if (name.isEmpty() || name == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The fallback is set only when nothing is set yet, so a fallback chosen elsewhere is kept.
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

QIcon icon(int command)
{
    switch (command) {
    case cmd::FileOpen:
        return themed("document-open", QStringLiteral("O"), blue);
    case cmd::ShowReport:
        return drawn(grid);
    case cmd::DrawCurves:
        // The same curves drawing fills most of the box here; CurveSettings shrinks it to the
        // upper left and adds sliders below.
        return drawn([](QPainter& p) { curves(p, QRectF(2.5, 3, 15, 14)); });
    case cmd::CurveSettings:
        return drawn([](QPainter& p) {
            curves(p, QRectF(2, 2, 11, 9));
            sliders(p, QRectF(5, 12, 13, 6));
        });
    case cmd::AddRecord:
        return recordBadge(true);
    case cmd::DeleteRecord:
        return recordBadge(false);
    case cmd::FilePrint:
        return themed("document-print", QStringLiteral("P"), ink);
    case cmd::PrintCurves:
        return drawn(printer);
    case cmd::AppAbout:
        return themed("help-about", QStringLiteral("?"), blue);
    case cmd::FirstPage:
        return pageArrow(-1, true);
    case cmd::PreviousPage:
        return pageArrow(-1, false);
    case cmd::NextPage:
        return pageArrow(+1, false);
    case cmd::LastPage:
        return pageArrow(+1, true);
    case cmd::RowsPerPage:
        return drawn(rowsPerPage);
    case cmd::MergeFiles:
        return drawn(merge);
    case cmd::AlarmAnalysis:
        return drawn(alarmBars);
    // The only icon here for a command outside the toolbar key table, taken from the theme's
    // locale icon.
    case cmd::LanguageLabelBefore:
        return themed("preferences-desktop-locale", QStringLiteral("A"), grey);
    default:
        // A null icon; the command gets no picture.
        return QIcon();
    }
}

QIcon applicationIcon()
{
    // A blue rounded tile with a paper inset, with the curves drawing inside the inset.
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawRoundedRect(QRectF(1, 1, 18, 18), 3.5, 3.5);
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 1.5, 1.5);
        curves(p, QRectF(5, 5, 10, 9.5));
    });
}

} // namespace toolbaricons
