#pragma once
// What a window (a pane window, an editor window) answers when the document prints it: the view to
// print and how it spreads over pages. The document asks its key window.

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
