#pragma once
// The canvas of the drawing library: a widget that shows one drawing layer inside a scroll area,
// y downwards, at a zoom in percent, with a grid, page frames, the selection and its handles,
// and that lets the user select, move, resize, rotate, delete and reorder the drawables with
// mouse and keys. It prints on one page or tiled over several and gives PDF data.
//
// The view does not own its layer (whoever creates the view keeps the layer alive); it joins
// the layer's views at creation and leaves them when destroyed. It owns its selection (shared
// pointers, in the order of selection, with a hash set for membership).

#include "drawing/objects/Drawplane.h"
#include "drawing/objects/DrawplaneView.h"
#include "drawing/views/PrintInfo.h"

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QPagedPaintDevice;
class SelectionController;

class GraphicsView : public QWidget, public DrawplaneView {
    Q_OBJECT

public:
    explicit GraphicsView(Drawplane *layer, QWidget *parent = nullptr);
    ~GraphicsView() override;

    Drawplane *drawplane() const { return m_layer; }
    // Empties the selection and shows another layer.
    void setDrawplane(Drawplane *layer);

    // Read-only views (editable() false) still offer clicks to the objects but select nothing.
    virtual bool editable() const { return true; }

    // The zoom in percent. A zoom that is not a positive finite number is ignored; one within
    // 0.05 % of the current zoom changes nothing. Zooms about the centre of the visible area.
    qreal scalingFactor() const override { return m_scalingFactor * 100; }
    virtual void setScalingFactor(qreal percent);
    void setScalingFactor(qreal percent, const QPointF &centeringPoint);
    // Scrolls so that the layer point is in the middle of the visible area.
    void focusPoint(const QPointF &layerPoint);
    // The frame size in layer units.
    QSizeF size() const;
    bool neverSmallerSizeThanEnclosingScrollView() const override { return m_neverSmaller; }
    void setNeverSmallerSizeThanEnclosingScrollView(bool neverSmaller);
    // The view follows the frame of the scroll area it is in: moved into one, and whenever that
    // area changes size, the layer sizes its views (not while the layer is in an editing bracket,
    // whose end sizes them).
    void scrollViewFrameChanged();
    // A widget's coordinates are always one unit per device-independent pixel (the zoom is applied
    // while drawing), so there is no scaling of the view's own coordinates to undo.
    void resetScaling() {}
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &colour) { m_gridColor = colour; }

    QPointF layerPointFromViewPoint(const QPointF &viewPoint) const;
    QPointF viewPointFromLayerPoint(const QPointF &layerPoint) const;

    // Selection.
    const std::vector<GraphicsObjectPtr> &selectedObjects() const { return m_selectedObjects; }
    void setSelectedObjects(const std::vector<GraphicsObjectPtr> &objects);
    bool hasSelection() const { return !m_selectedObjects.empty(); }
    bool hasMultipleSelection() const { return m_selectedObjects.size() > 1; }
    // The controller receives every change of the selection (not owned).
    void setInspectorArrayController(SelectionController *controller);
    void sendSelectedObjectsToFront();
    void sendSelectedObjectsToBack();
    // Removes the selected objects from the layer in one editing bracket.
    void deleteSelectedObjects();
    // Takes back the last edit made in this view with the mouse or the keys (a move, a resize, a
    // rotation, a nudge or a deletion; Ctrl+Z); false when there is none. Inspector edits are
    // not recorded here.
    bool undo();
    bool canUndo() const { return !m_undoSteps.empty(); }
    // The rubber band, normalised and rounded, in layer units; empty while there is none.
    QRectF currentSelectionRect() const;
    bool selectionRectActive() const { return m_selectionRectActive; }

    // Answers the context menu for the first selected object (or none); the view shows it.
    void setContextMenuProvider(
        std::function<QMenu *(const GraphicsObjectPtr &object, const QPoint &globalPosition)> provider)
    {
        m_contextMenuProvider = std::move(provider);
    }

    // Printing. Whoever prints the view (the document's print command) brackets the whole
    // printing with beginPrintingOperation() and endPrintingOperation(), asks the paginations,
    // gives the printer the view's page layout and calls printPages() with it:
    //     view.beginPrintingOperation();
    //     printer.setPageLayout(view.printInfo()->pageLayout);
    //     view.printPages(printer);
    //     view.endPrintingOperation();
    // printPages() brackets itself when nobody else did. Tiling (printsToMultiplePages) cuts the
    // drawing into pages of the print info's printable area; without it the drawing is fitted
    // onto one page.
    enum class Pagination { Fit = 1, Clip = 2 };
    Pagination horizontalPaginationForPrinting() const
    {
        return m_printsToMultiplePages ? Pagination::Clip : Pagination::Fit;
    }
    Pagination verticalPaginationForPrinting() const { return horizontalPaginationForPrinting(); }
    const std::optional<PrintInfo> &printInfo() const { return m_printInfo; }
    void setPrintInfo(const PrintInfo &printInfo);
    bool showPageFrames() const { return m_showPageFrames; }
    void setShowPageFrames(bool show);
    bool printsToMultiplePages() const { return m_printsToMultiplePages; }
    void setPrintsToMultiplePages(bool multiple) { m_printsToMultiplePages = multiple; }
    // Columns and rows of printed pages the drawing (its draw offset included) needs; 1 x 1
    // without tiling or without a print info that can tile.
    QSize pageGrid() const;
    int pageCount() const;
    // The printed page k (from 1), row by row, in points of the scaled drawing.
    QRectF rectForPage(int page) const;
    // Saves the zoom and the never-smaller flag and sets the view to 100 % and the drawing's own
    // extent; the end restores both. Brackets nest: only the outermost saves and restores.
    void beginPrintingOperation();
    void endPrintingOperation();
    bool isPrinting() const { return m_printingDepth > 0; }
    // Prints every page on the device (one page, or the tiles with printsToMultiplePages, the
    // device then taking the print info's page layout); false when the device could not be
    // painted on.
    bool printPages(QPagedPaintDevice &device);
    // Asks for a printer with the print dialog (set up from the print info) and prints there;
    // false when the user cancelled or printing failed.
    bool print();
    // PDF of the whole drawing at 100 %, scaled by the print info's scaling.
    QByteArray pdfData();

    // Draws the rectangle of the view's own coordinates: the screen path (background, grid,
    // page frames, handles, rubber band) or, on a printer or in a PDF, the objects only. Screen,
    // print and PDF all draw through it, the painter set up so that view coordinates land where
    // they belong (the print scaling applied), so a subclass that draws more (a background, a
    // notice) overrides it and calls it, and what it adds appears in all three.
    virtual void drawRect(QPainter &painter, const QRectF &rect);
    // Whether the painter draws to the screen (not a printer, a PDF or a picture).
    static bool isDrawingToScreen(const QPainter &painter);

    // DrawplaneView
    void setNeedsDisplayInRect(const QRectF &rect) override;
    void setNeedsDisplay() override;
    QSizeF frameSize() const override;
    void setFrameSize(const QSizeF &size) override;
    bool isObjectSelected(const GraphicsBaseObject *object) const override;
    QSizeF enclosingScrollViewSize() const override;
    void scrollVisibleOriginBy(const QPointF &pixels) override;
    void objectWillBeDeleted(const GraphicsBaseObject *object) override;
    void allObjectsWereRemoved() override;

    // The mouse rules with positions in view coordinates, as the event handlers use them.
    void mouseDownAt(const QPointF &viewPoint, Qt::KeyboardModifiers modifiers, int clickCount);
    void mouseDraggedTo(const QPointF &viewPoint);
    void mouseUpAt(std::optional<QPointF> viewPoint);

