#pragma once
#include <QString>

class QPrinter;

// One print job of a view, handed to the view's printing overrides: where
// it goes, which pages it has and which page is being printed. The print
// loop (CPrintLoop) makes it; the view sets the number of pages once it has
// measured its content (OnBeginPrinting).
class CPrintInfo
{
public:
    enum class Target {
        Printer, // the print dialog's printer (a real one, or Qt's print to file)
        Preview, // the print preview, every page
        Pdf,     // a PDF file of our own (Export as PDF, vantrel-cli pdf)
    };

    explicit CPrintInfo(Target where) : target(where) {}

    bool isPreview() const { return target == Target::Preview; }

    // 0 until the view knows; a job of unknown length prints one page.
    void SetMaxPage(int pages) { maxPage = pages; }
    int GetMaxPage() const { return maxPage; }
    int GetMinPage() const { return 1; }

    const Target target;
    // Printing without the dialog, on the printer as print setup left it.
    bool direct = false;
    // The printer of a Printer or Preview job, or null.
    QPrinter* printer = nullptr;
    // A Pdf job's file; asked for in DoPreparePrinting when empty.
    QString outputPath;
    // The caption and the suggested path of that question.
    QString outputCaption;
    QString outputSuggestion;
    // Pages asked for in the print dialog (0: from the first, to the last).
    int fromPage = 0;
    int toPage = 0;
    // The page being printed, from 1.
    int currentPage = 0;
    // A view may end the job early by clearing it.
    bool continuePrinting = true;

private:
    int maxPage = 0;
};
