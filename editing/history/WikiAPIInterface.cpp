/*
 * Sends one language query and turns its XML reply into an article address. The static functions
 * build the addresses, all on top of editionAddress, and read the reply; an instance only carries
 * the request. start() leads to finished(), which calls one of the two delegate functions, while a
 * stopped request calls neither. m_reply is set only while a request is running, and both ways out
 * clear it before doing anything else.
 */
#include "editing/history/WikiAPIInterface.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {

QDomElement firstChildNamed(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name);
}

} // namespace

QUrl WikiAPIInterface::editionAddress(const QString &languageCode)
{
    QString format = UserDefaults::standard().value(editionAddressKey()).toString();
    if (format.isEmpty())
        format = editionAddressDefault();
    // The code is a language tag of the program's own tables; it never comes from outside.
    QString address = formatString(format, languageCode);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return QUrl(address);
}

QUrl WikiAPIInterface::queryURLForTitle(const QString &title)
{
    QUrl url = editionAddress(QStringLiteral("en"));
    // Appending to the existing path keeps a prefix that the configured address may have.
    url.setPath(url.path() + QStringLiteral("/w/api.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("query"));
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("xml"));
    query.addQueryItem(QStringLiteral("prop"), QStringLiteral("langlinks"));
    // Encoded in full, so "&", "=", "#" and "+" of a title stay part of the value.
    query.addQueryItem(QStringLiteral("titles"), QString::fromLatin1(QUrl::toPercentEncoding(title)));
    url.setQuery(query);
    return url;
}

QUrl WikiAPIInterface::articleURL(const QString &languageCode, const QString &title)
{
    QUrl url = editionAddress(languageCode);
    // The title is encoded before it joins the path, so "AC/DC" gives "/wiki/AC%2FDC" and stays
    // one segment. TolerantMode keeps these escapes; the default decoded mode would turn each "%"
    // into "%25".
    url.setPath(url.path() + QStringLiteral("/wiki/") + QString::fromLatin1(QUrl::toPercentEncoding(title)),
                QUrl::TolerantMode);
    return url;
}

WikiAPIInterface::WikiAPIInterface(QUrl queryURL, Delegate delegate, QObject *parent)
    : QObject(parent), m_url(std::move(queryURL)), m_delegate(std::move(delegate)),
      m_network(new QNetworkAccessManager(this))
{
}

WikiAPIInterface::~WikiAPIInterface()
{
    stop();
}

void WikiAPIInterface::start()
{
    stop();
    QNetworkRequest request(m_url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &WikiAPIInterface::finished);
}

void WikiAPIInterface::stop()
{
    if (QNetworkReply *reply = m_reply) {
        // Cleared and disconnected before abort(), which emits finished() at once and would
        // otherwise report a deliberate stop as a failure.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void WikiAPIInterface::finished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before the delegate runs, so a stop() or start() from inside the callback does not
    // touch the reply that has just ended. deleteLater() keeps that reply readable for the rest of
    // this method.
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The status is 0 when the reply carries no HTTP status; the network error alone decides then.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status >= 400)) {
        if (m_delegate.failed)
            m_delegate.failed(this);
        return;
    }
    QDomDocument xml;
    // Unparsable content still counts as finished: the empty document has no "query" element, so
    // the lookup finds nothing and the caller can fall back.
    if (!xml.setContent(reply->readAll()))
        xml = QDomDocument();
    // The delegate may release this object; nothing of it is touched afterwards.
    if (m_delegate.didFinish)
        m_delegate.didFinish(this, xml);
}

QString WikiAPIInterface::wikiLocalizationIdentifier()
{
    return localizedString(QStringLiteral("_WikiAPIInterface_LocalizationIdentifier"));
}

std::optional<QUrl> WikiAPIInterface::localizedLinkForLanguageIdentifier(const QString &languageCode,
                                                                         const QDomDocument &xml)
{
    const QDomElement query = firstChildNamed(xml.documentElement(), QStringLiteral("query"));
    if (query.isNull())
        return std::nullopt;
    QDomElement normalized;
    QDomElement pages;
    // The search ends at "pages", so a "normalized" element counts only when it stands before it.
    for (QDomElement child = query.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == u"pages") {
            pages = child;
            break;
        }
        if (child.tagName() == u"normalized")
            normalized = child;
    }
    QString localizedTitle;
    if (!pages.isNull()) {
        const QDomElement langlinks =
            firstChildNamed(firstChildNamed(pages, QStringLiteral("page")), QStringLiteral("langlinks"));
        // A page without language links gives nothing at once, even when a "normalized" entry
        // exists.
        if (langlinks.isNull())
            return std::nullopt;
        for (QDomElement ll = langlinks.firstChildElement(QStringLiteral("ll")); !ll.isNull();
             ll = ll.nextSiblingElement(QStringLiteral("ll"))) {
            // There is no break, so the last entry of the language wins.
            if (ll.attribute(QStringLiteral("lang")) == languageCode)
                localizedTitle = ll.text();
        }
    }
    // For "de", the title "Zweiter Weltkrieg" gives the path "/wiki/Zweiter_Weltkrieg" in the
    // German edition.
    if (!localizedTitle.isEmpty())
        return articleURL(languageCode, QString(localizedTitle).replace(QLatin1Char(' '), QLatin1Char('_')));
    // Reached when the language has no title among the links, or when the reply has no "pages".
    // "from" is the title as it was sent, such as "World_War_II", so the English article of the
    // requested title results.
    if (!normalized.isNull()) {
        QString fallback;
        for (QDomElement n = normalized.firstChildElement(QStringLiteral("n")); !n.isNull();
             n = n.nextSiblingElement(QStringLiteral("n")))
            fallback = n.attribute(QStringLiteral("from"));
        if (!fallback.isEmpty())
            return articleURL(QStringLiteral("en"), fallback);
    }
    return std::nullopt;
}
