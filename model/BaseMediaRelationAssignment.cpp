/*
 * Finds the relation by a checked cast; another class gives nullptr.
 */
#include "model/BaseMediaRelationAssignment.h"

#include "model/MediaRelation.h"

MediaRelation *BaseMediaRelationAssignment::mediaRelation() const
{
    return dynamic_cast<MediaRelation *>(objectForKey(QStringLiteral("mediaRelation")));
}
