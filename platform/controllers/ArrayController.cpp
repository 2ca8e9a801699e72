/*
 * Turns a set of store objects into the sorted, filtered and selectable rows a list shows. The
 * content comes from a whole entity, one to-many relationship or a fixed list and is held in
 * primary key order; from it come a cached sorted copy, the arranged rows and the selection. New
 * content, filters and sort orders rebuild the rows in one go, while a search that merely tightens
 * drops rows from the present ones. The context's change notifications are turned into single row
 * insertions, removals and moves, or into a full reload when there are many. Signals go out before
 * and after the rows change, and the selection is brought into line with them afterwards.
 */
#include "platform/controllers/ArrayController.h"

#include "platform/controllers/SortKeyCache.h"
#include "platform/controllers/SortKeyEncoder.h"
#include "platform/foundation/ParallelFor.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/TextFolding.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// From this many entries of a part on, a sort splits them into parts sorted on threads of their
// own and merged: a list of every person is sorted as it is first shown, and the comparison reads
// nothing but the entries and their keys' buffer. less must order every two entries (ties broken),
// so that the parts' merge gives exactly what one sort would.
constexpr size_t entriesPerSortPart = 16384;

template <typename Entry, typename Less> void sortInParts(std::vector<Entry> &entries, Less less)
{
    const size_t cores = ParallelFor::defaultThreadCount();
    // Whole parts are counted, so 100000 entries give at most 6 (100000 / 16384, rounded down),
    // fewer on a machine with fewer cores. Below 32768 entries there is less than two parts' worth
    // and one plain sort does it.
    const size_t parts = std::min(cores, entries.size() / entriesPerSortPart);
    if (parts < 2) {
        std::sort(entries.begin(), entries.end(), less);
        return;
    }
    // Multiplying before dividing spreads the remainder over the parts and makes bound(parts)
    // exactly the end: 100000 entries in 6 parts start at 0, 16666, 33333 and so on.
    const auto bound = [&](size_t part) {
        return entries.begin() + qsizetype(entries.size() * part / parts);
    };
    // The parts do not overlap, so the threads share nothing they write to. The merges below need
    // all of them sorted.
    parallelFor(parts, [&](size_t begin, size_t end) {
        for (size_t part = begin; part < end; ++part)
            std::sort(bound(part), bound(part + 1), less);
    });
    // Neighbouring runs are merged in pairs, doubling in width each round. With 6 parts: 0+1, 2+3,
    // 4+5, then 0-1 with 2-3 while 4-5 waits, then 0-3 with 4-5; std::min keeps that last, shorter
    // run inside the list.
    for (size_t width = 1; width < parts; width *= 2) {
        for (size_t part = 0; part + width < parts; part += 2 * width)
            std::inplace_merge(bound(part), bound(part + width), bound(std::min(part + 2 * width, parts)),
                               less);
    }
}

// The order m_content is kept in. Insertions search it by halves, and sortObjects relies on it to
// break ties.
bool byPrimaryKey(const ManagedObject *a, const ManagedObject *b)
{
    return a->primaryKey() < b->primaryKey();
}

// The folded text a search compares: case and diacritics ignored, as "[cd]" does.
QString foldForSearch(const QString &text)
{
    return foldForComparison(text, true, true);
}

// Between the folded texts of several search key paths: a term without it cannot match across two.
constexpr QChar searchTextSeparator = QChar(0);

} // namespace

ArrayController::ArrayController(QObject *parent)
    : QObject(parent), m_searchKeyPaths{QStringLiteral("stringForSearching")},
      m_encoder(std::make_unique<SortKeyEncoder>(QList<SortDescriptor>())),
      m_keyCache(std::make_unique<SortKeyCache>())
{
}

ArrayController::~ArrayController()
{
    // The observer's lambda holds this, so it has to be unregistered before the controller is
    // gone.
    observeContext(nullptr);
}

void ArrayController::observeContext(ObjectContext *context)
{
    // Switching content within the same context keeps the observer already registered instead of
    // adding a second one.
    if (m_context == context)
        return;
    if (m_context && m_observerToken)
        m_context->removeChangeObserver(m_observerToken);
    m_observerToken = 0;
    m_context = context;
    if (context) {
        m_observerToken = context->addChangeObserver([this](const ObjectContext::Changes &changes) {
            contextChanged(changes.inserted, changes.updated, changes.deleted);
        });
    }
}

const QString &ArrayController::entityName() const
{
    // The result is a reference, so the name for "no entity" needs storage that outlives the call.
    static const QString none;
    return m_entity ? m_entity->name() : none;
}

// The order of the steps matters here and in the other content setters: the entity and owner come
// first because the path steps and the reload are worked out from them, and the rows are rebuilt
// last. Selected objects that are also among the new rows stay selected. A null context leaves the
// list empty.
void ArrayController::setEntityContent(ObjectContext *context, const QString &entityName)
{
    observeContext(context);
    m_owner = nullptr;
    m_arrayContent = false;
    m_key.clear();
    m_entity = context ? context->model().entity(entityName) : nullptr;
    m_foldedCache.clear();
    rebuildPathSteps();
    reloadContent();
    rebuildArranged(true);
}

