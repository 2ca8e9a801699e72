/*
 * Keeps encoded key parts in one byte buffer per column, with slots indexed by primary key that
 * say where each object's part lies. beginSort finds or makes the columns for the encoder's
 * descriptors and sizes their slots; part then reads a slot or fills it through the encoder.
 * forget empties slots and leaves dead bytes behind, which a column later squeezes out. part works
 * on the state beginSort sets up, so it may follow only a true answer.
 */
#include "platform/controllers/SortKeyCache.h"

#include "platform/controllers/SortKeyEncoder.h"
#include "platform/store/ManagedObject.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// What dates and texts are encoded under: local times turn into UTC by the time zone, collation
// keys follow the locale.
QString encodingEnvironment()
{
    return QString::fromLocal8Bit(qgetenv("TZ")) + u'\n' + QString::fromUtf8(QTimeZone::systemTimeZoneId()) +
           u'\n' + QLocale().name();
}

// Bytes of parts of objects that changed are left where they are until there are this many and
// they are half of all.
constexpr qsizetype compactionThreshold = 1 << 20;

} // namespace

struct SortKeyCache::Column {
    struct Slot {
        const ManagedObject *object = nullptr; // nullptr: nothing kept
        quint32 offset = 0;
        quint32 length = 0;
    };

    QString keyPath;
    SortDescriptor::Comparison comparison;
    QByteArray bytes;
    std::vector<Slot> slots; // by primary key
    qsizetype deadBytes = 0;

    void drop(Slot &slot)
    {
        slot.object = nullptr;
        deadBytes += slot.length;
        // A buffer of 3 MiB is compacted once 1.5 MiB are dead, one of 1.5 MiB only at 1 MiB.
        if (deadBytes >= compactionThreshold && deadBytes * 2 >= bytes.size())
            compact();
    }

    void compact()
    {
        QByteArray live;
        live.reserve(bytes.size() - deadBytes);
        for (Slot &slot : slots) {
            if (!slot.object)
                continue;
            const auto offset = static_cast<quint32>(live.size());
            live.append(bytes.constData() + slot.offset, slot.length);
            slot.offset = offset;
        }
        bytes = std::move(live);
        deadBytes = 0;
    }
};

SortKeyCache::SortKeyCache() = default;
SortKeyCache::~SortKeyCache() = default;

bool SortKeyCache::beginSort(const SortKeyEncoder &encoder, const std::vector<ManagedObject *> &objects)
{
    m_encoder = &encoder;
    m_sortColumns.clear();
    if (objects.size() < minimumObjects)
        return false;
    // The flag is set after the size check, so sorting a short list does not count as the first
    // sort.
    if (!std::exchange(m_sortedOnce, true))
        return false;
    if (QString environment = encodingEnvironment(); environment != m_environment) {
        m_columns.clear();
        m_environment = std::move(environment);
    }
    const qint64 lastKey = objects.back()->primaryKey();
    // One slot per key up to the last, within a cap: 3000 objects with last key 5000 get 5001
    // slots, but with last key 50000 only 3000 * 4 + 4096 = 16096. Keys from there on are encoded
    // afresh each time.
    m_slotCount = size_t(std::clamp<qint64>(lastKey + 1, 0, qint64(objects.size()) * 4 + 4096));
    for (const SortDescriptor &descriptor : encoder.descriptors()) {
        Column *column = columnFor(descriptor);
        if (column->slots.size() < m_slotCount)
            column->slots.resize(m_slotCount);
        if (column->bytes.isEmpty())
            column->bytes.reserve(qsizetype(objects.size()) * 12);
        m_sortColumns.push_back(column);
    }
    // Columns the list no longer sorts by would only be kept up.
    std::erase_if(m_columns, [this](const std::unique_ptr<Column> &column) {
        // Columns are held by pointer, so erasing some does not move those that m_sortColumns
        // points to.
        return std::find(m_sortColumns.cbegin(), m_sortColumns.cend(), column.get()) == m_sortColumns.cend();
    });
    return true;
}

SortKeyCache::Column *SortKeyCache::columnFor(const SortDescriptor &descriptor)
{
    // The direction is left out of the match because parts are kept ascending, so reversing a
    // column's order reuses them.
    for (const std::unique_ptr<Column> &column : m_columns) {
        if (column->keyPath == descriptor.keyPath() && column->comparison == descriptor.comparison())
            return column.get();
    }
    auto column = std::make_unique<Column>();
    column->keyPath = descriptor.keyPath();
    column->comparison = descriptor.comparison();
    m_columns.push_back(std::move(column));
    return m_columns.back().get();
}

QByteArrayView SortKeyCache::part(const ManagedObject *object, qsizetype index)
{
    Column &column = *m_sortColumns[size_t(index)];
    const qint64 key = object->primaryKey();
    const auto unkept = [&] {
        m_unkept.clear();
        m_encoder->appendPart(object, index, m_unkept);
        return QByteArrayView(m_unkept);
    };
    if (key < 0 || quint64(key) >= m_slotCount)
        return unkept();
    Column::Slot &slot = column.slots[size_t(key)];
    // The key alone is not enough: the slot may be empty or hold the part of another object with
    // the same key.
    if (slot.object != object) {
        if (slot.object)
            column.drop(slot);
        // From 1 GiB on nothing more is added, which keeps offsets within quint32.
        if (column.bytes.size() > std::numeric_limits<qint32>::max() / 2)
            return unkept();
        // Taken after drop, since compaction may have shortened the buffer.
        const qsizetype start = column.bytes.size();
        m_encoder->appendPart(object, index, column.bytes);
        slot = {object, static_cast<quint32>(start), static_cast<quint32>(column.bytes.size() - start)};
    }
    return QByteArrayView(column.bytes.constData() + slot.offset, slot.length);
}

void SortKeyCache::forget(const ManagedObject *object)
{
    // The key is read from the object, so it must still be alive here.
    const qint64 key = object->primaryKey();
    for (const std::unique_ptr<Column> &column : m_columns) {
        if (key >= 0 && quint64(key) < column->slots.size() && column->slots[size_t(key)].object == object)
            column->drop(column->slots[size_t(key)]);
    }
}

void SortKeyCache::clear()
{
    m_columns.clear();
    m_sortedOnce = false;
}
