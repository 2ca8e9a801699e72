#pragma once
// The key table of an event or fact kind (stored number → key) and its inverse (key → number).

#include <QHash>
#include <QString>

inline QHash<QString, int> invertedKeyTable(const QHash<int, QString> &keys)
{
    QHash<QString, int> types;
    types.reserve(keys.size());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        types.insert(it.value(), it.key());
    return types;
}
