/*
 * Splits the instance name afresh for each question; a part that is not there comes back empty.
 */
#include "handheld/WayfarerNetService.h"

#include <QStringList>

namespace {

QString part(const QString &name, int index)
{
    const QStringList parts = name.split(WayfarerNetService::separator());
    return index < parts.size() ? parts.at(index) : QString();
}

} // namespace

QString WayfarerNetService::deviceName() const
{
    return part(name, 0);
}

QString WayfarerNetService::deviceType() const
{
    return part(name, 1);
}

QString WayfarerNetService::deviceWyfMajorVersion() const
{
    // Two separators bound three parts; with only one, as in a name and a type, the answer is "1".
    return name.count(separator()) >= 2 ? part(name, 2) : QStringLiteral("1");
}

bool WayfarerNetService::isDeviceName() const
{
    return name.contains(separator());
}
