/*
 * Decodes and checks the property archives of a chart in bulk, then hands out the results one
 * object at a time. decodeAll gathers the archives and a prototype for each class on the calling
 * thread, and only then lets threads fill one entry for each archive. find reaches the entries
 * through the coder, which must carry a pointer to them, and picks one by the archive's place and
 * the object's exact type.
 */
#include "drawing/objects/PreparedProperties.h"

#include "drawing/objects/DrawableRegistry.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/PropertyChecks.h"
#include "drawing/objects/SeveralThreads.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

PreparedProperties PreparedProperties::decodeAll(KeyedUnarchiver &coder)
{
    PreparedProperties prepared;
    const std::vector<KeyedUnarchiver::DataValue> archives =
        coder.dataInObjectsOfAllowedClasses(u"propertiesData");
    if (archives.size() > size_t(Drawplane::maximumObjectCount))
        return prepared;
    // An object of each class, made here: the threads only read them.
    QHash<QString, GraphicsObjectPtr> prototypes;
    // Runs parallel to archives. The pointers lead to objects held by prototypes, which therefore
    // has to outlive the threads' work.
    std::vector<const GraphicsBaseObject *> classOf;
    classOf.reserve(archives.size());
    for (const KeyedUnarchiver::DataValue &archive : archives) {
        auto found = prototypes.find(archive.className);
        if (found == prototypes.end()) {
            GraphicsObjectPtr prototype = DrawableRegistry::create(archive.className);
            // Defaults that follow an object's state are its own: such objects check their
            // stored properties themselves, over their own defaults.
            if (prototype && !prototype->hasStateFreeStandardProperties())
                prototype = nullptr;
            // A null is stored too, so a class without a usable prototype is tried once, not for
            // each of its archives.
            found = prototypes.insert(archive.className, prototype);
        }
        classOf.push_back(found->get());
    }
    // Sized in advance: each thread writes only the entries of its own run, so no lock is needed.
    std::vector<Entry> entries(archives.size());
    const bool ran = onSeveralThreads(archives.size(), [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            // Set even for an entry that gets no result, since the search in find reads the places
            // of such entries too.
            entries[i].place = archives[i].place;
            const GraphicsBaseObject *const prototype = classOf[i];
            if (!prototype)
                continue;
            entries[i].type = typeid(*prototype);
            // Not copied: the bytes live as long as the coder's archive, longer than this call.
            const QByteArray bytes =
                QByteArray::fromRawData(archives[i].bytes.data(), archives[i].bytes.size());
            const Result<PropertyDictionary> stored = PropertyChecks::decodeProperties(bytes);
            if (!stored) {
                entries[i].result.emplace(Error{stored.error()});
                continue;
            }
            Merged merged{prototype->properties(), true};
            const Result<bool> asStored = prototype->mergeStoredProperties(*stored, merged.properties);
            if (!asStored) {
                entries[i].result.emplace(Error{asStored.error()});
                continue;
            }
            merged.asStored = *asStored;
            entries[i].result.emplace(std::move(merged));
        }
    });
    // With the default of 512 items a thread, 1023 archives are too few, and the untouched entries
    // are dropped.
    if (ran)
        prepared.m_entries = std::move(entries);
    return prepared;
}

const Result<PreparedProperties::Merged> *PreparedProperties::find(const KeyedUnarchiver &coder,
                                                                   const GraphicsBaseObject &object)
{
    const auto *carried = std::any_cast<const PreparedProperties *>(&coder.prepared());
    if (!carried)
        return nullptr;
    const std::optional<quint64> place = coder.placeOfData(u"propertiesData"_s);
    if (!place)
        return nullptr;
    const std::vector<Entry> &entries = (*carried)->m_entries;
    const std::type_index type = typeid(object);
    // Needs the entries in ascending order of place. With places 10, 20, 20 and 30, a search for
    // 20 starts at the second entry and the loop stops at the fourth.
    auto it = std::lower_bound(entries.cbegin(), entries.cend(), *place,
                               [](const Entry &entry, quint64 value) { return entry.place < value; });
    // Objects of several classes may share one archive: each class has its own result.
    for (; it != entries.cend() && it->place == *place; ++it) {
        if (it->type == type && it->result)
            return &*it->result;
    }
    return nullptr;
}
