#include "model/Source.h"

#include "model/DateParser.h"
#include "model/FunctionPaneDescription.h"
#include "model/SourceContainer.h"
#include "model/SourceRelation.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QtDebug>

namespace {

const QString relationsKey = QStringLiteral("sourceRelations");
const QString containerKey = QStringLiteral("sourceContainer");

} // namespace

QString Source::title() const
{
    return stringForKey(QStringLiteral("title"));
}

void Source::setTitle(const QString &title)
{
    setStoredValue(QStringLiteral("title"), title);
}

QString Source::abbreviation() const
{
    return stringForKey(QStringLiteral("abbreviation"));
}

void Source::setAbbreviation(const QString &abbreviation)
{
    setStoredValue(QStringLiteral("abbreviation"), abbreviation);
}

QString Source::author() const
{
    return stringForKey(QStringLiteral("author"));
}

void Source::setAuthor(const QString &author)
{
    setStoredValue(QStringLiteral("author"), author);
}

QString Source::agency() const
{
    return stringForKey(QStringLiteral("agency"));
}

void Source::setAgency(const QString &agency)
{
    setStoredValue(QStringLiteral("agency"), agency);
}

QString Source::publication() const
{
    return stringForKey(QStringLiteral("publication"));
}

void Source::setPublication(const QString &publication)
{
    setStoredValue(QStringLiteral("publication"), publication);
}

QString Source::date() const
{
    return stringForKey(QStringLiteral("date"));
}

void Source::setDate(const QString &date)
{
    setStoredValue(QStringLiteral("date"), date);
}

QString Source::place() const
{
    return stringForKey(QStringLiteral("place"));
}

void Source::setPlace(const QString &place)
{
    setStoredValue(QStringLiteral("place"), place);
}

QString Source::referenceNumber() const
{
    return stringForKey(QStringLiteral("referenceNumber"));
}

void Source::setReferenceNumber(const QString &referenceNumber)
{
    setStoredValue(QStringLiteral("referenceNumber"), referenceNumber);
}

QString Source::referenceType() const
{
    return stringForKey(QStringLiteral("referenceType"));
}

void Source::setReferenceType(const QString &referenceType)
{
    setStoredValue(QStringLiteral("referenceType"), referenceType);
}

QString Source::text() const
{
    return stringForKey(QStringLiteral("text"));
}

void Source::setText(const QString &text)
{
    setStoredValue(QStringLiteral("text"), text);
}

QList<SourceRelation *> Source::sourceRelations() const
{
    return objectsOfClass<SourceRelation>(relationsKey);
}

Result<SourceRelation *> Source::addObjectToSource(SourceContainer *object)
{
    if (!object)
        return Error{QStringLiteral("No object to cite the source was given.")};
    if (isDeleted())
        return Error{QStringLiteral("A deleted source cannot be cited.")};
    if (object->context() != context())
        return Error{QStringLiteral("The citing object belongs to another document.")};
    if (object->isDeleted())
        return Error{QStringLiteral("A deleted object cannot cite a source.")};

    // Look among the object's citations: an object cites few sources, a source may have
    // hundreds of thousands of citations.
    for (ManagedObject *existing : object->sourceRelations()) {
        if (existing->objectForKey(QStringLiteral("source")) != this)
            continue;
        if (auto *relation = dynamic_cast<SourceRelation *>(existing))
            return relation;
        return Error{QStringLiteral("The citation of the object lacks its class.")};
    }

    const Result<ManagedObject *> inserted = context()->insertNewObject(QStringLiteral("SourceRelation"));
    if (!inserted)
        return Error{inserted.error()};
    auto *relation = dynamic_cast<SourceRelation *>(*inserted);
    Result<void> linked =
        relation ? relation->setValueForKey(QStringLiteral("source"), KeyValueCoding::toVariant(this))
                 : Result<void>(Error{QStringLiteral("Citations lack their class.")});
    if (linked)
        linked = relation->setValueForKey(containerKey, KeyValueCoding::toVariant(object));
    if (!linked) {
        // Take the half-made citation back, so that a refusal leaves no trace.
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context()->deleteObject(*inserted);
        return Error{linked.error()};
    }
    return relation;
}

Result<void> Source::removeObjectFromSource(SourceContainer *object)
{
    if (!object)
        return Error{QStringLiteral("No citing object was given.")};
    if (isDeleted())
        return Error{QStringLiteral("The source has been deleted.")};
    QList<ManagedObject *> citations;
    for (ManagedObject *relation : objectsForKey(relationsKey)) {
        if (relation->objectForKey(containerKey) == object)
            citations.append(relation);
    }
    for (ManagedObject *relation : citations) {
        if (const Result<void> deleted = context()->deleteObject(relation); !deleted)
            return deleted;
    }
    return success();
}

QString Source::objectsCount() const
{
    return QString::number(objectsCountAsNumber());
}

qint64 Source::objectsCountAsNumber() const
{
    return objectsForKey(relationsKey).size();
}

QDateTime Source::dateAsDate() const
{
    const QString text = date();
    return text.isEmpty() ? QDateTime() : DateParser::dateFromString(text);
}

Result<void> Source::setNilValueForKey(const QString &key)
{
    if (key == u"certainty")
        return setValueForKey(key, 0);
    return setValueForKey(key, QVariant());
}

QString Source::objectDescription() const
{
    return formatString(localizedString(QStringLiteral("_ObjectDescription_Source")), title());
}

QImage Source::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("Source.png"));
}

std::shared_ptr<FunctionPaneDescription> Source::objectEditFunctionPaneDescription() const
{
    auto description = FunctionPaneDescription::create(QStringLiteral("EditSourcePane"), context());
    description->localFunctionPaneAttributes().insert(QStringLiteral("sourceObject"),
                                                      KeyValueCoding::toVariant(this));
    return description;
}

QString Source::stringForSearching() const
{
    return title();
}

std::optional<QString> Source::dateStringForSearching() const
{
    return optionalString(primitiveValueForKey(QStringLiteral("date")));
}

bool Source::isEmpty() const
{
    static const char *const describing[] = {
        "abbreviation", "agency",          "author",        "date", "place",
        "publication",  "referenceNumber", "referenceType", "title"};
    for (const char *key : describing) {
        if (!primitiveValueForKey(QString::fromLatin1(key)).toString().isEmpty())
            return false;
    }
    // One citation alone does not make a blank source worth keeping.
    if (objectsForKey(relationsKey).size() > 1)
        return false;
    return MediaContainer::isEmpty();
}

std::optional<QVariant> Source::derivedValueForKey(const QString &key) const
{
    if (key == u"objectsCount")
        return objectsCount();
    if (key == u"objectsCountAsNumber")
        return objectsCountAsNumber();
    if (key == u"dateAsDate")
        return variantOfDate(dateAsDate());
    return MediaContainer::derivedValueForKey(key);
}
