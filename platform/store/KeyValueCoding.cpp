/*
 * Resolves dotted key paths by asking object after object for one key, and wraps objects as the
 * one pointer type that fromVariant accepts back. valueForKeyPath reads the first key itself and
 * hands the rest to followPath. That walks on in a loop and calls itself once per element when it
 * meets a list.
 */
#include "platform/store/KeyValueCoding.h"

#include <QVariantList>

namespace {

QVariant followPath(const QVariant &start, QStringView path)
{
    QVariant current = start;
    while (!path.isEmpty()) {
        const qsizetype dot = path.indexOf(u'.');
        const QStringView key = dot < 0 ? path : path.left(dot);
        const QStringView rest = dot < 0 ? QStringView() : path.mid(dot + 1);
        if (current.metaType() == QMetaType::fromType<QVariantList>()) {
            QVariantList mapped;
            const QVariantList elements = current.toList();
            mapped.reserve(elements.size());
            // A list uses up no key: the elements get the whole remaining path, so “name” over two
            // objects gives two names. A second to-many step on the way gives lists inside the
            // list.
            const QString tail = path.toString();
            for (const QVariant &element : elements)
                mapped.append(followPath(element, tail));
            return mapped;
        }
        const KeyValueCoding *object = KeyValueCoding::fromVariant(current);
        if (!object)
            return {};
        current = object->valueForKey(key.toString());
        path = rest;
    }
    return current;
}

} // namespace

QVariant KeyValueCoding::valueForKeyPath(const QString &keyPath) const
{
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0)
        return valueForKey(keyPath);
    return followPath(valueForKey(keyPath.left(dot)), QStringView(keyPath).mid(dot + 1));
}

QVariant KeyValueCoding::toVariant(const KeyValueCoding *object)
{
    if (!object)
        return {};
    return QVariant::fromValue(const_cast<KeyValueCoding *>(object));
}

KeyValueCoding *KeyValueCoding::fromVariant(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<KeyValueCoding *>())
        return nullptr;
    return value.value<KeyValueCoding *>();
}
