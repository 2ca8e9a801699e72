/*
 * Keeps a list of services in step with what the Avahi daemon reports. The client's state starts
 * and stops the browsing; browse events add and remove sightings in the instances map, and each
 * new sighting may start a resolver whose answer fills in the address. The C callbacks get the
 * Private object as their userdata and pass the work to its methods, which emit the public signals
 * through q. Resolvers answer later, so they carry no pointer to an instance and look it up again
 * by its key.
 */
#include "handheld/WayfarerServiceBrowser.h"

#include "handheld/AvahiQtPoll.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

#include <QSet>
#include <QtDebug>

#include <map>
#include <tuple>

namespace {

using ServiceKey = std::tuple<QString, QString, QString>; // name, type, domain

// One service with the places it is seen at. The service object is shared with whoever received it
// in a signal, so an address filled in later shows there too.
struct Instance {
    WayfarerNetServicePtr service;
    QSet<QPair<int, int>> sightings; // interface, protocol
    bool resolvedIPv4 = false;
};

} // namespace

struct WayfarerServiceBrowser::Private {
    WayfarerServiceBrowser *q = nullptr;
    AvahiQtPoll poll;
    AvahiClient *client = nullptr;
    AvahiServiceBrowser *browser = nullptr;
    std::map<ServiceKey, Instance> instances;

    void startBrowsing();
    void stopBrowsing();
    void found(AvahiIfIndex interface, AvahiProtocol protocol, const ServiceKey &key);
    void removed(AvahiIfIndex interface, AvahiProtocol protocol, const ServiceKey &key);
    void resolved(const ServiceKey &key, const AvahiAddress *address, quint16 port);
};

namespace {

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

void clientCallback(AvahiClient *client, AvahiClientState state, void *userdata)
{
    auto *d = static_cast<WayfarerServiceBrowser::Private *>(userdata);
    // Needed before the switch, since startBrowsing() uses d->client and the running state may
    // already be reported in this first call.
    if (!d->client)
        d->client = client; // the first call comes from inside avahi_client_new
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        d->startBrowsing();
        break;
    case AVAHI_CLIENT_CONNECTING:
    case AVAHI_CLIENT_FAILURE:
        // The daemon is not reachable in either state, so what was listed can no longer be vouched
        // for; a later running state browses afresh.
        d->stopBrowsing();
        break;
    default:
        break;
    }
}

void resolveCallback(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                     const char *name, const char *type, const char *domain, const char *,
                     const AvahiAddress *address, uint16_t port, AvahiStringList *, AvahiLookupResultFlags,
                     void *userdata)
{
    auto *d = static_cast<WayfarerServiceBrowser::Private *>(userdata);
    if (event == AVAHI_RESOLVER_FOUND && address)
        d->resolved({text(name), text(type), text(domain)}, address, port);
    // Freed after its first event, whether that was an answer or a failure, so each resolver
    // reports once.
    avahi_service_resolver_free(resolver);
}

void browseCallback(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol,
                    AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                    AvahiLookupResultFlags, void *userdata)
{
    auto *d = static_cast<WayfarerServiceBrowser::Private *>(userdata);
    // Built before the event is looked at; events that concern no single service can come without
    // a name, which text() turns into an empty string.
    const ServiceKey key{text(name), text(type), text(domain)};
    if (event == AVAHI_BROWSER_NEW)
        d->found(interface, protocol, key);
    else if (event == AVAHI_BROWSER_REMOVE)
        d->removed(interface, protocol, key);
    else if (event == AVAHI_BROWSER_FAILURE)
        qWarning().noquote() << "Handheld discovery:" << avahi_strerror(avahi_client_errno(d->client));
}

} // namespace

void WayfarerServiceBrowser::Private::startBrowsing()
{
    // The running state can be reported again while a browser exists; a second one would report
    // each service twice.
    if (browser)
        return;
    // Any interface and any protocol, which is why one service can be reported several times.
    browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                        WayfarerNetService::serviceType().toUtf8().constData(), nullptr,
                                        AvahiLookupFlags(0), browseCallback, this);
    if (!browser)
        qWarning().noquote() << "Handheld discovery:" << avahi_strerror(avahi_client_errno(client));
}

void WayfarerServiceBrowser::Private::stopBrowsing()
{
    if (browser) {
        avahi_service_browser_free(browser);
        browser = nullptr;
    }
    std::map<ServiceKey, Instance> gone;
    // Emptied before the signals, so that a handler calling services() sees none of them and the
    // loop runs over a map nobody else changes.
    gone.swap(instances);
    for (auto &[key, instance] : gone)
        Q_EMIT q->serviceRemoved(instance.service);
}

