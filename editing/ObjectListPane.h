#pragma once
// What the object lists (persons, families, sources) share: an array controller over one entity
// shown in a table that keeps its columns under an autosave name; the bottom bar's add and remove
// buttons (left out in a chooser), edit button and search field; adding (the filter cleared, the
// new object selected, revealed and opened when the user wants that), removing once the pane's
// question is answered, Backspace; the grey help text over an empty list; and the first selected
// object kept in the description across a path change and when the pane goes.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"
#include "platform/store/ObjectContext.h"

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>

class ArrayTableModel;
class ColumnFitter;
class ManagedObject;
class PreferenceSavingArrayController;
class TableColumnAutosave;
class QVBoxLayout;

class ObjectListPane : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    ~ObjectListPane() override;

    QWidget *firstResponderAfterNibDidLoad() const override { return m_searchField; }
    void nibDidLoad() override;

    // Applies the search field's text to the list (and keeps it under "searchString").
    virtual void searchFieldChanged() = 0;
    // Removes the selection (after the question) unless the list hides its add and remove buttons
    // or nothing is selected; answers whether it did.
    bool backspaceKeyPressed();

    ArrayTableModel *tableModel() const { return m_tableModel; }
    QLineEdit *searchField() const { return m_searchField; }
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }

protected:
    explicit ObjectListPane(std::shared_ptr<FunctionPaneDescription> description);

    // The bottom bar's actions of the list.
    virtual void addObject() = 0;
    virtual void removeObject() = 0;
    virtual void editObject() = 0;
    // Whether an object kept as the last selected one belongs in this list.
    virtual bool acceptsObject(ManagedObject *object) const = 0;

    QVariant attribute(const QString &key) const;
    bool hidesAddRemoveButtons() const;

    // The content of buildInterface: an empty widget with the list's controller; add the table with
    // addTable.
    QWidget *makeContent();
    // The table over the controller's rows, its columns kept under autosaveName, filling the content.
    void addTable(QTableView *table, const QString &autosaveName);
    // The grey help text of an empty list over the table, following the list's rows.
    void addEmptyListLabel();
    void updateEmptyListLabel();
    // Add and remove (unless hidden), edit, and the search field with the placeholder's key.
    void addListButtons(ButtonBar *bar, const QString &addToolTipKey, const QString &removeToolTipKey,
                        const QString &placeholderKey);
    // Enables the remove and edit buttons, and the others given, while something is selected.
    void enableButtonsForSelection(const QList<ButtonBarButton *> &others = {});

    // Clears the filter, makes the object, selects and reveals it, and opens it when
    // "editInsertedObjects" says so.
    void addNewObject(const std::function<ManagedObject *(ObjectContext &context)> &make);
    // Removes the selected objects through the controller once the question (the message formatted
    // with the first object's text) is answered, or without it when every selected object is empty.
    void removeSelectedObjects(const QString &messageKey,
                               const std::function<QString(ManagedObject *)> &argument,
                               const QString &informativeKey);

    void storeLastSelectedObject();
    void restoreLastSelectedObject();

    bool eventFilter(QObject *watched, QEvent *event) override;

    PreferenceSavingArrayController *listArrayController() const { return m_arrayController; }
    QTableView *listTableView() const { return m_table; }
    QWidget *tableWindow() const { return m_table ? m_table->window() : nullptr; }
    ObjectContext *listContext() const { return m_context; }
    QLabel *listEmptyLabel() const { return m_emptyListLabel; }
    // Whether the help text may show (not while a filter is typed).
    void setEmptyListTextEnabled(bool enabled) { m_emptyListTextEnabled = enabled; }

private:
    PreferenceSavingArrayController *m_arrayController = nullptr; // a child of the pane
    ArrayTableModel *m_tableModel = nullptr;                      // a child of the pane
    TableColumnAutosave *m_columnAutosave = nullptr;              // a child of the table's header
    QPointer<ColumnFitter> m_columnFitter;                        // a child of the table
    QVBoxLayout *m_layout = nullptr;
    QPointer<QTableView> m_table;
    // By address alone: while the table is destroyed its viewport still sends events here.
    const QObject *m_tableViewport = nullptr;
    QPointer<QLabel> m_emptyListLabel;
    QPointer<QLineEdit> m_searchField;
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
    QPointer<ObjectContext> m_context; // a pane may outlive its document
    bool m_emptyListTextEnabled = true;

protected:
    TableColumnAutosave *columnAutosave() const { return m_columnAutosave; }
    // After the columns changed: sized to their content unless the user sized them, the header
    // showing the sort order.
    void fitColumns();
};