void ArrayController::setRelationshipContent(ManagedObject *owner, const QString &key)
{
    observeContext(owner ? owner->context() : nullptr);
    m_owner = owner;
    m_arrayContent = false;
    m_key = key;
    m_entity = nullptr;
    // Just a to-many relationship supplies an entity. For an unknown or to-one key m_entity stays
    // null, which leaves the content empty and makes contextChanged ignore notifications.
    if (owner) {
        if (const RelationshipDescription *relationship = owner->entity()->relationship(key);
            relationship && relationship->isToMany())
            m_entity = relationship->destination();
    }
    m_foldedCache.clear();
    rebuildPathSteps();
    reloadContent();
    rebuildArranged(true);
}

// Takes a fixed list. Null and deleted objects, those of another context and those of another kind
// are left out. The given order is not kept: without sort descriptors the rows stand in primary
// key order. Later insertions in the context do not join the list, but deletions leave it.
void ArrayController::setArrayContent(ObjectContext *context, const QString &entityName,
                                      const QList<ManagedObject *> &objects)
{
    observeContext(context);
    m_owner = nullptr;
    m_arrayContent = true;
    m_key.clear();
    m_entity = context ? context->model().entity(entityName) : nullptr;
    m_foldedCache.clear();
    rebuildPathSteps();
    m_content.clear();
    invalidateSortedContent();
    m_keyCache->clear();
    if (m_entity) {
        for (ManagedObject *object : objects) {
            if (object && !object->isDeleted() && object->context() == context &&
                object->entity()->isKindOf(m_entity))
                m_content.push_back(object);
        }
        // Sorting brings duplicates next to each other, which std::unique needs to drop them; it
        // also sets up the primary key order the rest relies on.
        std::sort(m_content.begin(), m_content.end(), byPrimaryKey);
        m_content.erase(std::unique(m_content.begin(), m_content.end()), m_content.end());
    }
    rebuildArranged(true);
}

// Unlike the content setters this drops the selection, as no object is left to keep. Filter,
// search terms and sort descriptors stay and apply to the next content.
void ArrayController::clearContent()
{
    observeContext(nullptr);
    m_owner = nullptr;
    m_arrayContent = false;
    m_key.clear();
    m_entity = nullptr;
    m_foldedCache.clear();
    m_pathRelationships.clear();
    m_content.clear();
    invalidateSortedContent();
    m_keyCache->clear();
    rebuildArranged(false);
}

// Reads m_content afresh from its source and leaves it in primary key order. Both sort caches are
// dropped first since they describe the old content. The caller has to rebuild the arranged rows
// afterwards.
void ArrayController::reloadContent()
{
    invalidateSortedContent();
    m_keyCache->clear();
    // A fixed list has no source to read again, so it can just lose its deleted objects.
    if (m_arrayContent) {
        std::erase_if(m_content, [](const ManagedObject *object) { return object->isDeleted(); });
        return;
    }
    m_content.clear();
    if (!m_context || !m_entity)
        return;
    if (m_owner) {
        if (const std::vector<ManagedObject *> *members = m_owner->membersForKey(m_key))
            m_content = *members;
    } else {
        Result<QList<ManagedObject *>> fetched =
            m_context->executeFetchRequest(FetchRequest(m_entity->name()));
        // A failed fetch is not reported; the content is then empty.
        if (fetched.ok())
            m_content.assign(fetched.value().cbegin(), fetched.value().cend());
    }
    // The check is one pass, which spares the sort when the source already delivers primary key
    // order.
    if (!std::is_sorted(m_content.cbegin(), m_content.cend(), byPrimaryKey))
        std::sort(m_content.begin(), m_content.end(), byPrimaryKey);
}

void ArrayController::setFilterPredicate(std::optional<Predicate> predicate)
{
    m_filter = std::move(predicate);
    rebuildArranged(true);
}

void ArrayController::setSearchString(const QString &text)
{
    if (text == m_searchText)
        return;
    // The text is kept as typed, while the comparison uses the folded terms. Two texts that fold
    // alike, such as "Ann" and "ann", therefore change the text but not the rows.
    m_searchText = text;
    applySearchTerms(text.isEmpty() ? QStringList() : QStringList{text});
}

void ArrayController::setSearchTerms(const QStringList &terms)
{
    m_searchText = terms.join(u' ');
    applySearchTerms(terms);
}

// An object has to contain every term. Terms are folded first, and those that are empty or
// repeated after folding are dropped, so equal searches end up as equal lists and return early.
void ArrayController::applySearchTerms(const QStringList &terms)
{
    QStringList folded;
    for (const QString &term : terms) {
        if (QString text = foldForSearch(term); !text.isEmpty() && !folded.contains(text))
            folded.append(std::move(text));
    }
    std::sort(folded.begin(), folded.end()); // their order changes nothing
    if (folded == m_foldedTerms)
        return;
    // Narrowing: whatever contains every new term contains every old one too.
    const bool narrows =
        std::all_of(m_foldedTerms.cbegin(), m_foldedTerms.cend(), [&folded](const QString &old) {
            // Going from "an" to "ann" narrows, as each text with "ann" has "an" too; going back
            // does not, since rows dropped before must return. With no old terms the test holds
            // trivially, so the first search also narrows the full list. Clearing the search fails
            // it and rebuilds.
            return std::any_of(folded.cbegin(), folded.cend(),
                               [&old](const QString &term) { return term.contains(old); });
        });
    m_foldedTerms = std::move(folded);
    if (narrows)
        narrowArranged();
    else
        rebuildArranged(true);
}

void ArrayController::setSearchKeyPath(const QString &keyPath)
{
    setSearchKeyPaths({keyPath});
}

