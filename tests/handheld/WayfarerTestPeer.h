#pragma once
// The device's half of the handheld link, for tests and benchmarks: publishes the companion's
// service under a name through an Avahi entry group, listens on the device port and answers the
// desktop's commands as the companion does (the info reply with its version and trees, its store
// on "GetDatabase", taking the store of "WriteDatabase"). Scripted by its fields.

#include "handheld/WayfarerFraming.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class QTcpServer;
class QTcpSocket;

class WayfarerTestPeer final : public QObject {
    Q_OBJECT
public:
    explicit WayfarerTestPeer(QObject *parent = nullptr);
    ~WayfarerTestPeer() override;

    // The service's instance name; the generation follows its third part ("2": the second).
    bool publish(const QString &serviceName);
    void withdraw();
    // Listens on the device port of every address of the namespace.
    bool listen(quint16 port = 1516);

    // The script.
    QString wayfarerVersion = QStringLiteral("2.1");
    QStringList availableTrees;
    // The device's copy, its answer to "GetDatabase": after the "WriteDatabase" archive (second
    // generation) or in it as "DatabaseData" (first).
    QByteArray deviceStore;
    bool answerInfo = true;
    bool dropWhenAskedForDatabase = false;
    // Holds the answer to "GetDatabase" back until releaseDatabase().
    bool holdDatabase = false;
    void releaseDatabase();

    // What arrived.
    QList<WayfarerMessage> received;
    QStringList commands() const;
    QTcpSocket *client() const { return m_client; }

Q_SIGNALS:
    void published();
    void messageReceived(const WayfarerMessage &message);
    void clientConnected();
    void clientDisconnected();

public:
    struct Private;

private:
    void handle(const WayfarerMessage &message);
    void send(const QVariantMap &dictionary, const QByteArray &data = {});

    std::unique_ptr<Private> d;
    QTcpServer *m_server = nullptr;
    QTcpSocket *m_client = nullptr;
    QString m_heldName;
    bool m_held = false;
    WayfarerGeneration m_generation = WayfarerGeneration::Second;
    std::unique_ptr<WayfarerFrameReader> m_reader;
};
