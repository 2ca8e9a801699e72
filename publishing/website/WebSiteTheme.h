#pragma once
// One theme folder of the web site ("WebSiteThemes/<name>"): its path, its name and the texts and
// thumbnail the settings pane lists it with. A plain value.

#include <QImage>
#include <QList>
#include <QString>

class WebSiteTheme final {
public:
    explicit WebSiteTheme(const QString &path);

    const QString &path() const { return m_path; }
    const QString &name() const { return m_name; }
    // The name's text in the running language; the folder name when no table has it.
    QString localizedName() const;
    // A carriage return, then localizedName: the text of the themes list.
    QString localizedNameForTableView() const;
    // "Thumbnail.png" of the folder; null when it is missing.
    QImage thumbnail() const;

    // Every folder in the resource folder "WebSiteThemes", by name; empty when there is none.
    static QList<WebSiteTheme> allThemes();

private:
    QString m_path;
    QString m_name;
};