void ArrayController::setSearchKeyPaths(const QStringList &keyPaths)
{
    if (keyPaths == m_searchKeyPaths)
        return;
    m_searchKeyPaths = keyPaths;
    rebuildPathSteps();
    // The cached texts were put together from the old key paths and would give wrong matches. The
    // rows themselves need rebuilding only while a search is on.
    m_foldedCache.clear();
    m_arrangedFolded.clear();
    if (!m_searchText.isEmpty())
        rebuildArranged(true);
}

void ArrayController::setSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    m_sortDescriptors = descriptors;
    applySortingDescriptors();
}

void ArrayController::setLeadingSortDescriptor(const std::optional<SortDescriptor> &descriptor)
{
    m_leadingSortDescriptor = descriptor;
    applySortingDescriptors();
}

// Puts the leading descriptor before the others and takes out any other for the same key path.
// With lastName, firstName and a leading descending firstName, the order becomes firstName
// descending, then lastName.
void ArrayController::applySortingDescriptors()
{
    m_sortingDescriptors = m_sortDescriptors;
    if (m_leadingSortDescriptor) {
        m_sortingDescriptors.removeIf(
            [this](const SortDescriptor &d) { return d.keyPath() == m_leadingSortDescriptor->keyPath(); });
        m_sortingDescriptors.prepend(*m_leadingSortDescriptor);
    }
    // The encoder is built for one list of descriptors and must be replaced along with it, before
    // the rebuild below compares anything. The path steps follow because a sort key path may cross
    // relationships.
    m_encoder = std::make_unique<SortKeyEncoder>(m_sortingDescriptors);
    invalidateSortedContent();
    rebuildPathSteps();
    rebuildArranged(true);
}

// Makes rows react to changes in objects reached through a relationship. A path without a dot
// needs no entry: its value belongs to the row's own object, whose updates are reported directly.
void ArrayController::addObservedKeyPath(const QString &keyPath)
{
    if (!keyPath.contains(u'.') || m_observedKeyPaths.contains(keyPath))
        return;
    m_observedKeyPaths.append(keyPath);
    rebuildPathSteps();
}

// Works out, for each dotted path that is observed, sorted by or searched, the relationships
// leading from the content to the value. appendDependents follows them backwards. Has to run again
// whenever the entity or one of these path lists changes.
void ArrayController::rebuildPathSteps()
{
    m_pathRelationships.clear();
    if (!m_entity)
        return;
    QStringList paths = m_observedKeyPaths;
    for (const SortDescriptor &descriptor : std::as_const(m_sortingDescriptors)) {
        if (descriptor.keyPath().contains(u'.') && !paths.contains(descriptor.keyPath()))
            paths.append(descriptor.keyPath());
    }
    for (const QString &keyPath : std::as_const(m_searchKeyPaths)) {
        if (keyPath.contains(u'.') && !paths.contains(keyPath))
            paths.append(keyPath);
    }
    for (const QString &path : std::as_const(paths)) {
        const QStringList keys = path.split(u'.');
        std::vector<const RelationshipDescription *> chain;
        const EntityDescription *entity = m_entity;
        // Every step but the last that is a relationship with an inverse can be walked back.
        for (qsizetype i = 0; i + 1 < keys.size() && entity; ++i) {
            const RelationshipDescription *relationship = entity->relationship(keys.at(i));
            // Without an inverse there is no way back from the target, so the chain ends here. For
            // "employer.address.city" with no inverse on address, changes of the employer are
            // still followed, but not those of the address.
            if (!relationship || !relationship->inverse())
                break;
            chain.push_back(relationship);
            entity = relationship->destination();
        }
        if (!chain.empty())
            m_pathRelationships.push_back(std::move(chain));
    }
}

ManagedObject *ArrayController::objectAt(int row) const
{
    return row >= 0 && row < count() ? m_arranged[static_cast<size_t>(row)] : nullptr;
}

// A linear search, on purpose independent of the sort order: it still finds an object whose sort
// values have just changed. Gives -1 for an object that is not arranged.
int ArrayController::indexOf(const ManagedObject *object) const
{
    const auto it = std::find(m_arranged.cbegin(), m_arranged.cend(), object);
    return it == m_arranged.cend() ? -1 : static_cast<int>(it - m_arranged.cbegin());
}

// Folds the values of all search key paths once per object and keeps the result until the object
// changes or the key paths do. The reference points into the cache, so copy the text before
// anything else is added or removed.
const QString &ArrayController::foldedSearchText(const ManagedObject *object) const
{
    auto it = m_foldedCache.find(object);
    if (it == m_foldedCache.end()) {
        QString text;
        for (qsizetype i = 0; i < m_searchKeyPaths.size(); ++i) {
            if (i > 0)
                text += searchTextSeparator;
            text += foldForSearch(object->valueForKeyPath(m_searchKeyPaths.at(i)).toString());
        }
        it = m_foldedCache.insert(object, std::move(text));
    }
    return it.value();
}

// Without search terms the folded text is not needed, so it is neither built nor cached.
bool ArrayController::passes(const ManagedObject *object) const
{
    if (m_foldedTerms.isEmpty())
        return !m_filter || m_filter->evaluate(object);
    return passes(object, foldedSearchText(object));
}

