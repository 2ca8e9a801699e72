/*
 * Posts requests prepared by TreePublishingService and keeps the reply of each in m_pending under
 * its name until it finishes, is cancelled or the client goes. That entry decides whether a name
 * is free: it is taken out before the end is announced, so a listener asking isPending() already
 * gets false.
 */
#include "publishing/website/TreePublishingClient.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

TreePublishingClient::TreePublishingClient(QObject *parent)
    : QObject(parent), m_network(std::make_unique<QNetworkAccessManager>())
{
}

TreePublishingClient::~TreePublishingClient()
{
    // abort() emits finished at once, so the connection is cut first; otherwise the handler would
    // run in the middle of destruction and call done.
    for (QNetworkReply *reply : std::as_const(m_pending)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

bool TreePublishingClient::send(const QString &name, const TreePublishingService::Request &request,
                                QIODevice *body, std::function<void(const Result<QByteArray> &reply)> done)
{
    if (!request.url.isValid() || request.url.isEmpty() || m_pending.contains(name))
        return false;
    QNetworkRequest sent(request.url);
    sent.setTransferTimeout(request.timeoutMs);
    sent.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!request.contentType.isEmpty())
        sent.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(request.contentType));
    for (const auto &[header, value] : request.headers)
        sent.setRawHeader(header, value);
    QNetworkReply *reply = body ? m_network->post(sent, body) : m_network->post(sent, request.body);
    if (!reply)
        return false;
    m_pending.insert(name, reply);
    Q_EMIT pendingChanged(name);
    connect(reply, &QNetworkReply::finished, this, [this, name, reply, done = std::move(done)] {
        reply->deleteLater();
        // A finish counts only while this very reply is still the one filed under the name.
        if (m_pending.value(name) != reply)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP answer the status is 0 and the transport's own text stands; a missing
        // page reads "404 Not Found".
        Result<QByteArray> result = Error{reply->errorString()};
        if (reply->error() == QNetworkReply::NoError && status == 200)
            result = reply->readAll();
        else if (status != 0)
            result = Error{QString::number(status) + u' ' +
                           reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()};
        // The name is freed before done runs, so done may send the next request under the same
        // name.
        m_pending.remove(name);
        Q_EMIT pendingChanged(name);
        if (done)
            done(result);
    });
    return true;
}

void TreePublishingClient::cancel(const QString &name)
{
    QNetworkReply *reply = m_pending.take(name);
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    Q_EMIT pendingChanged(name);
}
