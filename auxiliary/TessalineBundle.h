#pragma once
// Where the auxiliary library finds its own resources (string table, interface texts): its folder
// "Tessaline" in the program's resource folder, else the older folder name "Tessaline GC".

#include <QString>

namespace TessalineBundle {

// The library's resource subfolder, relative to the resource folder ("Tessaline" or
// "Tessaline GC"); empty when neither exists.
QString frameworkBundle();

// The text of the key in the library's own default string table; the key itself when the table,
// the key or the whole library folder is missing.
QString localizedString(const QString &key);

} // namespace TessalineBundle
