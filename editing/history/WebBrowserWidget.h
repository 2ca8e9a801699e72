#pragma once
// A floating bubble with a web view showing an encyclopedia article. Before a relative article
// ("wiki/…") it asks the encyclopedia for the article's title in the program's language and shows
// that edition's article when there is one; otherwise, or when the query fails, the link itself.
// Only http and https addresses are ever loaded; replies of the query are never shown.

#include "app/ui/BaseFloatingWidget.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <memory>

class QDomDocument;
class WikiAPIInterface;

class WebBrowserWidget final : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit WebBrowserWidget(QObject *parent = nullptr);
    ~WebBrowserWidget() override;

    QString nibName() const override { return QStringLiteral("WebBrowserWidget.nib"); }
    QString title() const override;
    ContentViewClass floatingWidgetWindowContentViewClass() const override
    {
        return ContentViewClass::Bubble;
    }

    void loadLocalizedWikiLink(const QString &link);
    void loadWikiLink(const QString &link);
    // Loads an http or https address into the web view; anything else loads nothing.
    void loadURL(const QUrl &url);
    // Opens the page shown now in the desktop's browser; nothing before a page was loaded.
    void openInBrowser();

    // The address of a link as it is shown directly: a leading "wiki/" becomes the English
    // edition's article base, existing escapes stay; nothing for another scheme or no address.
    static std::optional<QUrl> urlForWikiLink(const QString &link);

    const QUrl &url() const { return m_url; }
    const QString &wikiLink() const { return m_wikiLink; }
    bool isQuerying() const { return m_languageQueryAPIInterface != nullptr; }
    QWebEngineView *webView() const { return m_webView; }

Q_SIGNALS:
    // An address was handed to the web view.
    void urlLoaded(const QUrl &url);
    // A link was refused (not http or https).
    void linkRefused(const QString &link);

protected:
    QWidget *buildInterface() override;

private:
    void queryFinished(WikiAPIInterface *query, const QDomDocument &xml);
    void queryFailed(WikiAPIInterface *query);
    void releaseQuery();

    QPointer<QWebEngineView> m_webView;
    QUrl m_url;
    QString m_wikiLink;
    std::unique_ptr<WikiAPIInterface> m_languageQueryAPIInterface;
};
