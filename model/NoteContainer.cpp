#include "model/NoteContainer.h"
#include "model/BaseObject.h"

#include "model/Note.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QtDebug>

QList<Note *> NoteContainer::notes() const
{
    return objectsOfClass<Note>(QStringLiteral("notes"));
}

Note *NoteContainer::createNote()
{
    if (isDeleted()) {
        qWarning("Model: a deleted object cannot get a note");
        return nullptr;
    }
    const Result<ManagedObject *> inserted = context()->insertNewObject(QStringLiteral("Note"));
    if (!inserted) {
        qWarning().noquote() << "Model:" << inserted.error();
        return nullptr;
    }
    auto *note = dynamic_cast<Note *>(*inserted);
    if (!note) {
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context()->deleteObject(*inserted);
        qWarning("Model: the entity \"Note\" is not of the class Note");
        return nullptr;
    }
    BaseObject::setStoredValue(note, QStringLiteral("object"), KeyValueCoding::toVariant(this));
    note->setText(localizedString(QStringLiteral("_Note_NewNoteText")));
    return note;
}

bool NoteContainer::hasNote() const
{
    return !objectsForKey(QStringLiteral("notes")).isEmpty();
}

QImage NoteContainer::hasNoteIcon() const
{
    return hasNote() ? Images::imageNamed(QStringLiteral("HasNoteIcon.png")) : QImage();
}

QList<Note *> NoteContainer::allNotesWithNotesFromSubObjects() const
{
    return notes();
}

bool NoteContainer::isEmpty() const
{
    if (hasNote())
        return false;
    return BaseObject::isEmpty();
}

std::optional<QVariant> NoteContainer::derivedValueForKey(const QString &key) const
{
    if (key == u"hasNote")
        return hasNote();
    if (key == u"hasNoteIcon")
        return variantOfImage(hasNoteIcon());
    return BaseObject::derivedValueForKey(key);
}
