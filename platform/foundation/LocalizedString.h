#pragma once
// Interface texts looked up by key in the string tables "<table>.strings" of the resource folder's
// "strings" subfolder. English, the development language, lies in the subfolder itself; every
// other language in a folder of its code beside the tables ("strings/de"). The running language's
// table is asked first, then the English one. Each table is read on first use and kept for the
// process; a missing or malformed table acts as an empty one (the problem is logged once).
//
// The running language follows the desktop's (QLocale::system().uiLanguages()): the first of its
// languages that the program has tables of, else English.

#include <QString>
#include <QStringList>

// The text of `key` in `table`; the key itself when the table or the key is missing.
// `subfolder` selects another table set below the resource folder (the auxiliary library's own).
QString localizedString(const QString &key, const QString &table = QStringLiteral("Localizable"),
                        const QString &subfolder = QStringLiteral("strings"));
// The same for a key of the program's own table written as a literal ("_Key").
inline QString localizedString(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// Forgets the loaded tables, so the next look-up reads the files again (tests, a changed folder).
void clearLocalizedStringCache();

// The development language's code.
QString developmentLocalization();
// The codes of the languages the program has tables of, the development language first, the others
// in the order of their names.
QStringList availableLocalizations();
// The language's own name for the user, the text of "_LocalizationName_<code>" (the code itself
// when the tables lack it).
QString localizationDisplayName(const QString &code);
// The first of the preferred languages ("de-DE", "de_AT", "fr") that the program has tables of, by
// its language part; the development language when none.
QString bestLocalization(const QStringList &preferredLanguages);
// The language the program runs in: the one set, else the best for the desktop's languages.
QString runningLocalization();
// Sets the running language (an empty code returns to the desktop's) and forgets the loaded tables.
void setRunningLocalization(const QString &code);
