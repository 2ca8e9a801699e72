#pragma once
// A handheld device's advertised service as the browser found it: its instance name (device name,
// type and major version joined by "§§§") and, once resolved, the address to connect to. The
// browser keeps one per service however many interfaces report it, and fills in the address when a
// resolution answers; device panes hold the same object (a shared pointer) under the pane attribute
// "NSNetService" and read the address when they connect.

#include <QMetaType>
#include <QString>

#include <memory>

struct WayfarerNetService {
    static QString serviceType() { return QStringLiteral("_arborly._tcp"); }
    static QString separator() { return QStringLiteral("\u00a7\u00a7\u00a7"); }

    QString name;
    QString type = serviceType();
    QString domain = QStringLiteral("local");
    // An IP address as text; empty until resolved.
    QString hostAddress;
    quint16 port = 0;

    // The parts of the name: part 1, part 2 (empty for a name without "§§§") and part 3, "1" for a
    // name of fewer than three parts. Later parts are ignored.
    QString deviceName() const;
    QString deviceType() const;
    QString deviceWyfMajorVersion() const;
    // Whether the name has the parts of a device (a name and a type).
    bool isDeviceName() const;
};

using WayfarerNetServicePtr = std::shared_ptr<WayfarerNetService>;
Q_DECLARE_METATYPE(WayfarerNetServicePtr)
