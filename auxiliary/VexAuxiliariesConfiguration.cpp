/*
 * Hands out one shared, changeable dictionary, loaded on demand from the resource folder and kept
 * until the process ends.
 */
#include "auxiliary/VexAuxiliariesConfiguration.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Resources.h"

#include <memory>

namespace {

// Owned by the library for the life of the process.
std::unique_ptr<QVariantMap> &ConfigurationDictionary()
{
    static std::unique_ptr<QVariantMap> dictionary;
    return dictionary;
}

} // namespace

QVariantMap *VexAuxiliariesConfiguration::GetMutableConfiguration()
{
    std::unique_ptr<QVariantMap> &dictionary = ConfigurationDictionary();
    // Only a successful load fills the pointer, so a failed read is tried again at the next call;
    // an empty dictionary in the file counts as loaded.
    if (!dictionary) {
        const QString path = Resources::resourceDirectory() + QStringLiteral("/TessalineConfiguration.plist");
        const Result<QVariant> read = PropertyList::readFile(path);
        if (read && read->typeId() == QMetaType::QVariantMap)
            dictionary = std::make_unique<QVariantMap>(read->toMap());
    }
    return dictionary.get();
}
