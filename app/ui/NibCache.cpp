/*
 * Keeps the interfaces in a table local to nibNamed that fills on demand and hands out plain
 * pointers into it.
 */
#include "app/ui/NibCache.h"

#include <QHash>

#include <memory>

Nib::Nib(QString name, NibRegistry::Builder builder) : m_name(std::move(name)), m_builder(std::move(builder))
{
}

QWidget *Nib::instantiate(QObject *owner) const
{
    return m_builder(owner);
}

const Nib *NibCache::nibNamed(const QString &name)
{
    static QHash<QString, std::shared_ptr<const Nib>> nibCacheDictionary; // never emptied
    if (const auto it = nibCacheDictionary.constFind(name); it != nibCacheDictionary.cend())
        return it->get();
    NibRegistry::Builder builder = NibRegistry::builderForNib(name);
    if (!builder)
        return nullptr;
    auto nib = std::make_shared<const Nib>(name, std::move(builder));
    nibCacheDictionary.insert(name, nib);
    // The table's shared_ptr keeps the Nib alive after the local one goes; a growing table moves
    // the shared_ptr, not the Nib.
    return nib.get();
}
