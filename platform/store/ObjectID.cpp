/*
 * Writes an object's entity, key and store as one URI string, and takes such a string apart again
 * into names and a number, leaving it to the caller to look up the entity.
 */
#include "platform/store/ObjectID.h"

#include "platform/store/ObjectModel.h"

ObjectID::ObjectID(const EntityDescription *entity, qint64 primaryKey, const QString &storeIdentifier)
    : m_entity(entity), m_primaryKey(primaryKey), m_store(storeIdentifier)
{
}

QString ObjectID::scheme()
{
    return QStringLiteral("x-arbobject");
}

QUrl ObjectID::uriRepresentation() const
{
    return QUrl(uriString());
}

QString ObjectID::uriString() const
{
    // Without an entity there is no name to write, so an invalid ID gives an empty string.
    if (!isValid())
        return {};
    return scheme() + QStringLiteral("://") + m_store + u'/' + m_entity->name() + QStringLiteral("/p") +
           QString::number(m_primaryKey);
}

std::optional<ObjectID::UriParts> ObjectID::parseUriString(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != scheme() || url.host().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    const QStringList segments = url.path().split(u'/');
    // "/<Entity>/p<pk>" splits into "", entity, "p<pk>".
    if (segments.size() != 3 || !segments[0].isEmpty() || segments[1].isEmpty() ||
        !segments[2].startsWith(u'p'))
        return std::nullopt;
    bool ok = false;
    const qint64 primaryKey = segments[2].mid(1).toLongLong(&ok);
    // The same bound as in isValid: "p12" gives 12, while "p0" and "p12x" are refused.
    if (!ok || primaryKey <= 0)
        return std::nullopt;
    return UriParts{url.host(), segments[1], primaryKey};
}
