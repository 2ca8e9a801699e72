#pragma once
// The entity layer that gives an object its notes. The notes belong to the context and go with
// their owner when it is deleted.

#include "model/BaseObject.h"

#include <QList>

class Note;

class NoteContainer : public BaseObject {
public:
    QList<Note *> notes() const;

    // A new note of the receiver holding the localized new-note text; nullptr when the store refuses
    // the insertion (a deleted owner).
    Note *createNote();
    bool hasNote() const;
    // "HasNoteIcon.png" when the object has a note, else null.
    QImage hasNoteIcon() const;
    // The receiver's notes; persons and families add those of their events and facts.
    virtual QList<Note *> allNotesWithNotesFromSubObjects() const;

    bool isEmpty() const override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
