/*
 * Reads an object's citations and the sources behind them by key, and condenses the coordinates of
 * a list of events into a state that picks an icon. The set of sources is built from the list,
 * which in turn follows the citations.
 */
#include "model/SourceContainer.h"

#include "platform/images/Images.h"

QList<ManagedObject *> SourceContainer::sourceRelations() const
{
    return objectsForKey(QStringLiteral("sourceRelations"));
}

QList<ManagedObject *> SourceContainer::allSources() const
{
    QList<ManagedObject *> sources;
    const QList<ManagedObject *> relations = sourceRelations();
    for (ManagedObject *relation : relations) {
        if (ManagedObject *source = relation->objectForKey(QStringLiteral("source")))
            sources.append(source);
    }
    return sources;
}

QSet<ManagedObject *> SourceContainer::allSourcesForObjectAndSubObjects() const
{
    // One named list supplies both iterators; two separate calls would give iterators into two
    // different temporaries.
    const QList<ManagedObject *> sources = allSources();
    return QSet<ManagedObject *>(sources.begin(), sources.end());
}

int SourceContainer::coordinateStateOfEvents(const QList<ManagedObject *> &events)
{
    qsizetype withCoordinate = 0;
    for (const ManagedObject *event : events) {
        if (event->objectForKey(QStringLiteral("coordinate")))
            ++withCoordinate;
    }
    // Without this early return an empty list would compare 0 with 0 below and answer 2.
    if (withCoordinate == 0)
        return 0;
    return withCoordinate == events.size() ? 2 : 1;
}

QImage SourceContainer::coordinatesImageForState(int state)
{
    if (state == 2)
        return Images::imageNamed(QStringLiteral("SmallHasCoordinateIcon.png"));
    if (state == 1)
        return Images::imageNamed(QStringLiteral("SmallHasCoordinateLightIcon.png"));
    return {};
}
