/*
 * Builds the bubble's web view and decides which address it shows. A link goes either straight
 * through loadWikiLink or first through loadLocalizedWikiLink, whose query comes back in
 * queryFinished or queryFailed; accepted addresses end in loadURL, which sets m_url. Because m_url
 * is kept apart from the view, an address can be chosen before buildInterface has run. At most one
 * query is held at a time, and releaseQuery lets go of it.
 */
#include "editing/history/WebBrowserWidget.h"

#include "editing/history/WikiAPIInterface.h"
#include "platform/foundation/LocalizedString.h"

#include <QDesktopServices>
#include <QDomDocument>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

WebBrowserWidget::WebBrowserWidget(QObject *parent) : BaseFloatingWidget(parent)
{
    registerInterface(nibName());
}

// Defaulted here, not in the header, because unique_ptr needs the complete WikiAPIInterface to
// delete it. A query still held dies with the widget and stops its request, so the callbacks that
// capture this cannot run afterwards.
WebBrowserWidget::~WebBrowserWidget() = default;

QString WebBrowserWidget::title() const
{
    return localizedString(QStringLiteral("_WebBrowserWidget_Title"));
}

QWidget *WebBrowserWidget::buildInterface()
{
    auto *content = new QWidget;
    content->resize(900, 500);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new QWebEngineView(content);
    m_webView->setObjectName(QStringLiteral("webView"));
    layout->addWidget(m_webView, 1);
    auto *bar = new QHBoxLayout;
    auto *progress = new QProgressBar(content);
    progress->setObjectName(QStringLiteral("progressIndicator"));
    // An empty range turns the bar into a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setFixedSize(120, 10);
    progress->setTextVisible(false);
    progress->hide();
    bar->addWidget(progress);
    bar->addStretch(1);
    auto *open =
        new QPushButton(localizedString(QStringLiteral("_WebBrowserWidget_OpenInBrowserButton")), content);
    open->setObjectName(QStringLiteral("openInBrowserButton"));
    bar->addWidget(open);
    layout->addLayout(bar);
    connect(open, &QPushButton::clicked, this, &WebBrowserWidget::openInBrowser);
    connect(m_webView, &QWebEngineView::loadStarted, progress, &QWidget::show);
    connect(m_webView, &QWebEngineView::loadFinished, progress, &QWidget::hide);
    // Catches up on an address that loadURL stored while there was no view.
    if (!m_url.isEmpty())
        m_webView->load(m_url);
    return content;
}

void WebBrowserWidget::loadLocalizedWikiLink(const QString &link)
{
    m_wikiLink = link;
    // "wiki/Berlin" asks for the title "Berlin"; m_wikiLink keeps the whole link for the fallback.
    const QString title = link.startsWith(QLatin1String("wiki/")) ? link.mid(5) : link;
    // Ends an earlier query first, so its late reply cannot replace the newer link.
    releaseQuery();
    WikiAPIInterface::Delegate delegate;
    delegate.didFinish = [this](WikiAPIInterface *query, const QDomDocument &xml) {
        queryFinished(query, xml);
    };
    delegate.failed = [this](WikiAPIInterface *query) { queryFailed(query); };
    m_languageQueryAPIInterface =
        std::make_unique<WikiAPIInterface>(WikiAPIInterface::queryURLForTitle(title), std::move(delegate));
    m_languageQueryAPIInterface->start();
}

void WebBrowserWidget::queryFinished(WikiAPIInterface *, const QDomDocument &xml)
{
    const std::optional<QUrl> localized = WikiAPIInterface::localizedLinkForLanguageIdentifier(
        WikiAPIInterface::wikiLocalizationIdentifier(), xml);
    if (localized)
        loadURL(*localized);
    else
        loadWikiLink(m_wikiLink);
    releaseQuery();
}

void WebBrowserWidget::queryFailed(WikiAPIInterface *)
{
    loadWikiLink(m_wikiLink);
    releaseQuery();
}

void WebBrowserWidget::releaseQuery()
{
    // The query is inside its own callback here: it goes once that has returned.
    if (WikiAPIInterface *query = m_languageQueryAPIInterface.release()) {
        // The member is already empty here, so isQuerying() is false. The stop matters when a new
        // link replaces a running query; after a callback no request is left.
        query->stop();
        query->deleteLater();
    }
}

std::optional<QUrl> WebBrowserWidget::urlForWikiLink(const QString &link)
{
    QString address = link.trimmed();
    if (address.startsWith(QLatin1String("wiki/")))
        address = WikiAPIInterface::articleURL(QStringLiteral("en"), QString()).toString(QUrl::FullyEncoded) +
                  address.mid(5);
    // Tolerant parsing escapes what needs escaping and keeps escapes that are there.
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // A bare word such as "Berlin" parses as a relative path without scheme or host and gives
    // nothing.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

void WebBrowserWidget::loadWikiLink(const QString &link)
{
    m_wikiLink = link;
    if (const std::optional<QUrl> url = urlForWikiLink(link))
        loadURL(*url);
    else
        Q_EMIT linkRefused(link);
}

void WebBrowserWidget::loadURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Checked here too, because addresses found by the query do not pass urlForWikiLink. A refusal
    // leaves m_url on the previous address.
    if (scheme != u"http" && scheme != u"https") {
        Q_EMIT linkRefused(url.toString());
        return;
    }
    m_url = url;
    if (m_webView)
        m_webView->load(url);
    Q_EMIT urlLoaded(url);
}

void WebBrowserWidget::openInBrowser()
{
    if (m_url.isEmpty())
        return;
    // The view's own address wins, since links may have been followed in it since loadURL; for the
    // same reason its scheme is checked again below.
    const QUrl shown = m_webView && !m_webView->url().isEmpty() ? m_webView->url() : m_url;
    const QString scheme = shown.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        QDesktopServices::openUrl(shown);
}
