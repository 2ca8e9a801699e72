#pragma once
// The entity layer that gives an object its media: relations (entity "MediaRelation") each linking
// the container to one medium. The container does not own the media; its relations go with it.

#include "model/NoteContainer.h"

#include <QList>
#include <QSizeF>

class MediaContainer : public NoteContainer {
public:
    // The relation objects, in creation order.
    QList<ManagedObject *> mediaRelations() const;
    bool hasMedia() const;
    // The container's best picture fitted into the size; null when it has none. The picture choice
    // and its thumbnail come with the media classes; until then no container has a picture.
    virtual QImage bestImageWithSize(const QSizeF &size) const;

    bool isEmpty() const override;
};
