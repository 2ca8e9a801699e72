/*
 * Answers the web engine's requests for one report's page and pictures from what setPage stored
 * last, and blocks requests for addresses outside the scheme and data addresses. Each setPage call
 * replaces the page and its store, empties the picture cache and moves the page to a new address,
 * so a view calls it first and loads pageURL() afterwards. The handler and the interceptor share
 * canInitWithRequest as their test of the scheme.
 */
#include "publishing/reports/views/ReportViewDataProviderProtocol.h"

#include "publishing/reports/ReportViewDataProvider.h"

#include <QBuffer>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

using namespace Qt::StringLiterals;

void ReportViewDataProviderProtocol::registerReportViewProtocol()
{
    // Start-up and each ReportView constructor both call this; the flag lets the first call
    // register the scheme and makes later ones do nothing.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(ReportViewDataProvider::scheme().toLatin1());
    // With this syntax an address has a host and a path but no port or user, so requestStarted can
    // rebuild a picture's name from those two.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool ReportViewDataProviderProtocol::canInitWithRequest(const QUrl &url)
{
    return url.scheme().compare(ReportViewDataProvider::scheme(), Qt::CaseInsensitive) == 0;
}

ReportViewDataProviderProtocol::ReportViewDataProviderProtocol(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

ReportViewDataProviderProtocol::~ReportViewDataProviderProtocol() = default;

void ReportViewDataProviderProtocol::setPage(const QByteArray &html,
                                             std::shared_ptr<const ReportViewDataProvider> provider)
{
    m_page = html;
    m_provider = std::move(provider);
    // The cached pictures came from the store before; the new one may hold other data under the
    // same name.
    m_served.clear();
    // "page" never clashes with a picture's address, whose host is a unique identifier.
    m_pageURL = QUrl(u"arbreportview://page/"_s + QString::number(++m_generation));
}

void ReportViewDataProviderProtocol::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (!canInitWithRequest(url)) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    // The job owns the buffer, so the data stays readable while the engine takes the reply and is
    // freed with the job.
    auto *buffer = new QBuffer(job);
    if (url.host() == u"page"_s) {
        if (url != m_pageURL) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        buffer->setData(m_page);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=UTF-8", buffer);
        return;
    }
    // The address as the generator wrote it: scheme, "://" and the host; the engine adds a root
    // path of "/" to it.
    QString name = ReportViewDataProvider::scheme() + u"://"_s + url.host(QUrl::FullyDecoded);
    if (url.path() != u"/"_s)
        name += url.path(QUrl::FullyDecoded);
    if (m_provider) {
        // The store is asked once per name and page; whatever it returns, even nothing, is kept
        // for repeated uses.
        auto served = m_served.find(name);
        if (served == m_served.end())
            served = m_served.insert(name, m_provider->servedDataForName(name));
        buffer->setData(*served);
    }
    buffer->open(QIODevice::ReadOnly);
    job->reply("image/png", buffer);
}

void ReportViewRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    if (ReportViewDataProviderProtocol::canInitWithRequest(url) || url.scheme() == u"data"_s)
        return;
    info.block(true);
}
