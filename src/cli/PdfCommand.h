#pragma once
#include <QStringList>

// vantrel-cli pdf FILE OUT.pdf [--page N] [--rows-per-page N] [--curves]
// [--language L]: the printed report of one page (or its history curves)
// as a PDF file, as the application prints it, without a window.
// With --alarm-analysis [--alarm-language L]: the alarm analysis of the
// whole alarm file as the analysis view prints it.
// args are the words after the command.
int runPdfCommand(QStringList args);

// Whether the words of the whole command line ask for the curves or the
// alarm analysis, whose charts need the widget application (the chart is a widget) instead of the
// plain GUI application a report needs.
bool pdfNeedsWidgets(const QStringList& commandLine);
