#pragma once
#include <QColor>
#include <Qt>

// Curve colours are kept as Windows RGB values (0x00BBGGRR), the form the
// document's curve styles hold them in.
QColor colourFromRgb(int rgb);
int rgbFromColour(const QColor& colour);

// The colour the chart's theme gives the curve at `series`: ten colours
// that stay apart from each other and from the red tracking line on a
// white plot, repeated from the eleventh curve on.
QColor themeColour(int series);

// The pen style of a curve's line type (the Windows pen styles the curve
// settings keep): 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot;
// anything else draws solid.
Qt::PenStyle penStyleOf(int lineType);
