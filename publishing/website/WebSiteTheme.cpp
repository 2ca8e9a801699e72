/*
 * Turns each folder of the themes resource folder into a value that keeps only a path and its last
 * component. Text and image are looked up from these on every call.
 */
#include "publishing/website/WebSiteTheme.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "publishing/website/WebSiteExport.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// "WebSiteThemes/Plain" gives the name "Plain"; a path ending in a slash would give an empty name.
WebSiteTheme::WebSiteTheme(const QString &path) : m_path(path), m_name(QFileInfo(path).fileName()) {}

QString WebSiteTheme::localizedName() const
{
    return localizedString(m_name);
}

QString WebSiteTheme::localizedNameForTableView() const
{
    return u"\r"_s + localizedName();
}

QImage WebSiteTheme::thumbnail() const
{
    return QImage(QDir(m_path).filePath(u"Thumbnail.png"_s));
}

QList<WebSiteTheme> WebSiteTheme::allThemes()
{
    QList<WebSiteTheme> themes;
    const QDir folder(QDir(Resources::resourceDirectory()).filePath(WebSiteExport::themesFolderName()));
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        themes.append(WebSiteTheme(entry.filePath()));
    return themes;
}
