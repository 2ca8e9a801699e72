#pragma once
// A stand-in for the tree publishing service on tests/support's loopback server: it speaks the
// requests and replies the client sends (form-encoded values; the uploads with their names in the
// query and the password in the Authorization header), keeps accounts and trees in memory, unpacks
// an uploaded zip and serves it under "/<user>/<tree>/", and logs every service request with the
// length of its body.

#include "tests/support/LoopbackHttpServer.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class PublishingServiceStandIn final {
public:
    PublishingServiceStandIn();

    bool isListening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port>", the value of WebServiceBaseURL.
    QString baseUrl() const;

    // Accounts by user name, with their passwords; trees by user, then tree name, with "public".
    QMap<QString, QString> accounts;
    QMap<QString, QMap<QString, bool>> trees;
    // "checkuser 31", "uploadtree 123456" …: each service request with its Content-Length.
    QStringList log;
    // The length of each service request's body as it arrived, in the order of the log.
    QList<qsizetype> bodyLengths;
    // The values of each service request by its name, the last one kept.
    QMap<QString, QMap<QString, QString>> lastValues;
    // The person index of each tree ("user/tree").
    QMap<QString, QByteArray> personIndexes;
    // When set, answers a request of that name instead of the stand-in (a failure reply).
    QMap<QString, QByteArray> overrides;
    // Every request target the server saw (to check no password went into an address).
    QStringList targets;
    // The folder the trees' sites are unpacked into.
    QString sitesFolder() const { return m_sites.path(); }

private:
    LoopbackHttpServer::Response handle(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response serve(const QString &path) const;

    QTemporaryDir m_sites;
    LoopbackHttpServer m_server;
};
