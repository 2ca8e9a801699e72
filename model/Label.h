#pragma once
// A titled, coloured tag of the document that any entity can carry (BaseObject's `label`). A plain
// managed object owned by its context: no dates, notes or label of its own. The colour is stored
// in `color` as a keyed archive of the colour; a new label titles itself "_Label_DefaultTitle" and
// takes a pseudo-random colour.

#include "platform/foundation/Result.h"
#include "platform/store/ManagedObject.h"

#include <QByteArray>
#include <QColor>
#include <QString>

class Label final : public ManagedObject {
public:
    // Registers the class for the entity "Label"; further calls do nothing.
    static void registerLabelClass();

    // Stored keys.
    QString title() const;
    void setTitle(const QString &title);
    // The stored colour; invalid when none is stored or the stored bytes cannot be read.
    QColor color() const;
    // Refuses an invalid colour (changing nothing).
    Result<void> setColor(const QColor &color);

    // The bytes `color` holds for a colour: a keyed archive; empty for an invalid colour.
    static QByteArray archivedColor(const QColor &color);
    // The colour of such bytes; invalid for bytes that are not a colour archive.
    static QColor unarchivedColor(const QByteArray &data);

    // Default title and a random opaque colour, as primitive values (no undo record).
    void awakeFromInsert() override;
};
