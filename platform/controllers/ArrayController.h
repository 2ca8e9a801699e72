#pragma once
// The controller behind every list: its content is the objects of an entity (sub-entities
// included) or the members of one object's to-many relationship; a filter predicate and a search
// text choose the arranged objects, sort descriptors order them, and a selection of them is kept.
// It follows its context's processed changes incrementally: an inserted object goes to its place,
// a deleted one goes away, a changed one is tested again and moved when its sort key moved. Only a
// change touching many objects at once (an import, a bulk edit) rearranges everything. Sorting a
// long list again (by another column, say) reuses the sort keys of objects that did not change.
//
// Objects belong to their context; the controller only points to them. Main thread only; sorting a
// long list (16,384 objects and more) starts helper threads (parallelFor) that compare the
// already-built sort keys and touch no object.

#include "platform/foundation/Result.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ManagedObject;

class EntityDescription;
class RelationshipDescription;
class SortKeyCache;
class SortKeyEncoder;

class ArrayController : public QObject {
    Q_OBJECT
public:
    explicit ArrayController(QObject *parent = nullptr);
    ~ArrayController() override;

    // Content. Setting content rearranges at once and keeps the selected objects that stay.
    // The objects of the entity and its sub-entities in the context; an unknown entity gives none.
    void setEntityContent(ObjectContext *context, const QString &entityName);
    // The members of owner's to-many relationship `key`, in the relationship's order.
    void setRelationshipContent(ManagedObject *owner, const QString &key);
    // A fixed list of objects of the context, all of the entity or below it (a search result, say):
    // objects inserted later never join it, deleted ones leave it, changed ones are tested again.
    void setArrayContent(ObjectContext *context, const QString &entityName,
                         const QList<ManagedObject *> &objects);
    // No content, no rows.
    void clearContent();
    ObjectContext *context() const { return m_context; }
    ManagedObject *contentOwner() const { return m_owner; }
    const QString &contentKey() const { return m_key; }
    const QString &entityName() const;
    // Every content object, filtered or not, in the content's order.
    const std::vector<ManagedObject *> &content() const { return m_content; }

    // Arrangement.
    void setFilterPredicate(std::optional<Predicate> predicate);
    const std::optional<Predicate> &filterPredicate() const { return m_filter; }
    // Keeps the objects whose folded search text (of searchKeyPath, "stringForSearching" unless
    // set) contains the folded text, ignoring case and diacritics; empty text keeps all. The
    // folded texts are cached per object and dropped when the object changes.
    void setSearchString(const QString &text);
    const QString &searchString() const { return m_searchText; }
    // Keeps the objects whose folded search text contains every one of the terms (as several
    // "CONTAINS[cd]" joined by AND would); no terms keep all. searchString() answers them joined
    // by blanks. A change that can only narrow the list (each earlier term lies inside a new one)
    // tests only the arranged objects again, and no change of search or filter sorts again.
    void setSearchTerms(const QStringList &terms);
    void setSearchKeyPath(const QString &keyPath);
    // Several texts to search: each term must be found in one of them (as "a CONTAINS[cd] %@ OR
    // b CONTAINS[cd] %@" per term), never across two. Key paths of several steps are observed.
    void setSearchKeyPaths(const QStringList &keyPaths);
    virtual void setSortDescriptors(const QList<SortDescriptor> &descriptors);
    const QList<SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    // An order that comes before the sort descriptors, whatever they are (men first in a picker of a
    // man): not among sortDescriptors(), so neither saved nor replaced by a click on a column.
    void setLeadingSortDescriptor(const std::optional<SortDescriptor> &descriptor);
    // Key paths of more than one step that the list shows ("man.fullName"): a change of an object
    // along such a path counts as a change of the content objects that reach it. Sort key paths
    // count without being added.
    void addObservedKeyPath(const QString &keyPath);

    const std::vector<ManagedObject *> &arrangedObjects() const { return m_arranged; }
    int count() const { return static_cast<int>(m_arranged.size()); }
    ManagedObject *objectAt(int row) const;
    // -1 when the object is not arranged.
    int indexOf(const ManagedObject *object) const;

    // Selection, by object: it follows its objects when they move.
    QList<ManagedObject *> selectedObjects() const; // in arranged order
    ManagedObject *selectedObject() const;          // the first selected, or nullptr
    QList<int> selectionIndexes() const;            // ascending
    // Objects that are not arranged are left out. Answers whether the selection changed.
    bool setSelectedObjects(const QList<ManagedObject *> &objects);
    bool setSelectionIndexes(const QList<int> &rows);
    void selectNext();
    void selectPrevious();
    // When on (the default), a selection that would become empty while rows remain takes the row
    // at the place of the first lost object (or the last row), and content with no selection
    // selects its first row.
    void setAvoidsEmptySelection(bool avoid);
    bool avoidsEmptySelection() const { return m_avoidsEmptySelection; }