bool ArrayController::passes(const ManagedObject *object, const QString &foldedText) const
{
    // The cached search text first: it is cheap, and a filter then runs only on the objects it kept.
    for (const QString &term : m_foldedTerms) {
        // The separator keeps texts apart: with "ann" and "lee" as two key path values, the term
        // "nl" finds nothing, though it would in "annlee".
        if (!foldedText.contains(term))
            return false;
        if (m_searchKeyPaths.size() > 1 && term.contains(searchTextSeparator)) {
            // A term holding the separator itself (never typed, but possible): only a match inside
            // one of the texts counts.
            const bool inOne =
                std::any_of(m_searchKeyPaths.cbegin(), m_searchKeyPaths.cend(), [&](const QString &path) {
                    return foldForSearch(object->valueForKeyPath(path).toString()).contains(term);
                });
            if (!inOne)
                return false;
        }
    }
    return !m_filter || m_filter->evaluate(object);
}

// Tells whether an object belongs to the content, whatever the filter says. For a whole entity its
// kind and context settle that without a scan; an owner's members and a fixed list have to be
// looked up.
bool ArrayController::isContentObject(const ManagedObject *object) const
{
    if (!m_entity || object->isDeleted() || !object->entity()->isKindOf(m_entity))
        return false;
    if (m_owner || m_arrayContent)
        return std::find(m_content.cbegin(), m_content.cend(), object) != m_content.cend();
    return object->context() == m_context;
}

// The order of the rows, with the primary key deciding ties so that two different objects of the
// content do not compare equal. It must agree with the order sortObjects produces, since
// insertions search the sorted lists with it.
int ArrayController::compareObjects(const ManagedObject *a, const ManagedObject *b) const
{
    if (!m_sortingDescriptors.isEmpty()) {
        if (const int result = m_encoder->key(a).compare(m_encoder->key(b)))
            return result;
    }
    return a->primaryKey() < b->primaryKey() ? -1 : (a->primaryKey() > b->primaryKey() ? 1 : 0);
}

// Sorts by encoded keys: each object's sort values become bytes whose plain byte order is the
// wanted order, so the comparison reads no object. Primary key order is established first, which
// lets an entry's index serve as the tie breaker. Without descriptors that order is the result.
void ArrayController::sortObjects(std::vector<ManagedObject *> &objects) const
{
    if (!std::is_sorted(objects.cbegin(), objects.cend(), byPrimaryKey))
        std::sort(objects.begin(), objects.end(), byPrimaryKey);
    if (m_sortingDescriptors.isEmpty() || objects.size() < 2)
        return;
    // Every object's key in one buffer; most comparisons end within the first eight bytes, which
    // each entry holds itself.
    struct Entry {
        quint64 head;
        qsizetype offset;
        qsizetype length;
        size_t index;
    };
    m_encoder->forgetConvertedDates();
    QByteArray buffer;
    // An estimate of 16 bytes for each sort value, to spare regrowing; longer keys still fit
    // because both branches below let the buffer grow.
    buffer.reserve(qsizetype(objects.size()) * 16 * m_sortingDescriptors.size());
    std::vector<Entry> entries;
    entries.reserve(objects.size());
    if (m_keyCache->beginSort(*m_encoder, objects)) {
        // Each part as the last sort made it, unless its object changed since, copied in place.
        qsizetype used = 0;
        // The buffer is opened to its full capacity so that parts can be copied straight in. Its
        // size is then not the amount used, which is counted in used and restored after the loop.
        buffer.resize(buffer.capacity());
        for (size_t i = 0; i < objects.size(); ++i) {
            const qsizetype offset = used;
            for (qsizetype d = 0; d < m_sortingDescriptors.size(); ++d) {
                const QByteArrayView part = m_keyCache->part(objects[i], d);
                if (used + part.size() > buffer.size())
                    buffer.resize(std::max(buffer.size() * 2, used + part.size()));
                char *at = buffer.data() + used;
                std::memcpy(at, part.data(), size_t(part.size()));
                // The bytes are inverted in the copy, not in the cache, so the cached part serves
                // both directions.
                if (!m_sortingDescriptors.at(d).ascending())
                    SortKeyEncoder::invert(at, part.size());
                used += part.size();
            }
            entries.push_back({0, offset, used - offset, i});
        }
        buffer.resize(used);
    } else {
        for (size_t i = 0; i < objects.size(); ++i) {
            const qsizetype offset = buffer.size();
            m_encoder->appendKey(objects[i], buffer);
            entries.push_back({0, offset, buffer.size() - offset, i});
        }
    }
    const auto bytes = reinterpret_cast<const unsigned char *>(buffer.constData());
    for (Entry &entry : entries) {
        // The first byte ends up highest, so comparing two heads as numbers equals comparing eight
        // bytes in turn. A key of the bytes 41 42 (hex) gives 4142000000000000; the missing bytes
        // count as zero, and the length comparison later tells such a key from one with real
        // zeros.
        for (qsizetype j = 0; j < 8; ++j)
            entry.head = (entry.head << 8) | (j < entry.length ? bytes[entry.offset + j] : 0u);
    }
    sortInParts(entries, [bytes](const Entry &x, const Entry &y) {
        if (x.head != y.head)
            return x.head < y.head;
        // Equal heads mean the first eight bytes agree, so the comparison resumes at the ninth.
        // When either key ends by then, the shorter one comes first.
        if (x.length > 8 && y.length > 8) {
            const qsizetype common = std::min(x.length, y.length) - 8;
            if (const int result = std::memcmp(bytes + x.offset + 8, bytes + y.offset + 8, size_t(common)))
                return result < 0;
        }
        if (x.length != y.length)
            return x.length < y.length;
        return x.index < y.index; // ties stay in key order
    });
    std::vector<ManagedObject *> sorted;
    sorted.reserve(objects.size());
    for (const Entry &entry : entries)
        sorted.push_back(objects[entry.index]);
    objects = std::move(sorted);
}

