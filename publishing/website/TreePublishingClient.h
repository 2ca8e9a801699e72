#pragma once
// Sends the requests of the tree publishing service (TreePublishingService) and collects each
// reply whole. A pane keeps one client; each request runs under a name ("loginConnection",
// "uploadConnection" …), at most one per name, and every start and end of one is announced under
// its name, so the pane can show its indicator and disable its buttons meanwhile.
//
// Asynchronous on the calling thread's event loop (main thread). Dropping the client cancels what
// is pending without calling back.

#include "platform/foundation/Result.h"
#include "publishing/website/TreePublishingService.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

class TreePublishingClient final : public QObject {
    Q_OBJECT
public:
    explicit TreePublishingClient(QObject *parent = nullptr);
    ~TreePublishingClient() override;

    // Starts the request; false (and nothing sent) when it cannot start: no service address, or a
    // request of that name pending. The body, when given, is read as the request goes (not owned;
    // it must stay until done). done gets the reply's text, or the transport's or server's failure.
    bool send(const QString &name, const TreePublishingService::Request &request, QIODevice *body,
              std::function<void(const Result<QByteArray> &reply)> done);
    bool isPending(const QString &name) const { return m_pending.contains(name); }
    void cancel(const QString &name);

Q_SIGNALS:
    // A request of that name started or ended.
    void pendingChanged(const QString &name);

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<QString, QNetworkReply *> m_pending;
};
