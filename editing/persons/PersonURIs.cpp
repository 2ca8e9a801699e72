/*
 * Writes persons to drag data as a property list of ID strings and turns such data back into
 * persons; uriStrings checks the form of the data before personsFromMimeData looks each string up
 * in the given context.
 */
#include "editing/persons/PersonURIs.h"

#include "model/ContextOperations.h"
#include "model/Person.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/ObjectContext.h"

#include <QMimeData>
#include <QVariantList>

QMimeData *PersonURIs::mimeDataForPersons(ObjectContext &context, const QList<Person *> &persons)
{
    QVariantList strings;
    for (Person *person : persons) {
        if (person)
            strings.append(ContextOperations::idForObject(context, person));
    }
    auto *data = new QMimeData;
    data->setData(type(), PropertyList::toData(strings, PropertyList::Format::Xml));
    return data;
}

QList<QString> PersonURIs::uriStrings(const QMimeData *data)
{
    if (!data || !data->hasFormat(type()))
        return {};
    const Result<QVariant> value = PropertyList::fromData(data->data(type()));
    if (!value || value->userType() != QMetaType::QVariantList)
        return {};
    QList<QString> strings;
    for (const QVariant &element : value->toList()) {
        // One element of another type rejects the whole array, so malformed data never gives a
        // partial list.
        if (element.userType() != QMetaType::QString)
            return {};
        strings.append(element.toString());
    }
    return strings;
}

QList<Person *> PersonURIs::personsFromMimeData(ObjectContext &context, const QMimeData *data)
{
    QList<Person *> persons;
    for (const QString &uri : uriStrings(data)) {
        // The cast gives nullptr for a null lookup result as well as for an object that is no
        // Person, so one test drops both.
        if (auto *person = dynamic_cast<Person *>(ContextOperations::objectForID(context, uri)))
            persons.append(person);
    }
    return persons;
}