// The row where an object belongs among the arranged ones. They must be in order and should not
// include the object itself, which is why updateArranged takes it out first.
int ArrayController::insertionIndex(const ManagedObject *object) const
{
    const auto it = std::upper_bound(
        m_arranged.cbegin(), m_arranged.cend(), object,
        [this](const ManagedObject *a, const ManagedObject *b) { return compareObjects(a, b) < 0; });
    return static_cast<int>(it - m_arranged.cbegin());
}

void ArrayController::rearrangeObjects()
{
    // Sort keys may have changed unseen too (values derived from elsewhere).
    invalidateSortedContent();
    m_keyCache->clear();
    rebuildArranged(true);
}

// Clearing alone would keep the memory, so it is given back too. The copy is made again from
// m_content when rebuildArranged next needs it.
void ArrayController::invalidateSortedContent()
{
    m_sortedContentValid = false;
    m_sortedContent.clear();
    m_sortedContent.shrink_to_fit();
}

// Does nothing while there is no valid sorted copy: it will be made from m_content, which callers
// update themselves.
void ArrayController::placeInSortedContent(ManagedObject *object)
{
    if (!m_sortedContentValid)
        return;
    const auto at = std::upper_bound(
        m_sortedContent.begin(), m_sortedContent.end(), object,
        [this](const ManagedObject *a, const ManagedObject *b) { return compareObjects(a, b) < 0; });
    m_sortedContent.insert(at, object);
}

void ArrayController::removeFromSortedContent(const ManagedObject *object)
{
    if (!m_sortedContentValid)
        return;
    if (const auto it = std::find(m_sortedContent.begin(), m_sortedContent.end(), object);
        it != m_sortedContent.end())
        m_sortedContent.erase(it);
}

void ArrayController::repositionInSortedContent(ManagedObject *object)
{
    if (!m_sortedContentValid)
        return;
    // Searched from end to end because the object's key may have changed, so a search by halves
    // could look in the wrong place.
    const auto it = std::find(m_sortedContent.begin(), m_sortedContent.end(), object);
    if (it == m_sortedContent.end()) {
        placeInSortedContent(object);
        return;
    }
    // Comparing with the two neighbours is enough to see that nothing has to move, which spares
    // erasing and inserting for changes that leave the sort values alone.
    const bool inPlace = (it == m_sortedContent.begin() || compareObjects(*(it - 1), object) < 0) &&
                         (it + 1 == m_sortedContent.end() || compareObjects(object, *(it + 1)) < 0);
    if (!inPlace) {
        m_sortedContent.erase(it);
        placeInSortedContent(object);
    }
}

// Makes the arranged rows anew from m_content. The sorted copy, once made, is reused by later
// filters and searches, which then need no sort. The selection is settled after the rearranged
// signal, when the new rows are in place.
void ArrayController::rebuildArranged(bool keepSelection)
{
    Q_EMIT aboutToRearrange();
    m_arranged.clear();
    m_arrangedFolded.clear();
    const bool filtered = !m_foldedTerms.isEmpty() || m_filter;
    if (m_sortingDescriptors.isEmpty() || (!m_sortedContentValid && filtered)) {
        // Without an order to keep, or when a filter will keep few: sort only what passes.
        for (ManagedObject *object : m_content) {
            if (passes(object))
                m_arranged.push_back(object);
        }
        sortObjects(m_arranged);
    } else {
        // Reached with no valid copy only when nothing is filtered, so the whole content is needed
        // in order anyway.
        if (!m_sortedContentValid) {
            m_sortedContent = m_content;
            sortObjects(m_sortedContent);
            m_sortedContentValid = true;
        }
        if (!filtered) {
            m_arranged = m_sortedContent;
        } else if (m_foldedTerms.isEmpty()) {
            for (ManagedObject *object : m_sortedContent) {
                if (passes(object))
                    m_arranged.push_back(object);
            }
        } else {
            for (ManagedObject *object : m_sortedContent) {
                const QString &text = foldedSearchText(object);
                if (passes(object, text)) {
                    m_arranged.push_back(object);
                    // Kept in step with m_arranged, one text per row, so that the next narrowing
                    // search reads them in sequence without cache lookups.
                    m_arrangedFolded.push_back(text);
                }
            }
        }
    }
    Q_EMIT rearranged();
    finishArrangement(keepSelection);
}

// Drops the rows that fail the new terms. The texts kept beside the rows are used when there is
// one for each; otherwise they are fetched and collected for the next time.
void ArrayController::narrowArranged()
{
    Q_EMIT aboutToRearrange();
    // A part of a sorted list is sorted: nothing moves, some go.
    const bool known = m_arrangedFolded.size() == m_arranged.size();
    std::vector<QString> folded;
    size_t kept = 0;
    for (size_t i = 0; i < m_arranged.size(); ++i) {
        ManagedObject *object = m_arranged[i];
        const QString &text = known ? m_arrangedFolded[i] : foldedSearchText(object);
        if (!passes(object, text))
            continue;
        if (!known)
            folded.push_back(text);
        else if (kept != i)
            m_arrangedFolded[kept] = std::move(m_arrangedFolded[i]);
        // Kept rows close up towards the front: if B goes from A B C D, C moves to slot 1 and D to
        // slot 2. As kept is at most i, no row is overwritten before it is read.
        m_arranged[kept++] = object;
    }
    m_arranged.resize(kept);
    if (known)
        m_arrangedFolded.resize(kept);
    else
        m_arrangedFolded = std::move(folded);
    Q_EMIT rearranged();
    finishArrangement(true);
}

