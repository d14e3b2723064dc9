/*
 * Maps each toolbar command id to its key in the language files, kept as decimal text. begin and
 * end expose the entries in table order, and keyOf turns one command's key into a number.
 */
#include "app/CommandTextTable.h"

#include "docview/CommandIds.h"

namespace commandtexts {
namespace {

const Entry table[] = {
    {cmd::FileOpen, "1"},     {cmd::ShowReport, "2"},    {cmd::DrawCurves, "3"},
    {cmd::CurveSettings, "4"}, {cmd::AddRecord, "5"},     {cmd::DeleteRecord, "6"},
    {cmd::FilePrint, "7"},    {cmd::PrintCurves, "8"},   {cmd::AppAbout, "9"},
    {cmd::FirstPage, "10"},   {cmd::PreviousPage, "11"}, {cmd::NextPage, "12"},
    {cmd::LastPage, "13"},    {cmd::RowsPerPage, "14"},  {cmd::MergeFiles, "15"},
    {cmd::AlarmAnalysis, "16"},
};

} // namespace

const Entry* begin()
{
    return std::begin(table);
}

const Entry* end()
{
    return std::end(table);
}

int keyOf(int command)
{
    // The scan goes through the table in order and returns on the first match. For
    // cmd::RowsPerPage the text "14" is parsed and 14 is returned.
    for (const Entry& entry : table) {
        if (entry.command == command)
            return QString::fromLatin1(entry.key).toInt();
    }
    // Commands absent from the table, including id 0, fall through to here.
    return 0;
}

} // namespace commandtexts
