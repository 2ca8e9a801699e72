/*
 * Stamps changed objects as their context reports them, and lets bookkeeping switch that off for a
 * while. The observer is registered just while m_evaluate is true; suspend and resume change the
 * two together, and the constructor and destructor go through the same pair. BookkeepingScope uses
 * that pair and the context's undo manager, and processes pending changes before each switch so
 * that they fall on the right side of it.
 */
#include "model/ChangeDateManager.h"

#include "model/BaseObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

ChangeDateManager::ChangeDateManager(ObjectContext &context) : m_context(context)
{
    resumeTrackingChangeDates();
}

ChangeDateManager::~ChangeDateManager()
{
    suspendTrackingChangeDates();
}

void ChangeDateManager::suspendTrackingChangeDates()
{
    if (!m_evaluate)
        return;
    m_evaluate = false;
    m_observer.reset();
}

void ChangeDateManager::resumeTrackingChangeDates()
{
    if (m_evaluate)
        return;
    m_evaluate = true;
    m_observer = ScopedObserver(NotificationCenter::defaultCenter(),
                                ObjectContext::objectsDidChangeNotification(), &m_context,
                                [this](const Notification &notification) { objectsDidChange(notification); });
}

void ChangeDateManager::objectsDidChange(const Notification &notification)
{
    if (!m_evaluate || notification.object != &m_context)
        return;
    const QVariantList updated = notification.userInfo.value(QStringLiteral("updated")).toList();
    for (const QVariant &entry : updated) {
        if (auto *object = dynamic_cast<BaseObject *>(KeyValueCoding::fromVariant(entry)))
            object->setChangeDateToNow();
    }
}

BookkeepingScope::BookkeepingScope(ObjectContext &context, ChangeDateManager *manager)
    : m_context(context), m_manager(manager)
{
    // Edits made before the bookkeeping are the user's: they get their stamps and undo steps.
    m_context.processPendingChanges();
    // Resuming is owed just when this scope did the suspending: inside an import that is already
    // suspended, m_resume stays false and the destructor leaves tracking off.
    if (m_manager && m_manager->isTracking()) {
        m_manager->suspendTrackingChangeDates();
        m_resume = true;
    }
    m_undo = m_context.undoManager();
    if (m_undo)
        m_undo->disableUndoRegistration();
}

BookkeepingScope::~BookkeepingScope()
{
    m_context.processPendingChanges();
    // Compared before use, since the context may have been given another undo manager meanwhile,
    // whose registration was not disabled here.
    if (m_undo && m_undo == m_context.undoManager())
        m_undo->enableUndoRegistration();
    if (m_resume && m_manager)
        m_manager->resumeTrackingChangeDates();
}