// Takes out of the selection what is no longer arranged, keeping the order of the rest, and falls
// back to the first row if the selection may not be empty. The signal is sent only if the outcome
// differs from before.
void ArrayController::finishArrangement(bool keepSelection)
{
    const std::vector<ManagedObject *> before = m_selection;
    if (!keepSelection) {
        m_selection.clear();
    } else if (!m_selection.empty()) {
        QSet<const ManagedObject *> arranged;
        // Sets make this one pass over the rows instead of a search through them for each selected
        // object.
        const QSet<const ManagedObject *> selected(m_selection.cbegin(), m_selection.cend());
        for (const ManagedObject *object : m_arranged) {
            if (selected.contains(object))
                arranged.insert(object);
        }
        std::erase_if(m_selection, [&](const ManagedObject *object) { return !arranged.contains(object); });
    }
    if (m_selection.empty() && m_avoidsEmptySelection && !m_arranged.empty())
        m_selection.push_back(m_arranged.front());
    if (m_selection != before)
        Q_EMIT selectionChanged();
}

void ArrayController::insertArranged(ManagedObject *object)
{
    const int row = insertionIndex(object);
    Q_EMIT rowsAboutToBeInserted(row, row);
    m_arranged.insert(m_arranged.begin() + row, object);
    Q_EMIT rowsInserted(row, row);
    // After rowsInserted, so that listeners already know the row that may become selected.
    ensureSelection();
}

// Row must be valid. The pointer is fetched before the row is erased because the selection is
// searched for it afterwards.
void ArrayController::removeArrangedAt(int row)
{
    ManagedObject *object = m_arranged[static_cast<size_t>(row)];
    Q_EMIT rowsAboutToBeRemoved(row, row);
    m_arranged.erase(m_arranged.begin() + row);
    Q_EMIT rowsRemoved(row, row);
    const auto selected = std::find(m_selection.begin(), m_selection.end(), object);
    if (selected != m_selection.end()) {
        m_selection.erase(selected);
        fixSelectionAfterRemoval(row);
        Q_EMIT selectionChanged();
    }
}

// Selects the row that moved up into the gap, or the last one: removing row 4 of 5 leaves 4 rows,
// so row 3 is taken. Sends no signal; the caller does so once for both changes.
void ArrayController::fixSelectionAfterRemoval(int row)
{
    if (m_selection.empty() && m_avoidsEmptySelection && !m_arranged.empty())
        m_selection.push_back(m_arranged[static_cast<size_t>(std::min(row, count() - 1))]);
}

void ArrayController::ensureSelection()
{
    if (m_selection.empty() && m_avoidsEmptySelection && !m_arranged.empty()) {
        m_selection.push_back(m_arranged.front());
        Q_EMIT selectionChanged();
    }
}

void ArrayController::updateArranged(ManagedObject *object)
{
    const int row = indexOf(object);
    if (row < 0)
        return;
    // An unchanged place between its neighbours is reported as a plain row change, without a move.
    const int last = count() - 1;
    const bool inPlace = (row == 0 || compareObjects(m_arranged[size_t(row - 1)], object) < 0) &&
                         (row == last || compareObjects(object, m_arranged[size_t(row + 1)]) < 0);
    if (inPlace) {
        Q_EMIT rowChanged(row);
        return;
    }
    m_arranged.erase(m_arranged.begin() + row);
    const int target = insertionIndex(object); // among the others
    // Put back for the moment so that listeners of rowAboutToBeMoved still see the old rows.
    m_arranged.insert(m_arranged.begin() + row, object);
    // The destination counts rows as they stand before the move, the way Qt's item models do. In A
    // B C D with A going behind C, the target among the others is 2 and the destination 3; D going
    // to the front has 0 for both.
    const int destination = target >= row ? target + 1 : target;
    Q_EMIT rowAboutToBeMoved(row, destination);
    m_arranged.erase(m_arranged.begin() + row);
    m_arranged.insert(m_arranged.begin() + target, object);
    Q_EMIT rowMoved(row, destination);
    Q_EMIT rowChanged(target);
}

// Finds the content objects whose dotted paths lead through a changed object, and appends them to
// out. The same object may be appended several times; contextChanged handles it once.
void ArrayController::appendDependents(ManagedObject *changed, std::vector<ManagedObject *> &out) const
{
    for (const auto &chain : m_pathRelationships) {
        // `changed` may sit at any depth of the path: walk back from there to the content.
        for (size_t depth = chain.size(); depth-- > 0;) {
            if (!changed->entity()->isKindOf(chain[depth]->destination()))
                continue;
            std::vector<ManagedObject *> level{changed};
            for (size_t step = depth + 1; step-- > 0 && !level.empty();) {
                std::vector<ManagedObject *> previous;
                const QString &inverse = chain[step]->inverse()->name();
                for (ManagedObject *object : level) {
                    const QVariant value = object->valueForKey(inverse);
                    // A to-many inverse gives a list of objects, a to-one inverse a single one;
                    // both feed the next level.
                    if (value.userType() == QMetaType::QVariantList) {
                        for (const QVariant &element : value.toList()) {
                            if (KeyValueCoding *member = KeyValueCoding::fromVariant(element))
                                previous.push_back(member->asManagedObject());
                        }
                    } else if (KeyValueCoding *owner = KeyValueCoding::fromVariant(value)) {
                        previous.push_back(owner->asManagedObject());
                    }
                }
                level = std::move(previous);
            }
            for (ManagedObject *object : level) {
                if (object)
                    out.push_back(object);
            }
        }
    }
}

