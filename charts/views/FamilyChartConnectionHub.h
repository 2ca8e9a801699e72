#pragma once
// The small star of the family chart that joins the boxes of one or two parents with the boxes of
// their children: straight lines from the hub point to each box, a dot where more than one parent
// or child meets, the point kept between parents and children by watching the boxes move. Stored
// with the chart (its boxes as the layer's own objects), it keeps working in the chart editor and
// in saved charts.
//
// The hub holds its boxes (shared pointers; the layer holds them as well) and stops watching them
// when it goes; a box that leaves the layer leaves the hub.

#include "drawing/objects/GraphicsBaseObject.h"

#include <vector>

class FamilyChartConnectionHub final : public GraphicsBaseObject {
public:
    FamilyChartConnectionHub();
    ~FamilyChartConnectionHub() override;

    // Each ignores a box already listed; a parent box of the family chart learns of the hub.
    void addSuperConnectionBox(const GraphicsObjectPtr &box);
    void addSubConnectionBox(const GraphicsObjectPtr &box);
    const std::vector<GraphicsObjectPtr> &superConnectionBoxes() const { return m_superConnectionBoxes; }
    const std::vector<GraphicsObjectPtr> &subConnectionBoxes() const { return m_subConnectionBoxes; }
    bool hasSuperConnectionBox(const GraphicsBaseObject *box) const;
    // Parents, then children.
    std::vector<GraphicsObjectPtr> allConnectedBoxes() const;

    void addObserversForBox(const GraphicsObjectPtr &box);
    void removeObserversForBox(const GraphicsBaseObject *box);
    void removeAllObservers();
    // Places the hub: the midpoint of the parents' bottom centres and the children's top centres
    // (either alone when the other group is empty), at least 10 below every parent and, where that
    // allows, 10 above every child. Nothing without boxes.
    void observeValueForKeyPath();
    // While held, the hub stays where it is as its boxes come and move; let go, it is placed at
    // once if anything changed. A chart being built moves each box several times and holds its
    // hubs meanwhile.
    void holdPlace(bool hold);

    // Never moved as a whole, by a drag or by the layer: it follows its boxes, and a move of its own
    // on top of theirs would take it off its point until a box next moves.
    bool wholeObjectMovable() const override { return false; }
    QRectF bounds() const override;
    void innerDraw(QPainter &painter, bool selected) override;
    // The 48 by 48 square about the hub point.
    bool checkPointInObject(const QPointF &point) const override;
    std::vector<GraphicsObjectPtr> referencedObjects() const override { return allConnectedBoxes(); }
    QStringList archiveClasses() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;
    Result<void> initWithCoder(KeyedUnarchiver &coder) override;

protected:
    void addStandardProperties() override;

private:
    struct Watch {
        const GraphicsBaseObject *box;
        Token origin;
        Token deletion;
    };
    void boxWillBeDeleted(GraphicsBaseObject &box);
    QList<QPointF> connectionPoints() const;

    std::vector<GraphicsObjectPtr> m_superConnectionBoxes;
    std::vector<GraphicsObjectPtr> m_subConnectionBoxes;
    std::vector<Watch> m_watches;
    bool m_holdsPlace = false;
    bool m_placePending = false;
};
