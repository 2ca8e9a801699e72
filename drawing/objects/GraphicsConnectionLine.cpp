/*
 * Keeps a line stretched between two other drawables. Setting an end runs through attach(), which
 * drops the observers of the old object, registers new ones and recalculates; after that each
 * change the observers report leads back to calculateNewOriginAndDestination(), which writes the
 * ordinary line properties "origin", "destination" and "hidden" that the base class draws from.
 * The deletion observer clears the end and takes the line out of its layer. Loading goes through
 * the same setters, so a decoded line is wired like one built by hand.
 */
#include "drawing/objects/GraphicsConnectionLine.h"

#include "drawing/objects/Drawplane.h"
#include "platform/foundation/KeyedUnarchiver.h"

using namespace Qt::StringLiterals;

GraphicsConnectionLine::GraphicsConnectionLine() = default;

GraphicsConnectionLine::~GraphicsConnectionLine()
{
    // The observers registered by attach() capture this, so both must be withdrawn before the line
    // is gone.
    detachEnd(m_originObject);
    detachEnd(m_destinationObject);
}

QStringList GraphicsConnectionLine::archiveClasses() const
{
    return {u"GraphicsConnectionLine"_s, u"GraphicsLine"_s, u"GraphicsBaseObject"_s, u"NSObject"_s};
}

void GraphicsConnectionLine::detachEnd(End &end)
{
    if (!end.object)
        return;
    // The tokens belong to this object, so they are handed back before the reset clears them and
    // drops the shared pointer.
    end.object->removeObserver(end.originToken);
    end.object->removeWillBeDeletedObserver(end.deletionToken);
    end = End{};
}

void GraphicsConnectionLine::attach(End &end, const GraphicsObjectPtr &object)
{
    detachEnd(end);
    end.object = object;
    if (object) {
        // Only a change of a current end counts; the address tells whether the sender still is
        // one.
        const auto follow = [this](GraphicsBaseObject &changed, const QString &) {
            if (&changed == m_originObject.object.get() || &changed == m_destinationObject.object.get())
                calculateNewOriginAndDestination();
        };
        // A rotation is announced to observers of the origin as well.
        end.originToken = object->addObserver(u"properties.origin"_s, follow);
        end.deletionToken = object->addWillBeDeletedObserver(
            [this](GraphicsBaseObject &deleted) { drawplaneObjectWillBeDeleted(deleted); });
    }
    calculateNewOriginAndDestination();
}

void GraphicsConnectionLine::setOriginObject(const GraphicsObjectPtr &object)
{
    attach(m_originObject, object);
}

void GraphicsConnectionLine::setDestionationObject(const GraphicsObjectPtr &object)
{
    attach(m_destinationObject, object);
}

void GraphicsConnectionLine::calculateNewOriginAndDestination()
{
    const GraphicsObjectPtr &from = m_originObject.object;
    const GraphicsObjectPtr &to = m_destinationObject.object;
    if (!from || !to)
        return;
    // Each end point is sought towards the other object's centre. With op (10, 20) and dp (110,
    // 70) the origin becomes (10, 20) and the destination, being relative, (100, 50). A result of
    // (0, 0) stands for "no connection point".
    const QPointF dp = to->connectionPointFromPoint(from->centerPoint());
    const QPointF op = from->connectionPointFromPoint(to->centerPoint());
    // Unchanged values are not written again: a dragged group moves thousands of lines.
    if (dp != QPointF(0, 0) && op != QPointF(0, 0)) {
        if (isHidden() || !properties().contains(u"hidden"_s))
            setPropertyValue(u"hidden"_s, false);
        if (propertyValue(u"destination"_s) != QVariant(dp - op))
            setPropertyValue(u"destination"_s, dp - op);
        if (propertyValue(u"origin"_s) != QVariant(op))
            setPropertyValue(u"origin"_s, op);
    } else if (!isHidden()) {
        setPropertyValue(u"hidden"_s, true);
    }
}

void GraphicsConnectionLine::drawplaneObjectWillBeDeleted(GraphicsBaseObject &object)
{
    // Keeps this line alive until it has left its layer.
    const GraphicsObjectPtr self = shared_from_this();
    // Two separate tests, since both ends may be the same object.
    if (&object == m_originObject.object.get())
        setOriginObject(nullptr);
    if (&object == m_destinationObject.object.get())
        setDestionationObject(nullptr);
    if (Drawplane *layer = hostDrawplane())
        layer->removeGraphicsObject(self);
}

void GraphicsConnectionLine::moveHandleAtIndex(int, const QPointF &) {}

bool GraphicsConnectionLine::wholeObjectMovable() const
{
    return false;
}

std::vector<GraphicsObjectPtr> GraphicsConnectionLine::referencedObjects() const
{
    // An end that is not set appears as a null entry.
    return {m_originObject.object, m_destinationObject.object};
}

void GraphicsConnectionLine::encodeWithCoder(KeyedArchiver &coder) const
{
    GraphicsLine::encodeWithCoder(coder);
    coder.encodeObject(u"originObject"_s, KeyedArchivablePtr(m_originObject.object));
    coder.encodeObject(u"destinationObject"_s, KeyedArchivablePtr(m_destinationObject.object));
}

Result<void> GraphicsConnectionLine::initWithCoder(KeyedUnarchiver &coder)
{
    if (const Result<void> base = GraphicsLine::initWithCoder(coder); !base)
        return base;
    GraphicsObjectPtr ends[2];
    const QString keys[2] = {u"originObject"_s, u"destinationObject"_s};
    for (int i = 0; i < 2; ++i) {
        if (!coder.containsValue(keys[i]))
            continue;
        const Result<KeyedArchivablePtr> end = coder.decodeArchivable(keys[i]);
        if (!end)
            return Error{end.error()};
        // The cast gives null for a decoded object of another class, which is an error; an end
        // that was null already passes and stays empty.
        ends[i] = std::dynamic_pointer_cast<GraphicsBaseObject>(*end);
        if (*end && !ends[i])
            return Error{u"the end \"%1\" of a connection line is not a drawable"_s.arg(keys[i])};
    }
    // Set only after both ends have decoded, so a failure attaches neither. The first call
    // normally cannot place the line yet; the second does.
    setOriginObject(ends[0]);
    setDestionationObject(ends[1]);
    return success();
}
