#include "model/Note.h"

#include "model/FunctionPaneDescription.h"
#include "model/NoteContainer.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"

QString Note::text() const
{
    return stringForKey(QStringLiteral("text"));
}

void Note::setText(const QString &text)
{
    setStoredValue(QStringLiteral("text"), text);
}

NoteContainer *Note::object() const
{
    return dynamic_cast<NoteContainer *>(objectForKey(QStringLiteral("object")));
}

QString Note::textWithoutLineBreaks() const
{
    QString result = text();
    result.replace(u'\r', u';');
    result.replace(u'\n', u';');
    return result;
}

QString Note::stringForSearching() const
{
    return text();
}

QString Note::objectDescription() const
{
    const NoteContainer *owner = object();
    return formatString(localizedString(QStringLiteral("_ObjectDescription_Note")),
                        owner ? QVariant(owner->objectDescription()) : QVariant());
}

QImage Note::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("Note.png"));
}

std::shared_ptr<FunctionPaneDescription> Note::objectEditFunctionPaneDescription() const
{
    const NoteContainer *owner = object();
    return owner ? owner->objectEditFunctionPaneDescription() : nullptr;
}

bool Note::isEmpty() const
{
    const QString text = primitiveValueForKey(QStringLiteral("text")).toString();
    if (!text.isEmpty() && text != localizedString(QStringLiteral("_Note_NewNoteText")))
        return false;
    return BaseObject::isEmpty();
}

std::optional<QVariant> Note::derivedValueForKey(const QString &key) const
{
    if (key == u"textWithoutLineBreaks")
        return textWithoutLineBreaks();
    return BaseObject::derivedValueForKey(key);
}
