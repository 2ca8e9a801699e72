#pragma once
// One string table: the key/value pairs of a ".strings" file in the Mac text format
// ("key" = "value"; with /* */ and // comments and backslash escapes), UTF-8 or UTF-16.
// A failed load returns an error naming the file and line and leaves the table as it was.

#include "platform/foundation/Result.h"

#include <QHash>
#include <QString>

#include <optional>

class QByteArray;

class StringTable final {
public:
    // Parses the text of a table; `sourceName` names it in error messages ("<sourceName>:<line>: …").
    static Result<QHash<QString, QString>> parse(const QByteArray &data, const QString &sourceName);

    // Replace the entries with those of the file or data; on an error nothing changes.
    Result<void> loadFile(const QString &path);
    Result<void> loadData(const QByteArray &data, const QString &sourceName);

    // The text of the key, or the key itself when the table has no such key.
    QString value(const QString &key) const;
    std::optional<QString> find(const QString &key) const;
    bool contains(const QString &key) const { return m_entries.contains(key); }
    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QHash<QString, QString> m_entries;
};
