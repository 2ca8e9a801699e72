#pragma once
// The window of the main document window and of separate pane windows. Every input event for a
// widget of the window is first offered to its path container (and so to the current pane and its
// content view); an event they handle goes no further. A std::exception thrown while an event is
// offered or while the window itself handles one is logged as "EXCEPTION IN SEND EVENT: <what>"
// and the event is dropped; anything else passes on. Printing questions get the current pane's
// answers.

#include "app/panes/BaseFunctionPaneController.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>

class PathPaneContainerController;

class PathPaneContainerWindow : public QMainWindow, public ViewForPrinting {
    Q_OBJECT
public:
    explicit PathPaneContainerWindow(QWidget *parent = nullptr);
    ~PathPaneContainerWindow() override;

    void setPathPaneContainerController(PathPaneContainerController *container);
    PathPaneContainerController *pathPaneContainerController() const;

    // The close-pane command: removes the last pane, or beeps when only the root is left.
    void closeCurrentPane();

    // Whether the current pane has a printable view; the main window's print item follows it.
    virtual void setPrintingEnabled(bool enabled);

    QWidget *viewForPrinting() const override;
    Pagination horizontalPagination() const override;
    Pagination verticalPagination() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool offerToContainer(QObject *receiver, QEvent *event);
    // Whether the event is the last one offered, passed on to a parent of the widget that ignored it.
    bool isPropagationOfLastOffered(QObject *receiver, const QEvent *event) const;

    // The last event seen and the widget it was seen at, so that an event travelling up to the
    // parents of a widget that ignored it is offered only once.
    const QEvent *m_lastEvent = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    ulong m_lastTimestamp = 0;
    QPointF m_lastGlobalPosition;
    QPointer<QWidget> m_lastReceiver;
    QPointer<PathPaneContainerController> m_pathPaneContainerController;
};
