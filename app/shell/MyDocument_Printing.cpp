// The document's page setup and the printing of the key window's view: a canvas through its own
// printing (its page setup, tiling and pages), a view that lays out its own pages (a report) through
// its own, later, any other view drawn over pages.

#include "app/shell/MyDocument.h"

#include "app/panes/PathPaneContainerWindow.h"
#include "app/panes/PathPaneDeferedWindowController.h"
#include "app/panes/ViewForPrinting.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocumentController.h"
#include "drawing/views/GraphicsView.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

// The canvas a printable view is or scrolls.
GraphicsView *canvasOf(QWidget *view)
{
    if (auto *canvas = qobject_cast<GraphicsView *>(view))
        return canvas;
    if (auto *scroll = qobject_cast<QScrollArea *>(view))
        return qobject_cast<GraphicsView *>(scroll->widget());
    return nullptr;
}

Result<void> printWidget(QWidget *view, QPrinter &printer, ViewForPrinting::Pagination horizontal,
                         ViewForPrinting::Pagination vertical)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return Error{QStringLiteral("The printer could not be started.")};
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const QSizeF size = view->size();
    const double perPoint = printer.resolution() / 72.0;
    // Fit scales that direction onto one page; automatic and clipped pages keep the view's scale,
    // automatic ones go on over further pages, clipped ones stop at the first.
    double scaleX = perPoint, scaleY = perPoint;
    if (horizontal == ViewForPrinting::FitPagination && size.width() > 0)
        scaleX = page.width() / size.width();
    if (vertical == ViewForPrinting::FitPagination && size.height() > 0)
        scaleY = page.height() / size.height();
    const double scale = std::min(scaleX, scaleY);
    const int columns = horizontal == ViewForPrinting::AutoPagination
                            ? std::max(1, int(std::ceil(size.width() * scale / page.width())))
                            : 1;
    const int rows = vertical == ViewForPrinting::AutoPagination
                         ? std::max(1, int(std::ceil(size.height() * scale / page.height())))
                         : 1;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (row || column)
                printer.newPage();
            painter.save();
            painter.setClipRect(QRectF(QPointF(0, 0), page.size()));
            painter.translate(-column * page.width(), -row * page.height());
            painter.scale(scale, scale);
            view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.restore();
        }
    }
    painter.end();
    return success();
}

} // namespace

QString MyDocument::printInfoChangedNotification()
{
    return QStringLiteral("PrintInfoChanged");
}

void MyDocument::setPrintInfo(const PrintInfo &printInfo)
{
    m_printInfo = printInfo;
    NotificationCenter::defaultCenter().post(printInfoChangedNotification());
}

void MyDocument::runPageLayout(QWidget *sender)
{
    if (!m_controller)
        return;
    QPrinter printer;
    printer.setPageLayout(m_printInfo.pageLayout);
    if (!m_controller->runPageLayoutDialog(printer, sender ? sender->window() : windowForSheet()))
        return;
    PrintInfo changed = m_printInfo;
    changed.pageLayout = printer.pageLayout();
    setPrintInfo(changed);
}

ViewForPrinting *MyDocument::windowForPrinting() const
{
    return dynamic_cast<ViewForPrinting *>(windowForSheet());
}

QWidget *MyDocument::findViewForPrinting() const
{
    const ViewForPrinting *window = windowForPrinting();
    return window ? window->viewForPrinting() : nullptr;
}

void MyDocument::printDocument(QWidget *sender)
{
    if (!m_controller)
        return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const GraphicsView *canvas = canvasOf(findViewForPrinting());
    printer->setPageLayout(canvas && canvas->printInfo() ? canvas->printInfo()->pageLayout
                                                         : m_printInfo.pageLayout);
    if (!m_controller->runPrintPanel(*printer, sender ? sender->window() : windowForSheet()))
        return;
    QPointer<MyDocument> self(this);
    printOperationWithSettings(printer, [self](const Result<void> &printed) {
        if (self && self->m_controller && !printed)
            self->m_controller->runAlert({QStringLiteral("_MyDocument_PrintFailedMessageText"),
                                          QStringLiteral("_MyDocument_PrintFailedInformativeText"),
                                          {QStringLiteral("_Common_OKButton")},
                                          printed.error()});
    });
}

void MyDocument::printOperationWithSettings(std::shared_ptr<QPrinter> printer,
                                            std::function<void(Result<void>)> done)
{
    const ViewForPrinting *window = windowForPrinting();
    auto *pages = dynamic_cast<PagePrintingView *>(window ? window->viewForPrinting() : nullptr);
    if (!pages) {
        done(printOperationWithSettings(*printer));
        return;
    }
    pages->printPages(printer, [done](bool printed) {
        if (printed)
            done(success());
        else
            done(Error{QStringLiteral("The pages could not be printed.")});
    });
}

Result<void> MyDocument::printOperationWithSettings(QPrinter &printer) const
{
    const ViewForPrinting *window = windowForPrinting();
    QWidget *view = window ? window->viewForPrinting() : nullptr;
    if (!view)
        return Error{QStringLiteral("Arborly error -100: there is nothing to print in this window.")};
    if (dynamic_cast<PagePrintingView *>(view))
        return Error{QStringLiteral("This view prints its pages later.")};
    if (GraphicsView *canvas = canvasOf(view)) {
        // The canvas pages and tiles the drawing at its own page setup and scaling, not at the zoom
        // it is shown at.
        if (!canvas->printInfo())
            canvas->setPrintInfo(m_printInfo);
        printer.setPageLayout(canvas->printInfo()->pageLayout);
        if (!canvas->printPages(printer))
            return Error{QStringLiteral("The printer could not be started.")};
        return success();
    }
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Point);
    return printWidget(view, printer, window->horizontalPagination(), window->verticalPagination());
}
