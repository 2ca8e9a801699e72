/*
 * Answers a fact's kind and text from two stored values, "type" and "value". The type number leads
 * through the table of the concrete class to a key, and that key to a display text.
 * derivedValueForKey offers both results by name and leaves other keys to the base class.
 */
#include "model/Fact.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

QString Fact::localizedStringForFactKey(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("");
    const QString text = localizedString(key, QStringLiteral("FactStrings"));
    // A lookup that hands back the key itself counts as not found, so a raw key is not shown as
    // text.
    return text == key ? QStringLiteral("") : text;
}

int Fact::type() const
{
    return int(primitiveValueForKey(QStringLiteral("type")).toLongLong());
}

void Fact::setType(int type)
{
    setStoredValue(QStringLiteral("type"), type);
}

QString Fact::value() const
{
    return primitiveValueForKey(QStringLiteral("value")).toString();
}

void Fact::setValue(const QString &value)
{
    // A null text is stored as no value, while an empty one is stored as text.
    setStoredValue(QStringLiteral("value"), value.isNull() ? QVariant() : QVariant(value));
}

QString Fact::factKey() const
{
    const KeyTable *keys = keyTable();
    // Without a table or a matching row the key is null, which derivedValueForKey turns into an
    // invalid variant.
    return keys ? keys->value(type()) : QString();
}

QString Fact::localizedFactTypeString() const
{
    return localizedStringForFactKey(factKey());
}

bool Fact::isEmpty() const
{
    if (!value().isEmpty())
        return false;
    return SourceContainer::isEmpty();
}

QImage Fact::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("Fact.png"));
}

std::optional<QVariant> Fact::derivedValueForKey(const QString &key) const
{
    if (key == QLatin1String("factKey")) {
        const QString factKey = this->factKey();
        return factKey.isNull() ? QVariant() : QVariant(factKey);
    }
    if (key == QLatin1String("localizedFactTypeString"))
        return QVariant(localizedFactTypeString());
    return SourceContainer::derivedValueForKey(key);
}
