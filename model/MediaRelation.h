#pragma once
// The link between a media container and one medium, with the float `order` by which the
// container shows its media, and optionally the region of the medium that shows the container.
// A plain managed object (no dates, notes or label), owned by the context; it goes with its
// container and with its medium.

#include "platform/store/ManagedObject.h"

#include <QImage>

class BaseMedia;
class BaseMediaRelationAssignment;
class MediaContainer;

class MediaRelation final : public ManagedObject {
public:
    // Stored keys.
    double order() const;
    void setOrder(double order);
    MediaContainer *mediaContainer() const;
    BaseMedia *baseMedia() const;
    BaseMediaRelationAssignment *mediaRelationAssignment() const;

    bool hasMediaRelationAssignment() const;
    // "SmallHasMediaRelationAssignmentIcon.png" when the relation has an assignment, else null.
    QImage hasMediaRelationAssignmentIcon() const;
    // true creates an assignment when there is none (an existing one stays); false unlinks the
    // assignment without deleting it.
    void setHasMediaRelationAssignment(bool has);
    // Deletes the current assignment, then inserts a fresh one of the entity the medium names
    // (pictures only) and links it. nullptr for media without an assignment entity, a relation
    // without a medium, or a refused insertion (logged); then no assignment is left.
    BaseMediaRelationAssignment *createMediaRelationAssignment();

    // The derived keys "hasMediaRelationAssignment" and "hasMediaRelationAssignmentIcon".
    QVariant valueForKey(const QString &key) const override;
    Result<void> setValueForUndefinedKey(const QString &key, const QVariant &value) override;
};