Q_SIGNALS:
    void selectedObjectsChanged();
    void scalingFactorChanged(qreal percent);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The background under everything, in screen, print and PDF alike: white on the screen, none
    // on paper and in a PDF. A subclass with a background of its own draws it here.
    virtual void drawBackgroundWithClipRect(QPainter &painter, const QRectF &rect);
    virtual void drawGridWithClipRect(QPainter &painter, const QRectF &rect);
    void drawPageFramesWithClipRect(QPainter &painter, const QRectF &rect);
    void drawSelectionRect(QPainter &painter);

private:
    QScrollArea *scrollArea() const;
    void followScrollArea();
    std::vector<GraphicsObjectPtr> objectsUnderPoint(const QPointF &layerPoint) const;
    // Adds or drops one object; its area is redrawn unless the caller collects the areas itself.
    void select(const GraphicsObjectPtr &object, QRectF *collectedArea = nullptr);
    void deselect(const GraphicsBaseObject *object, QRectF *collectedArea = nullptr);
    void invalidateBand();
    void nudgeSelection(const QPointF &by);

    // The state an edit can be taken back to.
    struct Snapshot {
        GraphicsObjectPtr object;
        PropertyDictionary properties;
        GraphicsObjectPtr originEnd; // connection lines: their ends
        GraphicsObjectPtr destinationEnd;
    };
    struct EditStep {
        std::vector<Snapshot> changed;
        std::vector<std::pair<size_t, Snapshot>> removed; // at their index in the drawing order
    };
    static Snapshot snapshotOf(const GraphicsObjectPtr &object);
    void beginEditStep();
    void endEditStep();
    void pushEditStep(EditStep step);
    std::optional<EditStep> m_pendingStep;
    std::vector<EditStep> m_undoSteps;

    Drawplane *m_layer = nullptr;
    double m_scalingFactor = 1.0;
    bool m_neverSmaller = true;
    QColor m_gridColor = QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f);

    std::vector<GraphicsObjectPtr> m_selectedObjects;
    QSet<const GraphicsBaseObject *> m_selectedSet;
    std::vector<GraphicsObjectPtr> m_objectsSelectedFromCurrentSelectionRect;
    bool m_currentlyMouseDown = false;
    bool m_selectionRectActive = false;
    QRectF m_currentSelectionRect;
    QPointF m_draggingMouseStartPoint;
    QPointF m_handleOffset;
    int m_clickedHandle = -1;
    int m_clickedRotateHandle = -1;
    std::optional<double> m_lastRotationAngle;
    std::function<QMenu *(const GraphicsObjectPtr &, const QPoint &)> m_contextMenuProvider;

    std::optional<PrintInfo> m_printInfo;
    bool m_showPageFrames = false;
    bool m_printsToMultiplePages = false;
    double m_scalingFactorBeforePrinting = 1.0;
    bool m_neverSmallerBeforePrinting = true;
    int m_printingDepth = 0;
    // The scroll area whose frame the view follows.
    QPointer<QScrollArea> m_followedScrollArea;
};
