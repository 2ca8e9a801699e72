#include "model/MediaContainer.h"

QList<ManagedObject *> MediaContainer::mediaRelations() const
{
    return objectsForKey(QStringLiteral("mediaRelations"));
}

bool MediaContainer::hasMedia() const
{
    return !mediaRelations().isEmpty();
}

QImage MediaContainer::bestImageWithSize(const QSizeF &) const
{
    return {};
}

bool MediaContainer::isEmpty() const
{
    if (hasMedia())
        return false;
    return NoteContainer::isEmpty();
}