// Brings the content, caches and rows up to date with one notification. Deleted objects go first,
// then new or joined ones come in, and updated ones are judged last against the content as it then
// is.
void ArrayController::contextChanged(const QList<ManagedObject *> &inserted,
                                     const QList<ManagedObject *> &updated,
                                     const QList<ManagedObject *> &deleted)
{
    if (!m_entity)
        return;
    // Rows and their texts may change from here on.
    m_arrangedFolded.clear();
    // Without its owner a relationship list has no source left, so everything is emptied, the
    // selection included.
    if (m_owner && deleted.contains(m_owner)) {
        m_owner = nullptr;
        m_content.clear();
        invalidateSortedContent();
        m_keyCache->clear();
        rebuildArranged(false);
        return;
    }

    const auto ofKind = [this](const ManagedObject *object) { return object->entity()->isKindOf(m_entity); };
    const qsizetype relevant = std::count_if(inserted.cbegin(), inserted.cend(), ofKind) +
                               std::count_if(updated.cbegin(), updated.cend(), ofKind) +
                               std::count_if(deleted.cbegin(), deleted.cend(), ofKind);
    // Each single change searches the lists from end to end, so beyond the threshold one reload
    // and one sort replace them. Objects of other entities do not count towards it.
    if (relevant > m_bulkThreshold) {
        m_foldedCache.clear();
        reloadContent();
        rebuildArranged(true);
        return;
    }

    for (ManagedObject *object : deleted) {
        if (!ofKind(object))
            continue;
        m_foldedCache.remove(object);
        m_keyCache->forget(object);
        const auto it = std::find(m_content.begin(), m_content.end(), object);
        if (it == m_content.end())
            continue;
        m_content.erase(it);
        removeFromSortedContent(object);
        // An object hidden by the filter is in the content but has no row, so there may be nothing
        // to remove here.
        if (const int row = indexOf(object); row >= 0)
            removeArrangedAt(row);
    }

    QSet<ManagedObject *> added; // rows made from this notification need no further change
    const auto addToContent = [this, &added](ManagedObject *object) {
        added.insert(object);
        m_foldedCache.remove(object); // it may have changed while outside the content
        m_keyCache->forget(object);
        m_content.insert(std::upper_bound(m_content.begin(), m_content.end(), object, byPrimaryKey), object);
        placeInSortedContent(object);
        if (passes(object))
            insertArranged(object);
    };

    if (m_arrayContent) {
        // A fixed list gains nothing.
    } else if (!m_owner) {
        for (ManagedObject *object : inserted) {
            // The lookup keeps an object already fetched into the content from being added a
            // second time.
            if (ofKind(object) && object->context() == m_context &&
                std::find(m_content.cbegin(), m_content.cend(), object) == m_content.cend())
                addToContent(object);
        }
    } else if (updated.contains(m_owner) || inserted.contains(m_owner)) {
        // The relationship itself: members that left and members that joined.
        std::vector<ManagedObject *> members;
        if (const std::vector<ManagedObject *> *list = m_owner->membersForKey(m_key))
            members = *list;
        const QSet<ManagedObject *> now(members.cbegin(), members.cend());
        // Taken before the removals below, so that joining is judged against the old members.
        const QSet<ManagedObject *> before(m_content.cbegin(), m_content.cend());
        // Backwards, so that erasing an entry does not shift those still to be visited.
        for (size_t i = m_content.size(); i-- > 0;) {
            ManagedObject *object = m_content[i];
            if (now.contains(object))
                continue;
            m_content.erase(m_content.begin() + static_cast<qsizetype>(i));
            removeFromSortedContent(object);
            if (const int row = indexOf(object); row >= 0)
                removeArrangedAt(row);
        }
        for (ManagedObject *object : members) {
            if (!before.contains(object))
                addToContent(object);
        }
    }

    std::vector<ManagedObject *> changed;
    for (ManagedObject *object : updated) {
        if (ofKind(object))
            changed.push_back(object);
        // Run for updated objects of other kinds as well: an employer's new name may move or hide
        // the rows of its people.
        appendDependents(object, changed);
    }
    // Also those outside the content now: they may join it later.
    for (const ManagedObject *object : changed)
        m_keyCache->forget(object);
    QSet<ManagedObject *> seen;
    for (ManagedObject *object : changed) {
        if (seen.contains(object) || added.contains(object) || !isContentObject(object))
            continue;
        seen.insert(object);
        // Has to come before passes, which would otherwise judge the object by its old search
        // text.
        m_foldedCache.remove(object);
        repositionInSortedContent(object);
        const int row = indexOf(object);
        const bool keep = passes(object);
        // Four outcomes: a row that no longer passes goes, one that still passes is updated or
        // moved, an object without a row that passes now gets one, and a hidden one that stays
        // hidden needs nothing.
        if (row >= 0 && !keep)
            removeArrangedAt(row);
        else if (row >= 0)
            updateArranged(object);
        else if (keep)
            insertArranged(object);
    }
}

// In row order, whatever the order the objects were selected in.
QList<ManagedObject *> ArrayController::selectedObjects() const
{
    QList<ManagedObject *> result;
    const QList<int> rows = selectionIndexes();
    result.reserve(rows.size());
    for (const int row : rows)
        result.append(m_arranged[static_cast<size_t>(row)]);
    return result;
}

