#pragma once
// The "personURIs" drag data: a property list array of strings, one per dragged person in the
// order given, each the person's object-ID URI. Reading takes the data only as that array of
// strings and resolves every string through the receiving context, so a string of another
// document, a deleted person, an object of another entity or anything malformed resolves to nothing.

#include <QList>
#include <QString>

class ObjectContext;
class Person;
class QMimeData;

namespace PersonURIs {

inline const QString &type()
{
    static const QString name = QStringLiteral("personURIs");
    return name;
}

// New drag data for the persons (the caller owns it); nullptr persons are skipped.
QMimeData *mimeDataForPersons(ObjectContext &context, const QList<Person *> &persons);
// The URI strings of the data; empty when the data is not an array of strings.
QList<QString> uriStrings(const QMimeData *data);
// The persons the data names that live in the context, in the data's order; the rest is dropped.
QList<Person *> personsFromMimeData(ObjectContext &context, const QMimeData *data);

} // namespace PersonURIs
