#pragma once
// The common body of the editors' lists (a person's events, facts, additional names; a family's
// children and events): a selection table over one to-many relationship of the pane's object (the
// person unless a subclass names another), read through that relationship, with the
// user's sort order kept under a key, the row count after the sub view's title, add / remove / edit
// buttons whose enabled states follow the selection, and the label submenu. Without its object the
// list is empty and adds nothing.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/store/SortDescriptor.h"

#include "app/panes/ButtonBarButton.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>

class ManagedObject;
class Person;
class PreferenceSavingArrayController;
class QMenu;

class RelationshipListSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    // A table edits the type column through a menu of (title, tag, icon).
    struct TypeItem {
        QString title;
        int tag = 0;
        QImage icon;
    };

    ~RelationshipListSubView() override;

    Person *personObject() const;
    // The object whose relationship the list shows; the pane's person unless overridden.
    virtual ManagedObject *ownerObject() const;
    PreferenceSavingArrayController *arrayController() const { return m_arrayController; }
    AquaSelectionContextualTableView *tableView() const { return m_tableView; }
    ArrayTableModel *tableModel() const { return m_tableModel; }
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }

    // Whether the user may remove something now: a selection exists.
    bool canRemove() const;
    QList<ManagedObject *> selectedObjects() const;

protected:
    struct ListSetup {
        QString relationshipKey;
        QString arrayControllerKey; // where the sort order is kept
        QList<ArrayTableModel::Column> columns;
        QString emptyListKey; // help text of the empty list; empty for none
        QList<SortDescriptor> defaultSortDescriptors;
        QString tableAutosaveName; // where the column order and widths are kept; empty for none
    };
    RelationshipListSubView();
    virtual ListSetup listSetup() const = 0;
    // A double click on a row, Return, or the edit button.
    virtual void editSelected() {}
    // The table's context menu for the selection; nullptr for none.
    virtual QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) = 0;

    QWidget *buildContentView(const QString &nibName) override;
    // The add and remove buttons on the left, an edit button on the right when editToolTip is not
    // null (an empty one gives it no tool tip).
    void addListButtons(std::function<void()> add, const QString &addToolTip, std::function<void()> remove,
                        const QString &removeToolTip, std::function<void()> edit, const QString &editToolTip);
    // Selects the object alone.
    void selectObject(ManagedObject *object);
    // "Change label" with the document's labels, setting the chosen label on every object given.
    void addLabelSubmenu(QMenu *menu, const QList<ManagedObject *> &selected);
    QAction *addMenuItem(QMenu *menu, const QString &key, std::function<void()> action);
    // The column edits the row object's integer key through a pop-up of the items.
    void setTypeMenu(const QString &columnIdentifier, const QList<TypeItem> &items,
                     const QString &key = QStringLiteral("type"));
    // Shows the relationship of ownerObject() again (after the owner changed).
    void reloadContent();
    // Whether a removal of the object asks first: it holds data and the user wants the question.
    static bool asksBeforeRemoving(const ManagedObject *object);

private:
    void updateButtons();

    PreferenceSavingArrayController *m_arrayController = nullptr; // a child of the sub view
    ArrayTableModel *m_tableModel = nullptr;                      // a child of the sub view
    QPointer<AquaSelectionContextualTableView> m_tableView;
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
};
