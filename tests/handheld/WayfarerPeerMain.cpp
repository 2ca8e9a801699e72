// A handheld device for tests and benchmarks, as a program of its own:
//   wayfarer_peer <service name> [version] [tree]...
// publishes the service, listens on the device port, answers the desktop, prints "published" once
// the service is established and "received <command> <bytes>" for every message, and withdraws
// the service when a line "withdraw" arrives on its input (it quits at the end of its input).

#include "tests/handheld/WayfarerTestPeer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: wayfarer_peer <service name> [version] [tree]...\n");
        return 2;
    }
    WayfarerTestPeer peer;
    if (arguments.size() > 1)
        peer.wayfarerVersion = arguments.at(1);
    peer.availableTrees = arguments.mid(2);
    QObject::connect(&peer, &WayfarerTestPeer::published, &app, [] {
        std::printf("published\n");
        std::fflush(stdout);
    });
    QObject::connect(&peer, &WayfarerTestPeer::messageReceived, &app, [](const WayfarerMessage &message) {
        std::printf("received %s %lld\n",
                    message.dictionary.value(QStringLiteral("Command")).toString().toUtf8().constData(),
                    static_cast<long long>(message.data.size()));
        std::fflush(stdout);
    });
    if (!peer.listen() || !peer.publish(arguments.at(0)))
        return 1;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        const ssize_t count = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (count <= 0) {
            app.quit();
            return;
        }
        line[count] = 0;
        if (QByteArray(line).trimmed() == "withdraw") {
            peer.withdraw();
            std::printf("withdrawn\n");
            std::fflush(stdout);
        }
    });
    return app.exec();
}
