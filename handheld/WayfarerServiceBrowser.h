#pragma once
// Finds the handheld devices on the local network: browses the companion's DNS-SD service
// ("_arborly._tcp" in "local") through the Avahi daemon and resolves every service it finds. A
// service that Avahi reports once per interface and protocol is one service here: found with its
// first report, removed with its last. Resolution fills in the service's address (IPv4 preferred),
// so that a device pane connects to an address and never to a ".local" name.
//
// Without a running daemon the browser waits for one (and lists nothing meanwhile); when the
// daemon goes away every service is removed. Main thread only.

#include "handheld/WayfarerNetService.h"

#include <QObject>

#include <memory>

class WayfarerServiceBrowser final : public QObject {
    Q_OBJECT
public:
    explicit WayfarerServiceBrowser(QObject *parent = nullptr);
    ~WayfarerServiceBrowser() override;

    // Starts browsing; false when the Avahi client cannot even be made.
    bool start();
    QList<WayfarerNetServicePtr> services() const;
    // On how many interfaces and protocols the service is seen at present.
    int sightingCount(const WayfarerNetServicePtr &service) const;

Q_SIGNALS:
    void serviceFound(const WayfarerNetServicePtr &service);
    void serviceResolved(const WayfarerNetServicePtr &service);
    void serviceRemoved(const WayfarerNetServicePtr &service);

public:
    struct Private;

private:
    std::unique_ptr<Private> d;
};
