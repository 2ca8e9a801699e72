#pragma once
// Where the auxiliary library finds its own resources (string table, interface texts): its folder
// "Tessaline" in the program's resource folder, else the older folder name "Tessaline GC".

#include <QImage>
#include <QString>
#include <QUrl>

class QWidget;

namespace TessalineBundle {

// The library's resource subfolder, relative to the resource folder ("Tessaline" or
// "Tessaline GC"); empty when neither exists.
QString frameworkBundle();

// The text of the key in the library's own default string table; the key itself when the table,
// the key or the whole library folder is missing.
QString localizedString(const QString &key);
inline QString localizedString(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// The library's image of that name ("UpdateIcon.png"), drawn from the SVG file of the same base name
// when there is one; a null image when the library has none.
QImage imageNamed(const QString &name);

// The address of a service path below a base address from the settings: "https://h/v1" and
// "/check" give "https://h/v1/check".
QUrl serviceURL(const QString &base, const QString &path);

// Whether the address is an http or https one: the only kind the library opens or fetches for a
// server (links in release notes, download pages, update packages).
bool isWebURL(const QUrl &url);

// Fits the window to its contents, centres it on the screen and brings it to the front.
void centreAndShow(QWidget *window);

} // namespace TessalineBundle
