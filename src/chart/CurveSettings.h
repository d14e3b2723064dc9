#pragma once
#include "util/Settings.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <list>
#include <map>
#include <optional>

// Whether a value column's curve is shown.
struct CurveSelection {
    QString name;
    int shown = 1;
};

// Colour (0x00BBGGRR) and pen style (0 solid … 4 dash-dot-dot) of a curve.
struct CurveStyle {
    int colour = 0;
    int lineType = 0;
};

// Everything the curves are drawn with besides the page: which columns
// show, each curve's colour and line type, the sampling and the value
// range. A plain value, so the window (from its document) and the command
// line (from the settings file alone) hand the chart the same thing.
struct CurveSettings {
    // One entry per page column, in page order: entry c is column c. A
    // column without an entry is shown.
    std::list<CurveSelection> selection;
    // Per column name; a name without a style is black and solid.
    std::map<QString, CurveStyle> styles;
    // Whether `styles` hold the curves' colours. Until they do, curve i
    // takes the theme's colour i (themeColour).
    bool coloursSet = false;
    // Draw every n-th row; 0 or less draws every row.
    int sampleInterval = -1;
    // The value axis: automatic (type 0) or the fixed range of the texts.
    settings::CurveRange range;

    // Every column of `columns` shown, black and solid, with the
    // theme's colours to come and every row drawn: a file's curves before
    // anyone changed a setting.
    static CurveSettings forColumns(const QStringList& columns);

    bool isShown(int column) const;
    // The style of the curve of column `name`; black and solid when it has
    // none.
    CurveStyle styleOf(const QString& name) const;
    // The colour curve `series` (the curve of column `name`) is drawn in.
    QColor colourOf(const QString& name, int series) const;

    // The fixed value range as numbers: each text read as the number it
    // begins with (0 for none). None for the automatic range, and for
    // limits out of order, which only a settings file written by hand
    // holds: the curves then show in the automatic range at least.
    struct FixedRange {
        double lower = 0;
        double upper = 0;
        // The tick step; 0 asks for none.
        double unit = 0;
    };
    std::optional<FixedRange> fixedRange() const;
};
