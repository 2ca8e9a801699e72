/*
 * Keeps one process-wide table from names to builder functions, which the other functions read or
 * change through a single accessor.
 */
#include "auxiliary/NibRegistry.h"

#include <QHash>

namespace NibRegistry {
namespace {

QHash<QString, Builder> &builders()
{
    static QHash<QString, Builder> registry;
    return registry;
}

} // namespace

void registerNib(const QString &name, Builder builder)
{
    builders().insert(name, std::move(builder));
}

bool registerNibIfAbsent(const QString &name, Builder builder)
{
    if (builders().contains(name))
        return false;
    registerNib(name, std::move(builder));
    return true;
}

void unregisterNib(const QString &name)
{
    builders().remove(name);
}

Builder builderForNib(const QString &name)
{
    return builders().value(name);
}

QWidget *instantiate(const QString &name, QObject *owner)
{
    // A copy, so a builder that changes its own entry while it runs does not destroy the function
    // being executed.
    const Builder builder = builderForNib(name);
    return builder ? builder(owner) : nullptr;
}

} // namespace NibRegistry
