#pragma once
// The path bar above the pane area: one arrow-shaped segment per description of the path, each
// with its pane's icon and name; on the last segment two arrows step through the siblings of the
// edited object; at the right end the close and new-window buttons. It draws everything itself and
// reports every click to its delegate (the path container, not owned).

#include "app/panes/Bar.h"

#include <QImage>
#include <QList>
#include <QRectF>

#include <memory>

class FunctionPaneDescription;

class PathControlDelegate {
public:
    virtual ~PathControlDelegate() = default;
    virtual void didClickPathAtIndex(int index) = 0;
    virtual void didClickOnCloseButton() = 0;
    virtual void didClickOnDeferButton() = 0;
    virtual void didClickOnBackButton() = 0;
    virtual void didClickOnForwardButton() = 0;
};

class PathControl final : public Bar {
    Q_OBJECT
public:
    static constexpr int barHeight = 32;

    // What one segment shows, measured for its description.
    struct Segment {
        QString name;
        QImage icon;
        bool hasArrows = false;
        int width = 0;
    };

    explicit PathControl(QWidget *parent = nullptr);

    void setFunctionPaneDescriptions(const QList<std::shared_ptr<FunctionPaneDescription>> &descriptions);
    const QList<std::shared_ptr<FunctionPaneDescription>> &functionPaneDescriptions() const
    {
        return m_descriptions;
    }
    // Redraws (a display name changed).
    void updatePath();
    // How many redraws the path asked for.
    int updateRequests() const { return m_updateRequests; }
    void setDelegate(PathControlDelegate *delegate) { m_delegate = delegate; }

    // The measurement of one description as the bar draws it.
    static Segment segmentForDescription(const FunctionPaneDescription &description, bool isLast);
    // Whether the description carries a sibling array of two or more objects and both neighbours.
    static bool hasSiblingArrows(const FunctionPaneDescription &description);

    // Geometry of the current path and width, in widget coordinates (y downwards).
    const QList<QRectF> &pathRects() const { return m_pathRects; }
    QRectF backButtonRect() const { return m_backButtonRect; }
    QRectF forwardButtonRect() const { return m_forwardButtonRect; }
    int indexOfClickedPath() const { return m_indexOfClickedPath; }
    bool pathIsCut() const { return m_pathIsCut; }
    // Where each segment is painted (begin cap to end cap), in path order.
    const QList<QRectF> &segmentRects() const { return m_segmentRects; }

    QSize sizeHint() const override { return {400, barHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Redraws when the window becomes or stops being the active one.
    void changeEvent(QEvent *event) override;

private:
    // Measures the segments and sets every click rectangle for the current path and width.
    void layoutPath();
    QRectF flipped(double x, double y, double w, double h) const; // from bottom-left coordinates

    QList<std::shared_ptr<FunctionPaneDescription>> m_descriptions;
    QList<Segment> m_segments;
    QList<double> m_segmentX; // left edge X of each segment, in path order
    QList<QRectF> m_pathRects;
    QList<QRectF> m_segmentRects;
    QRectF m_backButtonRect;
    QRectF m_forwardButtonRect;
    int m_indexOfClickedPath = -1;
    bool m_pathIsCut = false;
    int m_updateRequests = 0;
    PathControlDelegate *m_delegate = nullptr;
};
