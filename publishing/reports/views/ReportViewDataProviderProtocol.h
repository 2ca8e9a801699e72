#pragma once
// Serves the "arbreportview" scheme to one report view: the page itself and the pictures of the
// view's image store. Each report view has a web profile of its own with its own handler, so the
// store a request reaches is always that of the view that made it, and several report views with
// different stores can be open at once. Everything else the page asks for is refused (the
// interceptor): a report shows only its own pages and pictures and data addresses.

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

class ReportViewDataProvider;

class ReportViewDataProviderProtocol final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // Registers the scheme with the web engine; only before the application object exists (the
    // program's start-up calls it), once per process.
    static void registerReportViewProtocol();
    // Whether the address is one of the scheme, its name compared ignoring case.
    static bool canInitWithRequest(const QUrl &url);

    explicit ReportViewDataProviderProtocol(QObject *parent = nullptr);
    ~ReportViewDataProviderProtocol() override;

    // The page served under pageURL() and the store its pictures come from.
    void setPage(const QByteArray &html, std::shared_ptr<const ReportViewDataProvider> provider);
    // Changes with every page, so the engine never shows an earlier one from its cache.
    const QUrl &pageURL() const { return m_pageURL; }

    // The page for its address; a picture as PNG; an unknown picture as an empty PNG answer.
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QUrl m_pageURL;
    QByteArray m_page;
    std::shared_ptr<const ReportViewDataProvider> m_provider;
    // What was served of the page's store: the engine may ask for one picture once per use.
    QHash<QString, QByteArray> m_served;
    quint64 m_generation = 0;
};

// Lets through only requests of the report scheme and data addresses.
class ReportViewRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