void WayfarerServiceBrowser::Private::found(AvahiIfIndex interface, AvahiProtocol protocol,
                                            const ServiceKey &key)
{
    // A key already known keeps its instance and only gains a sighting.
    auto [at, isNew] = instances.try_emplace(key);
    Instance &instance = at->second;
    instance.sightings.insert({int(interface), int(protocol)});
    if (isNew) {
        instance.service = std::make_shared<WayfarerNetService>();
        instance.service->name = std::get<0>(key);
        instance.service->type = std::get<1>(key);
        instance.service->domain = std::get<2>(key);
        // Announced before any resolver is started, so the address is still empty at this point;
        // serviceResolved follows when there is one.
        Q_EMIT q->serviceFound(instance.service);
    }
    // Every sighting is resolved, until one gives an IPv4 address: the resolver frees itself.
    if (!instance.resolvedIPv4 &&
        !avahi_service_resolver_new(client, interface, protocol, std::get<0>(key).toUtf8().constData(),
                                    std::get<1>(key).toUtf8().constData(),
                                    std::get<2>(key).toUtf8().constData(), AVAHI_PROTO_UNSPEC,
                                    AvahiLookupFlags(0), resolveCallback, this))
        qWarning().noquote() << "Handheld discovery:" << avahi_strerror(avahi_client_errno(client));
}

void WayfarerServiceBrowser::Private::removed(AvahiIfIndex interface, AvahiProtocol protocol,
                                              const ServiceKey &key)
{
    auto at = instances.find(key);
    if (at == instances.end())
        return;
    at->second.sightings.remove({int(interface), int(protocol)});
    // Seen on one interface over IPv4 and IPv6, a service has two sightings: the first removal
    // leaves it listed, the second takes it out.
    if (!at->second.sightings.isEmpty())
        return;
    // Holds the service past the erase, which destroys the instance's own pointer.
    const WayfarerNetServicePtr service = at->second.service;
    instances.erase(at);
    Q_EMIT q->serviceRemoved(service);
}

void WayfarerServiceBrowser::Private::resolved(const ServiceKey &key, const AvahiAddress *address,
                                               quint16 port)
{
    auto at = instances.find(key);
    // The service may have gone while its resolver was still at work; the late answer is dropped.
    if (at == instances.end())
        return;
    Instance &instance = at->second;
    const bool ipv4 = address->proto == AVAHI_PROTO_INET;
    // The first IPv6 address is taken only while there is none, and an IPv4 address replaces it
    // and then stays. With answers in the order IPv6, IPv4, IPv6, the first two are stored and
    // signalled and the third is ignored.
    if (instance.resolvedIPv4 || (!ipv4 && !instance.service->hostAddress.isEmpty()))
        return;
    char buffer[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(buffer, sizeof buffer, address);
    instance.service->hostAddress = QString::fromLatin1(buffer);
    instance.service->port = port;
    instance.resolvedIPv4 = ipv4;
    Q_EMIT q->serviceResolved(instance.service);
}

WayfarerServiceBrowser::WayfarerServiceBrowser(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
}

WayfarerServiceBrowser::~WayfarerServiceBrowser()
{
    // The browser goes first, because freeing the client also frees the browsers that belong to
    // it. No serviceRemoved is emitted, unlike in stopBrowsing().
    if (d->browser)
        avahi_service_browser_free(d->browser);
    if (d->client)
        avahi_client_free(d->client);
}

bool WayfarerServiceBrowser::start()
{
    // A second call keeps the client and the services already found.
    if (d->client)
        return true;
    int error = 0;
    // Without a daemon the client waits for one instead of failing.
    AvahiClient *client =
        avahi_client_new(d->poll.poll(), AVAHI_CLIENT_NO_FAIL, clientCallback, d.get(), &error);
    if (!client) {
        qWarning().noquote() << "Handheld discovery:" << avahi_strerror(error);
        return false;
    }
    d->client = client;
    return true;
}

QList<WayfarerNetServicePtr> WayfarerServiceBrowser::services() const
{
    QList<WayfarerNetServicePtr> list;
    // The map's order makes the list sorted by name, then type, then domain.
    for (const auto &[key, instance] : d->instances)
        list.append(instance.service);
    return list;
}

int WayfarerServiceBrowser::sightingCount(const WayfarerNetServicePtr &service) const
{
    for (const auto &[key, instance] : d->instances) {
        // Compares the shared pointers, not the names: an object kept from before a service was
        // removed counts 0 even if the same name has come back.
        if (instance.service == service)
            return int(instance.sightings.size());
    }
    return 0;
}
