#pragma once
// What a window (a pane window, an editor window) answers when the document prints it: the view to
// print and how it spreads over pages. The document asks its key window.

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

class ViewForPrinting {
public:
    // How printing spreads the printable view over pages.
    enum Pagination { AutoPagination = 0, FitPagination = 1, ClipPagination = 2 };

    virtual ~ViewForPrinting() = default;
    // nullptr when the window has nothing to print.
    virtual QWidget *viewForPrinting() const = 0;
    virtual Pagination horizontalPagination() const { return AutoPagination; }
    virtual Pagination verticalPagination() const { return AutoPagination; }
};

// A printable view that lays its whole content out on the printer's pages itself and finishes
// later (a web page is printed by its engine, not drawn as the widget shows it).
class PagePrintingView {
public:
    virtual ~PagePrintingView() = default;
    // Prints every page at the printer's page layout; the view keeps the printer until it calls
    // done, once, with whether the pages were printed.
    virtual void printPages(std::shared_ptr<QPrinter> printer, std::function<void(bool printed)> done) = 0;
};
