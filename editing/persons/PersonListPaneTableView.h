#pragma once
// The person list's table: numbers ancestors from the selected person, drags the selected persons
// out as "personURIs" (in row order) with the first person's icon, and hands the context menu,
// Backspace and the double action to its pane.

#include "platform/controllers/ArrayController.h"

#include <QPointer>
#include <QTableView>

#include <functional>

class ManagedObject;
class QMenu;

class PersonListPaneTableView final : public QTableView {
    Q_OBJECT
public:
    using MenuDelegate = std::function<QMenu *(const QList<ManagedObject *> &selectedObjects)>;
    using Action = std::function<void()>;

    explicit PersonListPaneTableView(QWidget *parent = nullptr);
    ~PersonListPaneTableView() override;

    void setPersonArrayController(ArrayController *controller) { m_personArrayController = controller; }
    ArrayController *personArrayController() const { return m_personArrayController; }
    void setContextualMenuDelegate(MenuDelegate delegate) { m_menuDelegate = std::move(delegate); }
    // Answers whether it handled the key.
    void setBackspaceDelegate(std::function<bool()> delegate) { m_backspaceDelegate = std::move(delegate); }
    // A double click, or Return on a row.
    void setDoubleAction(Action action) { m_doubleAction = std::move(action); }

    // The row of the last double click or Return, -1 when it hit no row (the header, below the rows).
    int clickedRow() const { return m_clickedRow; }

    // Numbers the ancestors of the first selected person; beeps and changes nothing without a selection.
    // Answers whether it numbered.
    bool setKekuleNumber();

    // Selects the row under the viewport point alone (a point on no row clears the selection) and
    // answers the delegate's menu, or nullptr.
    QMenu *menuForEvent(const QPoint &viewportPosition);
    // The drag data of the rows, in the rows' order; nullptr for no rows.
    QMimeData *mimeDataForRows(const QList<int> &rows) const;
    QImage dragImageForRows(const QList<int> &rows) const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QPointer<ArrayController> m_personArrayController;
    MenuDelegate m_menuDelegate;
    std::function<bool()> m_backspaceDelegate;
    Action m_doubleAction;
    int m_clickedRow = -1;
};
