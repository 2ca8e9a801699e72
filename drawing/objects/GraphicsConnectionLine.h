#pragma once
// A line whose ends follow two other drawables: it observes their origin and rotation, places
// its ends on their outlines, hides itself when either offers no connection point, and leaves
// the layer when one of its end objects is deleted. It holds its ends (shared pointers) and is
// never moved by a drag: it follows them.

#include "drawing/objects/GraphicsLine.h"

class GraphicsConnectionLine : public GraphicsLine {
public:
    GraphicsConnectionLine();
    ~GraphicsConnectionLine() override;

    virtual void calculateNewOriginAndDestination();
    void setOriginObject(const GraphicsObjectPtr &object);
    void setDestionationObject(const GraphicsObjectPtr &object);
    const GraphicsObjectPtr &destinationObject() const { return m_destinationObject.object; }
    const GraphicsObjectPtr &originObject() const { return m_originObject.object; }
    // One end is about to leave the layer: forget it and leave the layer too.
    void drawplaneObjectWillBeDeleted(GraphicsBaseObject &object);

    void moveHandleAtIndex(int index, const QPointF &toPoint) override;
    bool wholeObjectMovable() const override;
    std::vector<GraphicsObjectPtr> referencedObjects() const override;
    QStringList archiveClasses() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;
    Result<void> initWithCoder(KeyedUnarchiver &coder) override;

private:
    struct End {
        GraphicsObjectPtr object;
        Token originToken = 0;
        Token deletionToken = 0;
    };
    void attach(End &end, const GraphicsObjectPtr &object);
    void detachEnd(End &end);

    End m_destinationObject;
    End m_originObject;
};