    // Editing. insertNewObject makes an object of the content entity (or of the relationship's
    // destination and adds it to the owner), selects it and answers it; nullptr without content or
    // when the context refuses. remove deletes objects of an entity content; for a relationship it
    // takes them out of the relationship, deleting them too when deletesObjectsOnRemove is on.
    ManagedObject *insertNewObject();
    bool addObject(ManagedObject *object); // relationship content only
    // Fails with the context's message for the first object it refuses (a deny rule); the others
    // are still removed.
    Result<void> removeObjects(const QList<ManagedObject *> &objects);
    Result<void> removeSelectedObjects();
    // The entity insertNewObject makes, when the content's entity is abstract; empty for that one.
    void setEntityNameForNewObjects(const QString &entityName) { m_newObjectEntity = entityName; }
    void setDeletesObjectsOnRemove(bool deletes) { m_deletesOnRemove = deletes; }

    // Rearranges everything again (after a filter's inputs changed outside the objects).
    void rearrangeObjects();
    // A change notification with more affected objects than this rearranges instead of updating
    // row by row. 2000 unless set.
    void setBulkChangeThreshold(int count) { m_bulkThreshold = count; }

Q_SIGNALS:
    // Row changes, in the order of QAbstractItemModel's own begin/end pairs.
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowAboutToBeMoved(int from, int to); // `to` as beginMoveRows wants it
    void rowMoved(int from, int to);
    void rowChanged(int row);
    void aboutToRearrange();
    void rearranged();
    void selectionChanged();

protected:
    // Orders objects by the current sort descriptors, ties by primary key.
    void sortObjects(std::vector<ManagedObject *> &objects) const;

private:
    void observeContext(ObjectContext *context);
    void reloadContent();
    bool passes(const ManagedObject *object) const;
    bool passes(const ManagedObject *object, const QString &foldedText) const;
    void applySearchTerms(const QStringList &terms);
    void narrowArranged();
    void finishArrangement(bool keepSelection);
    void invalidateSortedContent();
    void placeInSortedContent(ManagedObject *object);
    void removeFromSortedContent(const ManagedObject *object);
    void repositionInSortedContent(ManagedObject *object);
    const QString &foldedSearchText(const ManagedObject *object) const;
    bool isContentObject(const ManagedObject *object) const;
    int compareObjects(const ManagedObject *a, const ManagedObject *b) const;
    int insertionIndex(const ManagedObject *object) const;
    void rebuildArranged(bool keepSelection);
    void contextChanged(const QList<ManagedObject *> &inserted, const QList<ManagedObject *> &updated,
                        const QList<ManagedObject *> &deleted);
    void insertArranged(ManagedObject *object);
    void removeArrangedAt(int row);
    void updateArranged(ManagedObject *object);
    void appendDependents(ManagedObject *changed, std::vector<ManagedObject *> &out) const;
    void fixSelectionAfterRemoval(int row);
    void ensureSelection();
    void rebuildPathSteps();
    void applySortingDescriptors();

    QPointer<ObjectContext> m_context;
    quint64 m_observerToken = 0;
    const EntityDescription *m_entity = nullptr;
    ManagedObject *m_owner = nullptr;
    bool m_arrayContent = false; // setArrayContent's fixed list
    QString m_key;
    QString m_newObjectEntity;

    std::vector<ManagedObject *> m_content;
    std::vector<ManagedObject *> m_arranged;
    std::vector<ManagedObject *> m_selection; // in order of selecting
    // Every content object in the sort order, while valid: a new search or filter only picks from it.
    std::vector<ManagedObject *> m_sortedContent;
    bool m_sortedContentValid = false;

    std::optional<Predicate> m_filter;
    QString m_searchText;      // as given
    QStringList m_foldedTerms; // folded for comparison, none empty
    QStringList m_searchKeyPaths;
    mutable QHash<const ManagedObject *, QString> m_foldedCache;
    // The folded text of each arranged row, kept beside m_arranged from a search until the next
    // change of the rows: a narrowing search then reads them in order instead of looking them up.
    std::vector<QString> m_arrangedFolded;
    QList<SortDescriptor> m_sortDescriptors;
    std::optional<SortDescriptor> m_leadingSortDescriptor;
    QList<SortDescriptor> m_sortingDescriptors; // the leading one, then the sort descriptors
    std::unique_ptr<SortKeyEncoder> m_encoder;
    // The key parts of whole sorts, kept for the next one: changed objects are forgotten.
    std::unique_ptr<SortKeyCache> m_keyCache;
    QStringList m_observedKeyPaths;
    // For each observed key path, the relationships along it (inverse walks back to content).
    std::vector<std::vector<const RelationshipDescription *>> m_pathRelationships;

    bool m_avoidsEmptySelection = true;
    bool m_deletesOnRemove = false;
    int m_bulkThreshold = 2000;
};
