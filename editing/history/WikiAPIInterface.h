#pragma once
// The encyclopedia's language query: asks the English edition's query script which titles an
// article has in other languages, and picks the address of the article in the program's language
// out of the XML reply. The editions' addresses come from the setting "encyclopediaEditionAddress"
// ("%@" stands for the language code). Main thread only; the reply arrives from the event loop.

#include <QByteArray>
#include <QDomDocument>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

class WikiAPIInterface final : public QObject {
    Q_OBJECT
public:
    static QString editionAddressKey() { return QStringLiteral("encyclopediaEditionAddress"); }
    static QString editionAddressDefault() { return QStringLiteral("https://%@.wikipedia.org"); }
    // The edition of a language: scheme and host (and any path prefix) without a trailing slash.
    static QUrl editionAddress(const QString &languageCode);
    // The query of the English edition for the title: the title travels only as a query value.
    static QUrl queryURLForTitle(const QString &title);
    // The article of a language: "/wiki/" and the title as one encoded path segment.
    static QUrl articleURL(const QString &languageCode, const QString &title);

    struct Delegate {
        // The parsed reply; an unparsable one gives an empty document.
        std::function<void(WikiAPIInterface *, const QDomDocument &xml)> didFinish;
        std::function<void(WikiAPIInterface *)> failed;
    };

    WikiAPIInterface(QUrl queryURL, Delegate delegate, QObject *parent = nullptr);
    ~WikiAPIInterface() override;

    // Stops a running request and sends a new one.
    void start();
    void stop();
    bool isRunning() const { return m_reply != nullptr; }
    const QUrl &url() const { return m_url; }

    // The program's language code (the text of "_WikiAPIInterface_LocalizationIdentifier").
    static QString wikiLocalizationIdentifier();
    // The address of the article in the language, from the reply: its "ll" title of that language
    // (blanks become "_"), else the English article of the last "normalized" entry's "from" title,
    // else nothing.
    static std::optional<QUrl> localizedLinkForLanguageIdentifier(const QString &languageCode,
                                                                  const QDomDocument &xml);

private:
    void finished();

    QUrl m_url;
    Delegate m_delegate;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
};
