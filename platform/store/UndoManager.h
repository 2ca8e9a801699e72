#pragma once
// Undo and redo stacks of grouped actions, grouped by event-loop turn: the first registration of a
// turn opens a group, which closes when control returns to the event loop (or at undo, redo or an
// explicit endUndoGrouping). Actions that run during an undo register their reverse on the redo
// stack, during a redo on the undo stack, as the object context's changes do.
// Registration can be switched off and on (nesting: each disable needs its enable).

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class UndoManager final : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    // Ignored while registration is disabled. Clears the redo stack unless undoing or redoing.
    void registerUndo(Action action);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_level; }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }

    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    bool canUndo() const;
    // The undo steps on the stack, an open event group with actions counted as one: a document
    // compares it with its count at the last save.
    int undoCount() const;
    bool canRedo() const;
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }
    // Closes an open group of this turn first. Does nothing on an empty stack.
    void undo();
    void redo();
    void removeAllActions();

    // Called before an undo or redo runs its group (the context settles its pending changes).
    void setWillRunHandler(std::function<void()> handler) { m_willRun = std::move(handler); }

private:
    enum class State { Normal, Undoing, Redoing };
    using Group = std::vector<Action>;

    void closeEventGroup();
    void run(std::vector<Group> &from, State state);

    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    Group m_open;
    Group m_collect; // registrations made while undoing or redoing
    int m_level = 0;
    int m_disabled = 0;
    bool m_groupsByEvent = true;
    bool m_eventGroupOpen = false;
    bool m_closeScheduled = false;
    State m_state = State::Normal;
    std::function<void()> m_willRun;
};
