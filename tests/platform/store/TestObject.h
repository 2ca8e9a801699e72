#pragma once
// A map-backed object for predicate and sort tests: any value by key, other objects as to-one
// values and lists of them as to-many values.

#include "platform/store/KeyValueCoding.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

class TestObject final : public KeyValueCoding {
public:
    QVariant valueForKey(const QString &key) const override { return m_values.value(key); }

    TestObject &set(const QString &key, const QVariant &value)
    {
        m_values.insert(key, value);
        return *this;
    }
    TestObject &setToOne(const QString &key, const KeyValueCoding *object)
    {
        return set(key, KeyValueCoding::toVariant(object));
    }
    TestObject &setToMany(const QString &key, std::initializer_list<const KeyValueCoding *> objects)
    {
        QVariantList list;
        for (const KeyValueCoding *object : objects)
            list.append(KeyValueCoding::toVariant(object));
        return set(key, list);
    }

private:
    QVariantMap m_values;
};
