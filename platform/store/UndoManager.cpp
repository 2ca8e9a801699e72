/*
 * Keeps undo and redo steps as groups of closures and moves between them by running a group
 * backwards. Registrations gather in the open group, which goes onto the undo stack when the
 * grouping level returns to zero. While a group runs, new registrations are collected apart and
 * become one group on the opposite stack.
 */
#include "platform/store/UndoManager.h"

#include <QTimer>

UndoManager::UndoManager(QObject *parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Action action)
{
    if (m_disabled > 0 || !action)
        return;
    // Returning here also keeps the redo stack, which a normal registration clears.
    if (m_state != State::Normal) {
        m_collect.push_back(std::move(action));
        return;
    }
    m_redo.clear();
    if (m_level == 0 && m_groupsByEvent && !m_eventGroupOpen) {
        m_eventGroupOpen = true;
        ++m_level;
        // An undo can close the group before its timer fires, and a new group may then open in the
        // same turn. The pending timer serves that one too.
        if (!m_closeScheduled) {
            m_closeScheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_closeScheduled = false;
                closeEventGroup();
            });
        }
    }
    m_open.push_back(std::move(action));
    if (m_level == 0) {
        // Outside any group and not grouping by event: each action is its own group.
        m_undo.push_back(std::move(m_open));
        m_open.clear();
    }
}

void UndoManager::beginUndoGrouping()
{
    ++m_level;
}

void UndoManager::endUndoGrouping()
{
    if (m_level == 0)
        return;
    if (--m_level == 0) {
        m_eventGroupOpen = false;
        if (!m_open.empty()) {
            m_undo.push_back(std::move(m_open));
            m_open.clear();
        }
    }
}

void UndoManager::closeEventGroup()
{
    if (m_eventGroupOpen && m_level == 1)
        endUndoGrouping();
}

void UndoManager::enableUndoRegistration()
{
    if (m_disabled > 0)
        --m_disabled;
}

int UndoManager::undoCount() const
{
    return int(m_undo.size()) + ((!m_open.empty() && m_eventGroupOpen && m_level == 1) ? 1 : 0);
}

bool UndoManager::canUndo() const
{
    return !m_undo.empty() || (!m_open.empty() && m_eventGroupOpen && m_level == 1);
}

bool UndoManager::canRedo() const
{
    return !m_redo.empty();
}

void UndoManager::undo()
{
    closeEventGroup();
    if (m_level > 0)
        return; // an explicit group is still open
    run(m_undo, State::Undoing);
}

void UndoManager::redo()
{
    closeEventGroup();
    if (m_level > 0)
        return;
    run(m_redo, State::Redoing);
}

void UndoManager::run(std::vector<Group> &from, State state)
{
    if (from.empty() || m_state != State::Normal)
        return;
    if (m_willRun)
        m_willRun();
    Group group = std::move(from.back());
    from.pop_back();
    m_state = state;
    m_collect.clear();
    // The last change is reversed first, so each action meets the state its change left behind.
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        (*it)();
    // The state is still undoing or redoing here, so whatever the handler registers joins the
    // reverse group.
    if (m_willRun)
        m_willRun();
    m_state = State::Normal;
    if (!m_collect.empty()) {
        std::vector<Group> &to = state == State::Undoing ? m_redo : m_undo;
        to.push_back(std::move(m_collect));
    }
    m_collect.clear();
}

void UndoManager::removeAllActions()
{
    m_undo.clear();
    m_redo.clear();
    m_open.clear();
    m_collect.clear();
}
