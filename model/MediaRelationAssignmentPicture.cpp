/*
 * Converts the region between a QRectF and the keyed archive kept in the assignment's data
 * attribute; insertion and setRect both encode through archivedRect, and rect decodes.
 */
#include "model/MediaRelationAssignmentPicture.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QtDebug>

namespace {

const QString rectDataKey = QStringLiteral("rectData");

} // namespace

QByteArray MediaRelationAssignmentPicture::archivedRect(const QRectF &rect)
{
    return KeyedArchiver::archivedDataWithRootObject(QVariant(rect));
}

void MediaRelationAssignmentPicture::awakeFromInsert()
{
    // The base class sets up its part first. The default is centred: 0.4 + 0.2 = 0.6, which leaves
    // 0.4 free on each side.
    BaseMediaRelationAssignment::awakeFromInsert();
    // The entity's own attribute: the primitive setter refuses only unknown keys.
    (void)setPrimitiveValueForKey(rectDataKey, archivedRect(QRectF(0.4, 0.4, 0.2, 0.2)));
}

void MediaRelationAssignmentPicture::setRect(const QRectF &rect)
{
    if (const Result<void> set = setValueForKey(rectDataKey, archivedRect(rect)); !set)
        qWarning().noquote() << "MediaRelationAssignmentPicture:" << set.error();
}

QRectF MediaRelationAssignmentPicture::rect() const
{
    // A negative width and height cannot be mistaken for a real region, so callers can tell "none"
    // from a stored rectangle.
    const QRectF none(-1, -1, -1, -1);
    const QByteArray data = dataForKey(rectDataKey);
    if (data.isEmpty())
        return none;
    const Result<QVariant> value =
        KeyedUnarchiver::unarchiveObjectWithData(data, {QStringLiteral("NSValue")});
    // An archive may decode well and still hold another kind of value, hence the type check.
    if (!value || value->typeId() != QMetaType::QRectF) {
        qWarning().noquote() << "MediaRelationAssignmentPicture: the stored region cannot be read:"
                             << (value ? QStringLiteral("not a rectangle") : value.error());
        return none;
    }
    return value->toRectF();
}
