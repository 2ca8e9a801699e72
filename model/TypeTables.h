#pragma once
// The tables of an event or fact kind, built once from the kind's rows: stored number → key and
// its inverse, and for rows that carry a GEDCOM tag, key → tag and tag → key.

#include <QHash>
#include <QString>

#include <tuple>

inline QHash<QString, int> invertedKeyTable(const QHash<int, QString> &keys)
{
    QHash<QString, int> types;
    types.reserve(keys.size());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        types.insert(it.value(), it.key());
    return types;
}

struct KindTables {
    QHash<int, QString> keys;
    QHash<QString, int> types;
};

// Rows of (type, key, …) as tuples or pairs of int and Latin-1 text.
template <typename Rows> KindTables kindTablesFromRows(const Rows &rows)
{
    KindTables tables;
    for (const auto &row : rows)
        tables.keys.insert(std::get<0>(row), QString::fromLatin1(std::get<1>(row)));
    tables.types = invertedKeyTable(tables.keys);
    return tables;
}

enum class TagDirection { KeyToTag, TagToKey };

// Rows of (type, key, tag).
template <typename Rows> QHash<QString, QString> tagTableFromRows(const Rows &rows, TagDirection direction)
{
    QHash<QString, QString> table;
    for (const auto &[type, key, tag] : rows) {
        if (direction == TagDirection::KeyToTag)
            table.insert(QString::fromLatin1(key), QString::fromLatin1(tag));
        else
            table.insert(QString::fromLatin1(tag), QString::fromLatin1(key));
    }
    return table;
}
