/*
 * Builds a linked graph of entities, attributes and relationships from a JSON description, and
 * converts loose values to the types the attributes declare. Loading by name leads through the
 * file to the JSON text and then to build, which works in passes: declarations, numbers, parents,
 * inherited slots, inverses and defaults. Each pass relies on the ones before it, so their order
 * matters. The first error ends the build and the unfinished model is dropped. Lookups by name
 * afterwards go through hashes, with caches that remember the names found.
 */
#include "platform/store/ObjectModel.h"

#include "platform/foundation/Resources.h"
#include "platform/store/KeyValueCoding.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace {

struct TypeName {
    AttributeType type;
    const char *name;
};

// Read in both directions, by typeFromName for the JSON and by typeName for messages, so a type
// missing here could neither be declared nor named.
constexpr TypeName typeNames[] = {
    {AttributeType::String, "string"},       {AttributeType::Boolean, "boolean"},
    {AttributeType::Integer16, "integer16"}, {AttributeType::Integer32, "integer32"},
    {AttributeType::Integer64, "integer64"}, {AttributeType::Float, "float"},
    {AttributeType::Double, "double"},       {AttributeType::Date, "date"},
    {AttributeType::Binary, "binary"},
};

// The match is exact, including case. An unknown name gives no type, which build reports with the
// attribute's name.
std::optional<AttributeType> typeFromName(const QString &name)
{
    for (const TypeName &entry : typeNames) {
        if (name == QLatin1String(entry.name))
            return entry.type;
    }
    return std::nullopt;
}

// Booleans count as numbers here, so coerce turns true into 1 for an integer attribute. Strings do
// not count; the callers parse them on their own.
bool isNumeric(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The errors carry no text because coerce replaces them with its own message, which names the key
// and the entity.
Result<qint64> toInteger(const QVariant &value, qint64 low, qint64 high)
{
    bool ok = false;
    qint64 number = 0;
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        // The bounds are tested before the fraction is cut off: 32767.5 is refused for a 16-bit
        // integer, though 32767 would fit. Within the bounds, 3.9 becomes 3 and -3.9 becomes -3.
        if (d < double(low) || d > double(high))
            return Error{};
        number = qint64(d);
        ok = true;
    } else if (value.metaType().id() == QMetaType::QString) {
        // The whole trimmed text has to be an integer: " 12 " gives 12, while "12.5" and an empty
        // text fail.
        number = value.toString().trimmed().toLongLong(&ok);
    } else if (value.metaType().id() == QMetaType::Int || value.metaType().id() == QMetaType::LongLong) {
        number = KeyValueCoding::integerFromVariant(value);
        ok = true;
    } else if (isNumeric(value)) {
        number = value.toLongLong(&ok);
    }
    // Catches both a text that did not parse and a number outside the attribute's width.
    if (!ok || number < low || number > high)
        return Error{};
    return number;
}

// Names a value in an error message: at most its first 40 characters, or its type when it has no
// text. An empty string is therefore shown as QString.
QString describe(const QVariant &value)
{
    const QString text = value.toString();
    if (!text.isEmpty())
        return u'“' + text.left(40) + u'”';
    return QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "value");
}

} // namespace

QString AttributeDescription::typeName(AttributeType type)
{
    for (const TypeName &entry : typeNames) {
        if (entry.type == type)
            return QLatin1String(entry.name);
    }
    return {};
}