// With several objects selected, the one in the topmost row; null when none is.
ManagedObject *ArrayController::selectedObject() const
{
    if (m_selection.size() == 1)
        return m_selection.front();
    const QList<int> rows = selectionIndexes();
    return rows.isEmpty() ? nullptr : m_arranged[static_cast<size_t>(rows.front())];
}

// Ascending row numbers. Up to 16 objects are looked up one by one; for more, a single pass over
// the rows against a set costs less than a search for each.
QList<int> ArrayController::selectionIndexes() const
{
    QList<int> rows;
    if (m_selection.size() <= 16) {
        for (const ManagedObject *object : m_selection) {
            if (const int row = indexOf(object); row >= 0)
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    const QSet<const ManagedObject *> selected(m_selection.cbegin(), m_selection.cend());
    for (int row = 0; row < count(); ++row) {
        if (selected.contains(m_arranged[static_cast<size_t>(row)]))
            rows.append(row);
    }
    return rows;
}

// Objects without a row are ignored and repeated ones count once. Returns whether the selection
// changed. Up to 16 objects keep the given order, more take row order; as the comparison heeds
// order, the same few objects in another order count as a change.
bool ArrayController::setSelectedObjects(const QList<ManagedObject *> &objects)
{
    std::vector<ManagedObject *> selection;
    QSet<const ManagedObject *> wanted(objects.cbegin(), objects.cend());
    if (objects.size() <= 16) {
        for (ManagedObject *object : objects) {
            if (indexOf(object) >= 0 &&
                std::find(selection.cbegin(), selection.cend(), object) == selection.cend())
                selection.push_back(object);
        }
    } else {
        for (ManagedObject *object : m_arranged) {
            if (wanted.contains(object))
                selection.push_back(object);
        }
    }
    if (selection.empty() && m_avoidsEmptySelection && !m_arranged.empty())
        selection.push_back(m_arranged.front());
    if (selection == m_selection)
        return false;
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
    return true;
}

bool ArrayController::setSelectionIndexes(const QList<int> &rows)
{
    QList<ManagedObject *> objects;
    for (const int row : rows) {
        if (ManagedObject *object = objectAt(row))
            objects.append(object);
    }
    return setSelectedObjects(objects);
}

void ArrayController::selectNext()
{
    const QList<int> rows = selectionIndexes();
    // Continues below the last selected row: with rows 2 and 5 selected, row 6 follows. With no
    // selection it starts at the top, and at the end the selection stays as it is.
    const int row = rows.isEmpty() ? 0 : rows.back() + 1;
    if (row < count())
        setSelectionIndexes({row});
}

void ArrayController::selectPrevious()
{
    const QList<int> rows = selectionIndexes();
    // The mirror of selectNext: rows 2 and 5 lead to row 1, no selection to the last row. In an
    // empty list the row is -1 and nothing happens.
    const int row = rows.isEmpty() ? count() - 1 : rows.front() - 1;
    if (row >= 0)
        setSelectionIndexes({row});
}

void ArrayController::setAvoidsEmptySelection(bool avoid)
{
    m_avoidsEmptySelection = avoid;
    // Turning it on selects the first row at once if nothing is selected; turning it off leaves
    // the selection alone.
    ensureSelection();
}

// Makes an object, joins it to the owner's relationship if there is one, and selects it. Returns
// null when either step fails, with the object deleted again in the second case.
ManagedObject *ArrayController::insertNewObject()
{
    if (!m_context || !m_entity)
        return nullptr;
    Result<ManagedObject *> made =
        m_context->insertNewObject(m_newObjectEntity.isEmpty() ? m_entity->name() : m_newObjectEntity);
    if (!made.ok())
        return nullptr;
    ManagedObject *object = made.value();
    if (m_owner && !m_owner->addObject(m_key, object).ok()) {
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)m_context->deleteObject(object);
        m_context->processPendingChanges();
        return nullptr;
    }
    m_context->processPendingChanges();
    // Pending changes are processed first because an object without a row cannot be selected. If
    // the filter hides the new object it is still returned, but not selected.
    setSelectedObjects({object});
    return object;
}

// Works for relationship content alone; a whole entity or a fixed list has no owner to add to and
// gives false.
bool ArrayController::addObject(ManagedObject *object)
{
    if (!m_owner || !object || !m_owner->addObject(m_key, object).ok())
        return false;
    m_context->processPendingChanges();
    return true;
}

// Under an owner the objects leave the relationship, and are deleted too if m_deletesOnRemove is
// set; otherwise removing means deleting. A failure does not stop the rest, and the first one is
// returned.
Result<void> ArrayController::removeObjects(const QList<ManagedObject *> &objects)
{
    if (!m_context)
        return success();
    Result<void> outcome = success();
    const auto keep = [&outcome](Result<void> result) {
        if (!result.ok() && outcome.ok())
            outcome = std::move(result);
    };
    for (ManagedObject *object : objects) {
        // Checked anew for each object, so one that is already deleted by the time its turn comes
        // is passed over.
        if (!isContentObject(object))
            continue;
        if (m_owner)
            keep(m_owner->removeObject(m_key, object));
        if (!m_owner || m_deletesOnRemove)
            keep(m_context->deleteObject(object));
    }
    m_context->processPendingChanges();
    return outcome;
}

Result<void> ArrayController::removeSelectedObjects()
{
    // The selected objects are copied into a list first, so the selection may change while they
    // are removed.
    return removeObjects(selectedObjects());
}
