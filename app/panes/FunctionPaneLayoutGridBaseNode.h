#pragma once
// The layout grid of a pane's sub views: a tree whose split nodes divide their rectangle between
// two sub nodes at a divider fraction and whose leaves hold a stack of sub views. Rectangles are in
// the container view's coordinates (top left origin, y down). Nodes own their sub nodes through
// shared pointers, so that a node being replaced can keep itself alive until it returns; the host
// and the container view are not owned.

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class BaseFunctionPaneContainerSubViewController;
class FunctionPaneContainerView;
class FunctionPaneLayoutGridBaseNode;
class FunctionPaneLayoutGridLeafNode;
class FunctionPaneLayoutGridSplitNode;
class QPainter;

// What holds a node: a split node or the container view (for the root).
class FunctionPaneLayoutGridNodeSplittingProtocol {
public:
    virtual ~FunctionPaneLayoutGridNodeSplittingProtocol() = default;
    // Puts `replacement` where `old` was; false when `old` is not held here.
    virtual bool exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode *old,
                                        std::shared_ptr<FunctionPaneLayoutGridBaseNode> replacement) = 0;
};

class FunctionPaneLayoutGridBaseNode : public std::enable_shared_from_this<FunctionPaneLayoutGridBaseNode> {
public:
    FunctionPaneLayoutGridBaseNode(FunctionPaneLayoutGridNodeSplittingProtocol *host,
                                   FunctionPaneContainerView *containerView);
    virtual ~FunctionPaneLayoutGridBaseNode();
    FunctionPaneLayoutGridBaseNode(const FunctionPaneLayoutGridBaseNode &) = delete;
    FunctionPaneLayoutGridBaseNode &operator=(const FunctionPaneLayoutGridBaseNode &) = delete;

    void setHostNode(FunctionPaneLayoutGridNodeSplittingProtocol *host) { m_host = host; }
    FunctionPaneLayoutGridNodeSplittingProtocol *hostNode() const { return m_host; }
    // The host when it is a split node, else nullptr.
    FunctionPaneLayoutGridSplitNode *hostSplitNode() const;
    FunctionPaneContainerView *containerView() const { return m_containerView; }

    // Lays the node out in the rect and answers the rect it really occupies; the base stores it.
    virtual QRectF updateFrameWithRect(const QRectF &rect);
    virtual void updateFrontmostController();
    QRectF rect() const { return m_rect; }

    virtual FunctionPaneLayoutGridLeafNode *findLargestLeafNode();
    virtual FunctionPaneLayoutGridLeafNode *
    findLeafNodeWithSubViewController(const BaseFunctionPaneContainerSubViewController *controller);
    // Stores the first controller of that class name through `found` when it is not nullptr.
    virtual FunctionPaneLayoutGridLeafNode *
    findLeafNodeWithSubViewControllerNamed(const QString &className,
                                           BaseFunctionPaneContainerSubViewController **found);
    virtual FunctionPaneLayoutGridLeafNode *findNodeAtPoint(const QPointF &point);
    virtual FunctionPaneLayoutGridSplitNode *findSplitNodeClickedAtSplitterAtPoint(const QPointF &point);

    virtual QSizeF minimumSize() const;
    virtual QSizeF maximumSize() const;
    virtual void drawRect(QPainter &painter, const QRectF &dirty);

    virtual FunctionPaneLayoutGridLeafNode *asLeaf() { return nullptr; }
    virtual FunctionPaneLayoutGridSplitNode *asSplit() { return nullptr; }

    // The largest finite single-precision value, both ways: no limit.
    static QSizeF unlimitedSize();
    // A controller's "minFrameSize" or "maxFrameSize" read as size text; zero when unreadable.
    static QSizeF frameSizePreference(const BaseFunctionPaneContainerSubViewController *controller,
                                      const QString &key);

private:
    FunctionPaneLayoutGridNodeSplittingProtocol *m_host;
    FunctionPaneContainerView *m_containerView;
    QRectF m_rect;
};
