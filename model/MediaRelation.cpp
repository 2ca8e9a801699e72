/*
 * Reads and writes the relation's stored keys through key-value access, and makes, replaces or
 * unlinks its region assignment. The typed getters look an object up by key and cast it, so an
 * unset key and an object of another class both answer nullptr. Switching the assignment on runs
 * createMediaRelationAssignment, which asks the medium for an entity name, inserts an object of
 * that entity and links it. The two derived keys are answered here before the base class is asked,
 * so code that works by key can read the flag and its icon, and write the flag.
 */
#include "model/MediaRelation.h"

#include "model/BaseMedia.h"
#include "model/BaseMediaRelationAssignment.h"
#include "model/MediaContainer.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QtDebug>

namespace {

const QString orderKey = QStringLiteral("order");
const QString assignmentKey = QStringLiteral("mediaRelationAssignment");
const QString hasAssignmentKey = QStringLiteral("hasMediaRelationAssignment");

} // namespace

double MediaRelation::order() const
{
    return doubleForKey(orderKey);
}

void MediaRelation::setOrder(double order)
{
    if (const Result<void> set = setValueForKey(orderKey, order); !set)
        qWarning().noquote() << "MediaRelation:" << set.error();
}

MediaContainer *MediaRelation::mediaContainer() const
{
    return dynamic_cast<MediaContainer *>(objectForKey(QStringLiteral("mediaContainer")));
}

BaseMedia *MediaRelation::baseMedia() const
{
    return dynamic_cast<BaseMedia *>(objectForKey(QStringLiteral("baseMedia")));
}

BaseMediaRelationAssignment *MediaRelation::mediaRelationAssignment() const
{
    return dynamic_cast<BaseMediaRelationAssignment *>(objectForKey(assignmentKey));
}

bool MediaRelation::hasMediaRelationAssignment() const
{
    // Any linked object counts, whatever its class: the cast made by mediaRelationAssignment is
    // not applied here.
    return objectForKey(assignmentKey) != nullptr;
}

QImage MediaRelation::hasMediaRelationAssignmentIcon() const
{
    return hasMediaRelationAssignment()
               ? Images::imageNamed(QStringLiteral("SmallHasMediaRelationAssignmentIcon.png"))
               : QImage();
}

void MediaRelation::setHasMediaRelationAssignment(bool has)
{
    if (has) {
        // A failure is logged where the assignment is made.
        if (!hasMediaRelationAssignment())
            (void)createMediaRelationAssignment();
        return;
    }
    if (!hasMediaRelationAssignment())
        return;
    // The assignment object stays in the context, without a relation.
    if (const Result<void> set = setValueForKey(assignmentKey, QVariant()); !set)
        qWarning().noquote() << "MediaRelation:" << set.error();
}

BaseMediaRelationAssignment *MediaRelation::createMediaRelationAssignment()
{
    if (isDeleted()) {
        qWarning("MediaRelation: a deleted relation cannot get a region assignment");
        return nullptr;
    }
    // The old assignment goes before the medium is asked, so a relation whose medium names no
    // entity ends up with none instead of keeping an outdated region. A refused deletion is logged
    // and the work goes on.
    if (ManagedObject *old = objectForKey(assignmentKey)) {
        if (const Result<void> deleted = context()->deleteObject(old); !deleted)
            qWarning().noquote() << "MediaRelation:" << deleted.error();
    }
    const BaseMedia *media = baseMedia();
    const std::optional<QString> entityName =
        media ? media->entityNameForMediaRelationAssignment() : std::nullopt;
    if (!entityName)
        return nullptr;
    const Result<ManagedObject *> inserted = context()->insertNewObject(*entityName);
    if (!inserted) {
        qWarning().noquote() << "MediaRelation:" << inserted.error();
        return nullptr;
    }
    auto *assignment = dynamic_cast<BaseMediaRelationAssignment *>(*inserted);
    // The entity decides the class of the inserted object, so the cast has to confirm it. A wrong
    // class becomes an Error here and takes the same path as a refused link, where the new object
    // is removed again.
    const Result<void> linked = assignment
                                    ? setValueForKey(assignmentKey, KeyValueCoding::toVariant(assignment))
                                    : Result<void>(Error{QStringLiteral("the entity %1 is no region "
                                                                        "assignment")
                                                             .arg(*entityName)});
    if (!linked) {
        qWarning().noquote() << "MediaRelation:" << linked.error();
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context()->deleteObject(*inserted);
        return nullptr;
    }
    return assignment;
}

QVariant MediaRelation::valueForKey(const QString &key) const
{
    if (key == hasAssignmentKey)
        return hasMediaRelationAssignment();
    if (key == u"hasMediaRelationAssignmentIcon") {
        const QImage icon = hasMediaRelationAssignmentIcon();
        // A null image becomes an invalid variant, so a reader by key gets no value instead of an
        // empty picture.
        return icon.isNull() ? QVariant() : QVariant::fromValue(icon);
    }
    return ManagedObject::valueForKey(key);
}

Result<void> MediaRelation::setValueForUndefinedKey(const QString &key, const QVariant &value)
{
    if (key == hasAssignmentKey) {
        // An invalid variant converts to false, so writing no value unlinks the assignment.
        setHasMediaRelationAssignment(value.toBool());
        return success();
    }
    return ManagedObject::setValueForUndefinedKey(key, value);
}
