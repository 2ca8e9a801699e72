#pragma once
// Keeps `changeDate` current: one per document, it listens to its context's change notification
// and stamps the current time on every updated object of the BaseObject tree (primitive setter:
// no notification, no undo record). Inserted objects keep only their creation date; objects
// outside the tree (labels, child relations, additional names …) are never stamped.
//
// Bulk work that carries its own dates suspends tracking and resumes it afterwards. Suspend and
// resume do not nest: one resume restarts tracking after any number of suspends, and a call that
// finds the manager in the asked state does nothing. Changes whose notification arrives while
// suspended are never stamped, also not later.
//
// The document owns the manager; the context must outlive it. Main thread only.

#include "platform/foundation/NotificationCenter.h"

class ObjectContext;
class UndoManager;

class ChangeDateManager final {
public:
    // Tracks at once.
    explicit ChangeDateManager(ObjectContext &context);
    // Suspends tracking.
    ~ChangeDateManager();
    ChangeDateManager(const ChangeDateManager &) = delete;
    ChangeDateManager &operator=(const ChangeDateManager &) = delete;

    ObjectContext &context() const { return m_context; }
    bool isTracking() const { return m_evaluate; }

    void suspendTrackingChangeDates();
    void resumeTrackingChangeDates();

    // Stamps the objects under "updated" of a change notification while tracking.
    void objectsDidChange(const Notification &notification);

private:
    ObjectContext &m_context;
    ScopedObserver m_observer;
    bool m_evaluate = false;
};

// Holds change-date stamping and undo registration off for the context while it lives, for
// bookkeeping that is no user edit (recomputing derived values). Changes pending when it starts
// are processed first, so they are stamped and recorded as usual; changes made inside are
// processed before it ends, while both are still off. Restores the manager's earlier state, so it
// also works inside a suspended import. The manager may be nullptr (a context without one).
class BookkeepingScope final {
public:
    BookkeepingScope(ObjectContext &context, ChangeDateManager *manager);
    ~BookkeepingScope();
    BookkeepingScope(const BookkeepingScope &) = delete;
    BookkeepingScope &operator=(const BookkeepingScope &) = delete;

private:
    ObjectContext &m_context;
    ChangeDateManager *m_manager;
    UndoManager *m_undo = nullptr; // the one disabled here, re-enabled only if still the context's
    bool m_resume = false;
};
