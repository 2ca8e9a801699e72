#pragma once
// The entity layer that gives an object its source citations (entity "SourceRelation"), which go
// with their owner when it is deleted. The cited sources belong to the context.

#include "model/MediaContainer.h"

#include <QList>
#include <QSet>

class SourceContainer : public MediaContainer {
public:
    QList<ManagedObject *> sourceRelations() const;
    // The source of each citation in the relationship's order; citations without a source are
    // skipped and a source cited twice is listed twice.
    QList<ManagedObject *> allSources() const;
    // The cited sources once each; persons and families add those of their events and facts.
    virtual QSet<ManagedObject *> allSourcesForObjectAndSubObjects() const;

protected:
    // 0 when none of the events has a coordinate (or there are none), 2 when all have, else 1.
    static int coordinateStateOfEvents(const QList<ManagedObject *> &events);
    // The full coordinate icon for 2, the light one for 1, null for 0.
    static QImage coordinatesImageForState(int state);
};
