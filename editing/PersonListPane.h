#pragma once
// The list of every person of the document: switchable columns (the full name or its five parts,
// birth and death, Kekule number, families, age), a word filter, adding, removing, bookmarking,
// labelling and numbering ancestors, the duplicate search, dragging persons out as "personURIs",
// and opening the chosen person in the follow-up pane the description names (the person editor,
// or the chart or report the list stands in front of as a chooser).

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"
#include "editing/PersonListPaneTableView.h"
#include "platform/store/ObjectContext.h"

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ArrayTableModel;
class ManagedObject;
class ObjectContext;
class Person;
class PreferenceSavingArrayController;
class QMenu;
class TableColumnAutosave;

class PersonListPane final : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    explicit PersonListPane(std::shared_ptr<FunctionPaneDescription> description);
    ~PersonListPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);

    // The duplicate search lives in a feature of its own; its button and menu item exist only once
    // it registered here. An empty function takes them away again.
    using DuplicateSearchHandler =
        std::function<void(QWidget *window, ObjectContext &context, const QList<Person *> &persons)>;
    static void setDuplicateSearchHandler(DuplicateSearchHandler handler);
    // The registered duplicate search (the family list searches its families' members with it).
    static const DuplicateSearchHandler &registeredDuplicateSearchHandler();

    QString nibName() const override { return QStringLiteral("PersonListPane.nib"); }
    int pathPaneBackgroundMode() const override { return 9; }
    QWidget *firstResponderAfterNibDidLoad() const override;
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;

    // Actions.
    void addPerson();
    void removePerson();
    // fromTable: a double click or Return in the table, which opens nothing without a clicked row.
    void editPerson(bool fromTable = false);
    void calculateKekule();
    void findDuplicatedToMerge();
    void togglePersonBookmarked();
    void labelChanged(ManagedObject *label);
    void searchFieldChanged();

    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects);
    bool backspaceKeyPressed();

    // Shows the column while the preference differs from inverted.
    void showOrHideTableColumn(const QString &identifier, const QString &preferenceKey, bool inverted = false);
    // The identifiers of the shown columns, in their order.
    const QStringList &visibleColumnIdentifiers() const { return m_visibleColumns; }

    PreferenceSavingArrayController *personArrayController() const { return m_personArrayController; }
    PersonListPaneTableView *personListTableView() const { return m_personListTableView; }
    ArrayTableModel *tableModel() const { return m_tableModel; }
    QLineEdit *searchField() const { return m_searchField; }
    QLabel *emptyListLabel() const { return m_emptyListLabel; }
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }
    ButtonBarButton *calculateKekuleButton() const { return m_calculateKekuleButton; }
    ButtonBarButton *findDuplicatedToMergeButton() const { return m_findDuplicatedToMergeButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVariant attribute(const QString &key) const;
    bool hidesAddRemoveButtons() const;
    void applyColumns();
    void moveColumnTo(const QString &identifier, int position);
    void updateButtons();
    void updateEmptyListLabel();
    void removeSelectedPersons();
    void storeLastSelectedObject();
    void restoreLastSelectedObject();

    PreferenceSavingArrayController *m_personArrayController = nullptr; // a child of the pane
    ArrayTableModel *m_tableModel = nullptr;                            // a child of the pane
    TableColumnAutosave *m_columnAutosave = nullptr;                    // a child of the table's header
    QPointer<PersonListPaneTableView> m_personListTableView;
    QPointer<QLabel> m_emptyListLabel;
    QPointer<QLineEdit> m_searchField;
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
    QPointer<ButtonBarButton> m_calculateKekuleButton;
    QPointer<ButtonBarButton> m_findDuplicatedToMergeButton;
    QPointer<ObjectContext> m_context; // a pane may outlive its document
    QStringList m_visibleColumns;
    bool m_emptyListTextEnabled = true;
};
