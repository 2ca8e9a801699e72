#pragma once
// Interface texts looked up by key in the string tables "<table>.strings" of the resource folder's
// "strings" subfolder (English). Each table is read on first use and kept for the process; a
// missing or malformed table acts as an empty one (the problem is logged once).

#include <QString>

// The text of `key` in `table`; the key itself when the table or the key is missing.
// `subfolder` selects another table set below the resource folder (the auxiliary library's own).
QString localizedString(const QString &key, const QString &table = QStringLiteral("Localizable"),
                        const QString &subfolder = QStringLiteral("strings"));

// Forgets the loaded tables, so the next look-up reads the files again (tests, a changed folder).
void clearLocalizedStringCache();
