#pragma once
// A titled, coloured tag of the document that any entity can carry (BaseObject's `label`). A plain
// managed object owned by its context: no dates, notes or label of its own. The colour is stored
// in `color` as a keyed archive of the colour; a new label titles itself "_Label_DefaultTitle" and
// takes a pseudo-random colour. Lists show its 16 by 16 `icon`, drawn from the colour; every place
// that sets labels offers the same menu of the document's labels (labelMenu…).

#include "model/MenuItemData.h"

#include "platform/foundation/Result.h"
#include "platform/store/ManagedObject.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class BaseObject;
class ObjectContext;

class Label final : public ManagedObject {
public:
    // Registers the class for the entity "Label" and makes observers of `icon` hear of changes of
    // `color`; further calls do nothing.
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

    // A new 16 by 16 image: the label colour in the shape of "LabelColorMask.png" over
    // "LabelUnderlay.png". Without a readable colour only the underlay shows.
    QImage icon() const;
    // Ascending order by title, compared as plain strings (upper-case letters before lower-case
    // ones): -1, 0 or 1. An untitled label sorts as the empty title.
    int compare(const Label &other) const;

    // The label menu: the no-label item ("_SharedSubView_Label_NoLabelPopUpItem", tag -1, no
    // represented object), a separator, then every label of the context by ascending title, tagged
    // 1, 2, 3 … with its title, icon and itself as represented object. Every item but the separator
    // sends the action. selectedLabels are the label values of a selection, nullptr standing for an
    // object without a label: the no-label item is marked when they hold nullptr or are empty, a
    // label item when they hold that label; the mark is Mixed when they are more than one value,
    // else On. Labels that cannot be fetched read as none (logged).
    static MenuData labelMenuWithManagedObjectContextAndSelectedLabels(ObjectContext &context,
                                                                       const QList<Label *> &selectedLabels,
                                                                       MenuAction action);
    // The same menu for the distinct label values of the objects, in their order (nullptr once when
    // any object has no label). nullptr objects are skipped.
    static MenuData labelMenuWithManagedObjectContextAndBaseObjects(ObjectContext &context,
                                                                    const QList<BaseObject *> &objects,
                                                                    MenuAction action);

    // Stored keys, then the derived key "icon".
    QVariant valueForKey(const QString &key) const override;

    // Default title and a random opaque colour, as primitive values (no undo record).
    void awakeFromInsert() override;
};
