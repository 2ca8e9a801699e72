#pragma once
// What the chart panes read of their descriptions and families alike: the person or family a
// description names, the family a chart starts from, a family's name for the pane's title and
// its children in birth order.

#include "model/FunctionPaneDescription.h"
#include "platform/store/ManagedObject.h"

#include <QList>
#include <QString>

class ChildRelation;
class Family;

// The object under the key; nullptr when it names none, another kind of object, or one that was
// deleted.
template <typename T> T *chartObjectIn(const FunctionPaneDescription &description, const QString &key)
{
    KeyValueCoding *value = KeyValueCoding::fromVariant(description.localFunctionPaneAttributes().value(key));
    ManagedObject *object = value ? value->asManagedObject() : nullptr;
    if (!object || object->isDeleted())
        return nullptr;
    return dynamic_cast<T *>(object);
}

namespace ChartPaneObjects {

// "familyObject", else the representative family of "personObject"; nullptr for neither.
Family *startFamily(const FunctionPaneDescription &description);
// The man's last name, else the woman's; empty when neither has one.
QString familyLastName(const Family *family);
// The display name: the localised text of the key, with a blank and the last name of the
// description's "familyObject" when it has one.
QString displayNameWithFamily(const QString &nameKey, const FunctionPaneDescription &description);
// The child relations with a child, by the child's birth date (undated ones last, in their order).
QList<ChildRelation *> childRelationsByBirthDate(const Family &family);

} // namespace ChartPaneObjects
