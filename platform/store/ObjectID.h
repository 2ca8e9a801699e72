#pragma once
// The identity of a managed object: its entity, its primary key and the UUID of its store.
// Objects get their primary key when inserted, so an ID is permanent from the start and its URI
// string ("x-arbobject://<store UUID>/<Entity>/p<primary key>") can be stored and turned back into
// the object by ObjectContext::objectForURIString.

#include <QString>
#include <QUrl>

#include <optional>

class EntityDescription;

class ObjectID final {
public:
    ObjectID() = default;
    ObjectID(const EntityDescription *entity, qint64 primaryKey, const QString &storeIdentifier);

    bool isValid() const { return m_entity && m_primaryKey > 0; }
    const EntityDescription *entity() const { return m_entity; }
    qint64 primaryKey() const { return m_primaryKey; }
    const QString &storeIdentifier() const { return m_store; }

    QUrl uriRepresentation() const;
    QString uriString() const;

    struct UriParts {
        QString storeIdentifier;
        QString entityName;
        qint64 primaryKey = 0;
    };
    // The parts of an object-ID URI string; empty for any other text.
    static std::optional<UriParts> parseUriString(const QString &text);

    static QString scheme();

    bool operator==(const ObjectID &other) const
    {
        return m_entity == other.m_entity && m_primaryKey == other.m_primaryKey && m_store == other.m_store;
    }

private:
    const EntityDescription *m_entity = nullptr;
    qint64 m_primaryKey = 0;
    QString m_store;
};
