/*
 * Plays the device: announces a service through Avahi, accepts one desktop connection and answers
 * its commands. Publishing is asynchronous: publish() records what is wanted, and the entry group
 * is made once the Avahi client is running, from whichever of publish() and the client callback
 * gets there last. On the TCP side, bytes go through a frame reader into handle(), which replies
 * through send(). The generation taken from the service name governs both reading and writing, so
 * it must be settled before a desktop connects.
 */
#include "tests/handheld/WayfarerTestPeer.h"

#include "handheld/AvahiQtPoll.h"
#include "handheld/WayfarerNetService.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtDebug>

struct WayfarerTestPeer::Private {
    WayfarerTestPeer *q = nullptr;
    // The Avahi client works through this poll object, so the client has to be freed first; the
    // outer destructor does so while this struct is still alive.
    AvahiQtPoll poll;
    AvahiClient *client = nullptr;
    AvahiEntryGroup *group = nullptr;
    QByteArray name;
    // Lets a withdrawal that comes before the client is running cancel the pending publication.
    bool wanted = false;

    void commit()
    {
        // Does nothing until the client runs and a service is wanted, and nothing more once a
        // group exists, so both callers may call it freely.
        if (!client || !wanted || group || avahi_client_get_state(client) != AVAHI_CLIENT_S_RUNNING)
            return;
        group = avahi_entry_group_new(client, groupCallback, this);
        if (!group ||
            avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                                          name.constData(),
                                          WayfarerNetService::serviceType().toUtf8().constData(), nullptr,
                                          nullptr, 1516, nullptr) < 0 ||
            avahi_entry_group_commit(group) < 0)
            qWarning() << "peer: cannot publish:" << avahi_strerror(avahi_client_errno(client));
    }
    static void groupCallback(AvahiEntryGroup *, AvahiEntryGroupState state, void *userdata)
    {
        auto *d = static_cast<Private *>(userdata);
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
            Q_EMIT d->q->published();
    }
    static void clientCallback(AvahiClient *client, AvahiClientState state, void *userdata)
    {
        auto *d = static_cast<Private *>(userdata);
        // Avahi first calls this from inside avahi_client_new(), before that has returned, so the
        // pointer must be stored here for commit() to use.
        d->client = client;
        if (state == AVAHI_CLIENT_S_RUNNING)
            d->commit();
    }
};

WayfarerTestPeer::WayfarerTestPeer(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
}

WayfarerTestPeer::~WayfarerTestPeer()
{
    if (d->client)
        avahi_client_free(d->client); // frees the group too
}

bool WayfarerTestPeer::publish(const QString &serviceName)
{
    d->name = serviceName.toUtf8();
    // Set before the client is created, because the callback can run commit() during that call.
    d->wanted = true;
    const QString major = WayfarerNetService{serviceName}.deviceWyfMajorVersion();
    // Exactly "2" selects the second generation. A name without a third part has major version "1"
    // and gets the first.
    m_generation = major == QStringLiteral("2") ? WayfarerGeneration::Second : WayfarerGeneration::First;
    if (!d->client) {
        int error = 0;
        // AVAHI_CLIENT_NO_FAIL lets the client be created while the daemon is absent; the callback
        // then publishes once it is running.
        if (!avahi_client_new(d->poll.poll(), AVAHI_CLIENT_NO_FAIL, Private::clientCallback, d.get(),
                              &error)) {
            qWarning() << "peer:" << avahi_strerror(error);
            return false;
        }
    }
    // Needed when publishing again after withdraw(): the client is already running, so no state
    // change would trigger it.
    d->commit();
    return true;
}

void WayfarerTestPeer::withdraw()
{
    d->wanted = false;
    if (d->group) {
        avahi_entry_group_free(d->group);
        // Cleared so that a later publish() can make a new group.
        d->group = nullptr;
    }
}

bool WayfarerTestPeer::listen(quint16 port)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // One desktop at a time: a further connection is dropped without disturbing the current
        // one.
        if (m_client) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        m_client = socket;
        // A fresh reader for each connection keeps a half-received message from the last one out
        // of the new stream.
        m_reader = std::make_unique<WayfarerFrameReader>(m_generation);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_reader->append(socket->readAll());
            // One read may hold several messages or only part of one, so the reader is drained
            // until it has nothing whole.
            while (std::optional<WayfarerMessage> message = m_reader->takeMessage()) {
                received.append(*message);
                handle(*message);
                Q_EMIT messageReceived(*message);
                // Handling a message can abort the connection, which clears m_client at once
                // through the disconnected handler; the remaining messages are then left alone.
                if (!m_client)
                    return;
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_client == socket)
                m_client = nullptr;
            // Deferred because this can run inside the socket's own readyRead handler, where
            // deleting it directly would pull it from under its caller.
            socket->deleteLater();
            Q_EMIT clientDisconnected();
        });
        Q_EMIT clientConnected();
    });
    return m_server->listen(QHostAddress::AnyIPv4, port);
}

QStringList WayfarerTestPeer::commands() const
{
    QStringList list;
    for (const WayfarerMessage &message : received)
        list.append(message.dictionary.value(QStringLiteral("Command")).toString());
    return list;
}

void WayfarerTestPeer::send(const QVariantMap &dictionary, const QByteArray &data)
{
    if (m_client)
        m_client->write(WayfarerFraming::encodeMessage(m_generation, dictionary, data));
}

void WayfarerTestPeer::handle(const WayfarerMessage &message)
{
    const QString command = message.dictionary.value(QStringLiteral("Command")).toString();
    // With answerInfo off, the request matches neither branch and stays unanswered, though it is
    // still recorded in received.
    if (command == QStringLiteral("GetDeviceAndTreeInfo") && answerInfo) {
        send({{QStringLiteral("WayfarerVersion"), wayfarerVersion},
              {QStringLiteral("AvailableTrees"), availableTrees}});
    } else if (command == QStringLiteral("GetDatabase")) {
        if (dropWhenAskedForDatabase) {
            m_client->abort();
            return;
        }
        // Kept for the reply, which may be sent much later. If another request comes while one is
        // held, the newer name replaces the older and one reply answers both.
        m_heldName = message.dictionary.value(QStringLiteral("DatabaseName")).toString();
        m_held = true;
        if (!holdDatabase)
            releaseDatabase();
    }
}

void WayfarerTestPeer::releaseDatabase()
{
    // Makes the release a single answer per request: calling it early or twice sends nothing.
    if (!m_held)
        return;
    m_held = false;
    QVariantMap reply = {{QStringLiteral("Command"), QStringLiteral("WriteDatabase")},
                         {QStringLiteral("Name"), m_heldName}};
    // The first generation's database travels inside the dictionary, the second's after it.
    if (m_generation == WayfarerGeneration::First) {
        reply.insert(QStringLiteral("DatabaseData"), deviceStore);
        send(reply);
    } else {
        send(reply, deviceStore);
    }
}
