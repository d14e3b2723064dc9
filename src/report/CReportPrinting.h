#pragma once
#include "print/CReportPagePainter.h"

class CPrintInfo;
class CVantrelDoc;
class CView;
class QPainter;

// Report printing of the report view: the rows of the page shown as a
// ruled table spread over as many printed pages as the paper needs. The
// view's printing overrides hand their calls on to it; the layout and the
// drawing are the print library's, shared with vantrel-cli.
class CReportPrinting
{
public:
    // Only files of sampled data print: any other shows PrintDlg 3 and the
    // job does not start (print, preview and PDF alike).
    bool prepare(CView& view, const CVantrelDoc* doc, CPrintInfo* info);
    // Lays the report out for the device and sets the job's pages. Paper
    // too narrow for the key, the time and the widest value column shows
    // PrintDlg 2 once per job and prints all the same.
    void begin(CView& view, const CVantrelDoc* doc, QPainter* painter, CPrintInfo* info);
    void print(QPainter* painter, CPrintInfo* info);

    const CReportPagePainter& pagePainter() const { return painter; }

private:
    CReportPagePainter painter;
    bool narrowPaperShown = false;
};
