/*
 * Converts curve colours between the settings' packed integer and QColor, picks a theme colour by
 * curve index and maps line types to pen styles; the four free functions share no state.
 */
#include "chart/CurveColours.h"

#include <array>

QColor colourFromRgb(int rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

int rgbFromColour(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QColor themeColour(int series)
{
    static constexpr std::array<QRgb, 10> palette = {
        0x1f77b4, 0xff7f0e, 0x2ca02c, 0x9467bd, 0x8c564b,
        0xe377c2, 0x17becf, 0xbcbd22, 0x7f7f7f, 0x393b79,
    };
    // A negative index takes the first colour, and index 12 wraps to palette[2].
    return QColor::fromRgb(palette[size_t(series < 0 ? 0 : series) % palette.size()]);
}

Qt::PenStyle penStyleOf(int lineType)
{
    switch (lineType) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}
