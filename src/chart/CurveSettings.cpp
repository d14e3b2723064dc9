/*
 * Holds the curve settings as a plain value and answers lookups on them: visibility by column
 * index, style and colour by column name, and the fixed value range read from its texts.
 */
#include "chart/CurveSettings.h"

#include "chart/CurveColours.h"
#include "util/NumberText.h"

#include <iterator>

CurveSettings CurveSettings::forColumns(const QStringList& columns)
{
    CurveSettings settings;
    for (const QString& name : columns) {
        settings.selection.push_back(CurveSelection{name, 1});
        settings.styles[name] = CurveStyle{};
    }
    return settings;
}

bool CurveSettings::isShown(int column) const
{
    if (column < 0 || column >= int(selection.size()))
        return true;
    // selection is a list, so entry `column` is reached by stepping from the front.
    return std::next(selection.begin(), column)->shown != 0;
}

CurveStyle CurveSettings::styleOf(const QString& name) const
{
    const auto found = styles.find(name);
    return found != styles.end() ? found->second : CurveStyle{};
}

QColor CurveSettings::colourOf(const QString& name, int series) const
{
    return coloursSet ? colourFromRgb(styleOf(name).colour) : themeColour(series);
}

std::optional<CurveSettings::FixedRange> CurveSettings::fixedRange() const
{
    if (range.type != 1)
        return std::nullopt;
    const FixedRange fixed{leadingNumber(range.min), leadingNumber(range.max), leadingNumber(range.unit)};
    // Equal limits also fail this test: a min of 5 and a max of 5 give no fixed range.
    if (!(fixed.lower < fixed.upper))
        return std::nullopt;
    return fixed;
}
