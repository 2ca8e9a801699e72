#pragma once
// The abstract region assignment of a media relation: which part of a medium shows the relation's
// container. Only pictures have one (MediaRelationAssignmentPicture). Owned by the context; it
// goes with its relation.

#include "platform/store/ManagedObject.h"

class MediaRelation;

class BaseMediaRelationAssignment : public ManagedObject {
public:
    // The relation that carries the assignment; nullptr once it was unlinked.
    MediaRelation *mediaRelation() const;
};