// Returns the value in the attribute's own type, or an error. An absent value stays absent and is
// no error, even for an attribute that is not optional.
Result<QVariant> AttributeDescription::coerce(const QVariant &value) const
{
    // Strings and byte arrays go on to the switch even when null, where they are treated as
    // values: a null string is kept by a string attribute and reads as false for a boolean one.
    if (!value.isValid() || (value.isNull() && value.metaType().id() != QMetaType::QString &&
                             value.metaType().id() != QMetaType::QByteArray))
        return QVariant();
    const auto fail = [&]() -> Result<QVariant> {
        return Error{QStringLiteral("The value %1 is not a valid %2 for the key “%3” of entity “%4”.")
                         .arg(describe(value), typeName(m_type), m_name, m_entity->name())};
    };
    switch (m_type) {
    case AttributeType::String:
        if (value.metaType().id() == QMetaType::QString)
            return value;
        // Numbers become their text, so 5 is stored as "5". Dates are refused, not formatted.
        if (isNumeric(value) || value.metaType().id() == QMetaType::QByteArray)
            return QVariant(value.toString());
        return fail();
    case AttributeType::Boolean:
        if (value.metaType().id() == QMetaType::Bool)
            return value;
        // Anything but zero is true, so 0.5 is too.
        if (isNumeric(value))
            return QVariant(value.toDouble() != 0);
        if (value.metaType().id() == QMetaType::QString) {
            // Texts are compared without case or outer spaces, and an empty one means false. Other
            // words fail, so "maybe" does not silently become false.
            const QString text = value.toString().trimmed().toLower();
            if (text == u"1" || text == u"yes" || text == u"true")
                return QVariant(true);
            if (text == u"0" || text == u"no" || text == u"false" || text.isEmpty())
                return QVariant(false);
        }
        return fail();
    case AttributeType::Integer16: {
        const Result<qint64> number =
            toInteger(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        // Held as an int, like the 32-bit type: only the range differs, so 40000 fails here and
        // passes there.
        return number ? Result<QVariant>(QVariant(int(*number))) : fail();
    }
    case AttributeType::Integer32: {
        const Result<qint64> number =
            toInteger(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        return number ? Result<QVariant>(QVariant(int(*number))) : fail();
    }
    case AttributeType::Integer64: {
        const Result<qint64> number =
            toInteger(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        return number ? Result<QVariant>(QVariant(*number)) : fail();
    }
    case AttributeType::Float:
    case AttributeType::Double: {
        // ok starts as the answer for numbers and is set anew by the parsing of a string, so one
        // check after both covers every other type.
        bool ok = isNumeric(value);
        double number = ok ? value.toDouble() : 0.0;
        if (value.metaType().id() == QMetaType::QString)
            number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return fail();
        // Narrowing to float here gives the value in memory single precision, so 0.1 becomes the
        // nearest float and not the nearest double.
        return m_type == AttributeType::Float ? QVariant(float(number)) : QVariant(number);
    }
    // Only a valid QDateTime passes. Text is not parsed here, which is why build converts a date
    // default before it calls coerce.
    case AttributeType::Date:
        if (value.metaType().id() == QMetaType::QDateTime) {
            const QDateTime date = value.toDateTime();
            return date.isValid() ? Result<QVariant>(value) : fail();
        }
        return fail();
    // Text is not taken as bytes; build decodes a default from Base64 first.
    case AttributeType::Binary:
        if (value.metaType().id() == QMetaType::QByteArray)
            return value;
        return fail();
    }
    // Each case above returns, so this is reached only with a type outside the enumeration's
    // listed values.
    return fail();
}

// Walks up from the entity itself, so an entity is a kind of itself and of each ancestor, but not
// of its subentities. A null argument gives false.
bool EntityDescription::isKindOf(const EntityDescription *other) const
{
    for (const EntityDescription *entity = this; entity; entity = entity->m_parent) {
        if (entity == other)
            return true;
    }
    return false;
}

// The hash already holds the inherited keys, so no walk over the parents is needed. Only hits are
// remembered; an unknown name is looked up in the hash again each time.
const PropertyDescription *EntityDescription::propertyByHash(const QString &name) const
{
    const PropertyDescription *property = m_byName.value(name);
    if (property)
        m_keyCache.remember(name, property);
    return property;
}

// Null for an unknown name and also for a relationship's name. The check of the kind is what makes
// the static cast valid.
const AttributeDescription *EntityDescription::attribute(const QString &name) const
{
    const PropertyDescription *property = this->property(name);
    return property && property->isAttribute() ? static_cast<const AttributeDescription *>(property)
                                               : nullptr;
}

const RelationshipDescription *EntityDescription::relationship(const QString &name) const
{
    const PropertyDescription *property = this->property(name);
    return property && !property->isAttribute() ? static_cast<const RelationshipDescription *>(property)
                                                : nullptr;
}

// As with the properties, only names that exist enter the cache.
const EntityDescription *ObjectModel::entityByHash(const QString &name) const
{
    const EntityDescription *entity = m_byName.value(name);
    if (entity)
        m_entityCache.remember(name, entity);
    return entity;
}

ObjectModel::ObjectModel() = default;
ObjectModel::~ObjectModel() = default;

Result<std::shared_ptr<ObjectModel>> ObjectModel::named(const QString &name)
{
    const QString path = Resources::pathForResource(name, QStringLiteral("json"), QStringLiteral("models"));
    if (path.isEmpty())
        return Error{QStringLiteral("There is no object model named “%1” among the resources.").arg(name)};
    return fromFile(path);
}

Result<std::shared_ptr<ObjectModel>> ObjectModel::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{
            QStringLiteral("The object model “%1” cannot be read: %2").arg(path, file.errorString())};
    return fromJson(file.readAll(), path);
}

// The source name serves only the error messages. The model is handed out after build has
// succeeded, so callers do not see a half-linked one.
Result<std::shared_ptr<ObjectModel>> ObjectModel::fromJson(const QByteArray &json, const QString &sourceName)
{
    std::shared_ptr<ObjectModel> model(new ObjectModel);
    const Result<void> built = model->build(json, sourceName);
    if (!built)
        return Error{built.error()};
    return model;
}

// Numbers start at 1: with three entities, 1 to 3 map to the indexes 0 to 2, while 0 and 4 give
// null.
const EntityDescription *ObjectModel::entityWithNumber(int number) const
{
    if (number < 1 || number > int(m_entities.size()))
        return nullptr;
    return m_entities[number - 1];
}

// Clears each entity and not just the roots, because build has copied inherited class names down
// into the subentities.
void ObjectModel::removeAllCustomClasses()
{
    for (const std::unique_ptr<EntityDescription> &entity : m_owned)
        entity->m_className.clear();
}

// Expects a fresh model, since the passes append to its lists without clearing them. After an
// error the members stay partly filled.
Result<void> ObjectModel::build(const QByteArray &json, const QString &sourceName)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        return Error{QStringLiteral("The object model “%1” is not valid JSON: %2 at offset %3.")
                         .arg(sourceName, parseError.errorString())
                         .arg(parseError.offset)};
    }
    const auto fail = [&](const QString &message) -> Result<void> {
        return Error{QStringLiteral("The object model “%1” is invalid: %2").arg(sourceName, message)};
    };
    if (!document.isObject())
        return fail(QStringLiteral("the top level is not an object."));
    const QJsonObject top = document.object();
    m_name = top.value(u"name").toString();
    if (m_name.isEmpty())
        return fail(QStringLiteral("it has no \"name\"."));
    const QJsonValue version = top.value(u"version");
    // The version may be written as a number or as text: 2 and "2" both give "2". A missing one
    // gives an empty string and is no error.
    m_version = version.isDouble() ? QString::number(version.toDouble()) : version.toString();
    if (!top.value(u"entities").isArray())
        return fail(QStringLiteral("it has no \"entities\" array."));

    // Entities and their own properties.
    for (const QJsonValue &entityValue : top.value(u"entities").toArray()) {
        // An element that is not an object reads as an empty one, and so fails the check for a
        // name.
        const QJsonObject object = entityValue.toObject();
        auto entity = std::make_unique<EntityDescription>();
        entity->m_name = object.value(u"name").toString();
        if (entity->m_name.isEmpty())
            return fail(QStringLiteral("an entity has no name."));
        if (m_byName.contains(entity->m_name))
            return fail(QStringLiteral("the entity “%1” is declared twice.").arg(entity->m_name));
        // The parent is kept by name for now, as it may be declared further down in the array.
        entity->m_parentName = object.value(u"parent").toString();
        entity->m_abstract = object.value(u"abstract").toBool(false);
        entity->m_className = object.value(u"class").toString();
        // Attributes and relationships share one set because they share one namespace of keys: an
        // attribute and a relationship of the same name are refused.
        QSet<QString> names;
        for (const QJsonValue &attributeValue : object.value(u"attributes").toArray()) {
            const QJsonObject a = attributeValue.toObject();
            auto attribute = std::make_unique<AttributeDescription>();
            attribute->m_name = a.value(u"name").toString();
            attribute->m_entity = entity.get();
            // Properties are optional unless the JSON says otherwise.
            attribute->m_optional = a.value(u"optional").toBool(true);
            attribute->m_indexed = a.value(u"indexed").toBool(false);
            if (attribute->m_name.isEmpty())
                return fail(QStringLiteral("an attribute of entity “%1” has no name.").arg(entity->m_name));
            const auto type = typeFromName(a.value(u"type").toString());
            if (!type) {
                return fail(QStringLiteral("the attribute “%1” of entity “%2” has the unknown type “%3”.")
                                .arg(attribute->m_name, entity->m_name, a.value(u"type").toString()));
            }
            attribute->m_type = *type;
            // A default of null means the same as none at all.
            if (a.contains(u"default") && !a.value(u"default").isNull()) {
                QVariant raw = a.value(u"default").toVariant();
                // JSON has no dates or bytes, so these defaults are written as text, in ISO format
                // or Base64, and converted before coerce checks their type.
                if (*type == AttributeType::Date)
                    raw = QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
                else if (*type == AttributeType::Binary)
                    raw = QByteArray::fromBase64(raw.toString().toLatin1());
                const Result<QVariant> coerced = attribute->coerce(raw);
                // coerce lets a null variant through as no value, so the parsed date is checked
                // for itself too. A text that is no date then fails instead of leaving the
                // attribute without a default.
                if (!coerced || (*type == AttributeType::Date && !raw.toDateTime().isValid())) {
                    return fail(
                        QStringLiteral("the default of attribute “%1” of entity “%2” is not a %3.")
                            .arg(attribute->m_name, entity->m_name, AttributeDescription::typeName(*type)));
                }
                attribute->m_default = *coerced;
            }
            if (names.contains(attribute->m_name))
                return fail(QStringLiteral("the key “%1” of entity “%2” is declared twice.")
                                .arg(attribute->m_name, entity->m_name));
            names.insert(attribute->m_name);
            // The list keeps plain pointers in the order of declaration, attributes before
            // relationships, and the slots later follow it. m_owned holds the ownership, and the
            // pointer has to be taken before the move.
            entity->m_ownProperties.push_back(attribute.get());
            entity->m_owned.push_back(std::move(attribute));
        }
        for (const QJsonValue &relationshipValue : object.value(u"relationships").toArray()) {
            const QJsonObject r = relationshipValue.toObject();
            auto relationship = std::make_unique<RelationshipDescription>();
            relationship->m_name = r.value(u"name").toString();
            relationship->m_entity = entity.get();
            relationship->m_optional = r.value(u"optional").toBool(true);
            relationship->m_toMany = r.value(u"toMany").toBool(false);
            relationship->m_destinationName = r.value(u"destination").toString();
            relationship->m_inverseName = r.value(u"inverse").toString();
            if (relationship->m_name.isEmpty())
                return fail(QStringLiteral("a relationship of entity “%1” has no name.").arg(entity->m_name));
            // A missing rule means nullify; an unknown word is an error and not a fallback.
            const QString rule = r.value(u"deleteRule").toString(QStringLiteral("nullify"));
            if (rule == u"nullify")
                relationship->m_deleteRule = DeleteRule::Nullify;
            else if (rule == u"cascade")
                relationship->m_deleteRule = DeleteRule::Cascade;
            else if (rule == u"deny")
                relationship->m_deleteRule = DeleteRule::Deny;
            else
                return fail(
                    QStringLiteral("the relationship “%1” of entity “%2” has the unknown delete rule “%3”.")
                        .arg(relationship->m_name, entity->m_name, rule));
            if (names.contains(relationship->m_name))
                return fail(QStringLiteral("the key “%1” of entity “%2” is declared twice.")
                                .arg(relationship->m_name, entity->m_name));
            names.insert(relationship->m_name);
            entity->m_ownProperties.push_back(relationship.get());
            entity->m_owned.push_back(std::move(relationship));
        }
        // Moving the unique_ptr leaves the entity at its address, so the pointers in the hash and
        // in its properties stay valid.
        m_byName.insert(entity->m_name, entity.get());
        m_owned.push_back(std::move(entity));
    }
    if (m_owned.empty())
        return fail(QStringLiteral("it has no entities."));

    // Numbers in alphabetical order.
    std::vector<EntityDescription *> sorted;
    for (const auto &entity : m_owned)
        sorted.push_back(entity.get());
    // Sorting makes the numbers independent of the order in the JSON: B, A, C get 2, 1, 3. A new
    // entity shifts the numbers of those after it in the alphabet.
    std::sort(sorted.begin(), sorted.end(),
              [](const EntityDescription *a, const EntityDescription *b) { return a->m_name < b->m_name; });
    for (size_t i = 0; i < sorted.size(); ++i) {
        sorted[i]->m_number = int(i) + 1;
        m_entities.push_back(sorted[i]);
    }

    // Parents, with a guard against cycles.
    for (EntityDescription *entity : sorted) {
        if (entity->m_parentName.isEmpty())
            continue;
        // All entities are in the hash by now, so a parent is found wherever it was declared.
        const EntityDescription *parent = m_byName.value(entity->m_parentName);
        if (!parent)
            return fail(QStringLiteral("the entity “%1” has the unknown parent “%2”.")
                            .arg(entity->m_name, entity->m_parentName));
        entity->m_parent = parent;
        // As the children are visited in sorted order, each parent lists its subentities
        // alphabetically.
        const_cast<EntityDescription *>(parent)->m_subentities.push_back(entity);
    }
    for (EntityDescription *entity : sorted) {
        int depth = 0;
        const EntityDescription *top = entity;
        while (top->m_parent) {
            top = top->m_parent;
            // A proper chain has fewer steps than there are entities, so more steps mean a cycle.
            // Two entities that are each other's parent fail at step 3. The upward walks after
            // this check rely on it to end.
            if (++depth > int(sorted.size()))
                return fail(QStringLiteral("the entity “%1” is its own ancestor.").arg(entity->m_name));
        }
        entity->m_root = top;
        // Enters the entity in its own family and in that of each ancestor, so a family holds an
        // entity and all its descendants, by number.
        for (const EntityDescription *up = entity; up; up = up->m_parent)
            const_cast<EntityDescription *>(up)->m_family.push_back(entity);
    }
    // Roots get their indexes in a pass of their own, because a subentity may sort before its root
    // and would copy an index not yet set.
    for (EntityDescription *entity : sorted) {
        if (!entity->m_parent) {
            entity->m_rootIndex = int(m_roots.size());
            m_roots.push_back(entity);
        }
    }
    for (EntityDescription *entity : sorted) {
        entity->m_rootIndex = entity->m_root->m_rootIndex;
        // The nearest ancestor with a class name provides it; the loop stops as soon as one is
        // found. An entity's own class name stays as it is.
        for (const EntityDescription *up = entity->m_parent; entity->m_className.isEmpty() && up;
             up = up->m_parent)
            entity->m_className = up->m_className;
    }

    // Inherited properties and slots, top-down (parents before children).
    std::vector<EntityDescription *> topDown;
    // Visits each entity before its subentities, since the next loop copies finished tables from
    // the parent. The recursion ends because cycles were refused above.
    std::function<void(EntityDescription *)> visit = [&](EntityDescription *entity) {
        topDown.push_back(entity);
        for (const EntityDescription *sub : entity->m_subentities)
            visit(const_cast<EntityDescription *>(sub));
    };
    for (const EntityDescription *root : m_roots)
        visit(const_cast<EntityDescription *>(root));
    for (EntityDescription *entity : topDown) {
        // Starting from the parent's tables gives an inherited property the same slot in each
        // subentity. If the parent uses the value slots 0 to 2, the child's first own attribute
        // gets 3.
        if (const EntityDescription *parent = entity->m_parent) {
            entity->m_properties = parent->m_properties;
            entity->m_byName = parent->m_byName;
            entity->m_valueSlots = parent->m_valueSlots;
            entity->m_listSlots = parent->m_listSlots;
            entity->m_valueSlotProperty = parent->m_valueSlotProperty;
            entity->m_listSlotProperty = parent->m_listSlotProperty;
        }
        for (const PropertyDescription *property : entity->m_ownProperties) {
            // Repeats within one entity were refused while reading, so a hit here comes from an
            // ancestor. A redefined key would otherwise hide the inherited one in the hash while
            // both kept slots.
            if (entity->m_byName.contains(property->name()))
                return fail(QStringLiteral("the key “%1” of entity “%2” is already declared by an ancestor.")
                                .arg(property->name(), entity->m_name));
            auto *mutableProperty = const_cast<PropertyDescription *>(property);
            const auto *relationship = dynamic_cast<const RelationshipDescription *>(property);
            // To-many relationships are numbered apart from the rest. Two attributes, a to-one and
            // a to-many get the value slots 0, 1 and 2 and the list slot 0.
            if (relationship && relationship->m_toMany) {
                mutableProperty->m_slot = entity->m_listSlots++;
                entity->m_listSlotProperty.push_back(relationship);
            } else {
                mutableProperty->m_slot = entity->m_valueSlots++;
                entity->m_valueSlotProperty.push_back(property);
            }
            entity->m_properties.push_back(property);
            entity->m_byName.insert(property->name(), property);
        }
        // Splits the full list, inherited properties included, by kind. These two lists are not
        // copied from the parent, so nothing is entered twice.
        for (const PropertyDescription *property : entity->m_properties) {
            if (property->isAttribute())
                entity->m_attributes.push_back(static_cast<const AttributeDescription *>(property));
            else
                entity->m_relationships.push_back(static_cast<const RelationshipDescription *>(property));
        }
    }

    // Destinations and inverses.
    for (EntityDescription *entity : sorted) {
        // Own properties are enough: a subentity shares its ancestor's description objects and
        // sees the links set on them.
        for (const PropertyDescription *property : entity->m_ownProperties) {
            if (property->isAttribute())
                continue;
            auto *relationship =
                const_cast<RelationshipDescription *>(static_cast<const RelationshipDescription *>(property));
            relationship->m_destination = m_byName.value(relationship->m_destinationName);
            if (!relationship->m_destination) {
                return fail(
                    QStringLiteral("the relationship “%1” of entity “%2” has the unknown destination “%3”.")
                        .arg(relationship->m_name, entity->m_name, relationship->m_destinationName));
            }
            // A to-one holds its value in the row and can do without an inverse, which then stays
            // null.
            if (relationship->m_inverseName.isEmpty()) {
                if (relationship->m_toMany)
                    return fail(QStringLiteral("the to-many relationship “%1” of entity “%2” has no inverse "
                                               "(the store keeps it through its inverse).")
                                    .arg(relationship->m_name, entity->m_name));
                continue;
            }
            // The lookup includes keys the destination inherits, so this has to come after the
            // pass that fills the tables.
            const RelationshipDescription *inverse =
                relationship->m_destination->relationship(relationship->m_inverseName);
            // Both sides must name each other, and the inverse must lead to exactly this entity,
            // not to a parent or a subentity. Its destination is looked up by name because its own
            // pointer may not be set yet.
            if (!inverse || inverse->m_inverseName != relationship->m_name ||
                m_byName.value(inverse->m_destinationName) != entity) {
                return fail(QStringLiteral(
                                "the inverse “%1” of relationship “%2” of entity “%3” does not point back.")
                                .arg(relationship->m_inverseName, relationship->m_name, entity->m_name));
            }
            relationship->m_inverse = inverse;
        }
    }
    for (const EntityDescription *entity : m_entities) {
        for (const PropertyDescription *property : entity->m_ownProperties) {
            const auto *relationship = dynamic_cast<const RelationshipDescription *>(property);
            if (!relationship || !relationship->isManyToMany())
                continue;
            const RelationshipDescription *inverse = relationship->inverse();
            const auto key = [](const RelationshipDescription *r) {
                return std::make_pair(r->entity()->number(), r->name());
            };
            // Lists a many-to-many pair once, from the side with the lower entity number. Between
            // entities 1 and 3 the side of 1 is kept; within one entity the names decide.
            if (key(relationship) < key(inverse))
                m_manyToMany.push_back(relationship);
        }
    }
    for (const EntityDescription *entity : m_entities) {
        auto *mutableEntity = const_cast<EntityDescription *>(entity);
        mutableEntity->m_defaultValues.reserve(entity->m_valueSlotProperty.size());
        // Walks the value slots in order, so a default's index is its property's slot. To-ones add
        // an invalid value to keep the two in step.
        for (const PropertyDescription *property : entity->m_valueSlotProperty) {
            mutableEntity->m_defaultValues.push_back(
                property->isAttribute() ? static_cast<const AttributeDescription *>(property)->defaultValue()
                                        : QVariant());
            // Notes which slots have a default: if only slot 2 of four has one, the list is just
            // 2, and the others need not be looked at.
            if (mutableEntity->m_defaultValues.back().isValid())
                mutableEntity->m_defaultSlots.push_back(int(mutableEntity->m_defaultValues.size() - 1));
        }
    }
    return success();
}
