#pragma once
// The list of every person of the document: switchable columns (the full name or its five parts,
// birth and death, Kekule number, families, age), a word filter, adding, removing, bookmarking,
// labelling and numbering ancestors, the duplicate search, dragging persons out as "personURIs",
// and opening the chosen person in the follow-up pane the description names (the person editor,
// or the chart or report the list stands in front of as a chooser).

#include "editing/ObjectListPane.h"
#include "editing/persons/PersonListPaneTableView.h"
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

class PersonListPane final : public ObjectListPane {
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
    void searchFieldChanged() override;

    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects);

    // Shows the column while the preference differs from inverted.
    void showOrHideTableColumn(const QString &identifier, const QString &preferenceKey,
                               bool inverted = false);
    // The identifiers of the shown columns, in their order.
    const QStringList &visibleColumnIdentifiers() const { return m_visibleColumns; }

    PreferenceSavingArrayController *personArrayController() const { return listArrayController(); }
    PersonListPaneTableView *personListTableView() const { return m_personListTableView; }
    QLabel *emptyListLabel() const { return listEmptyLabel(); }
    ButtonBarButton *calculateKekuleButton() const { return m_calculateKekuleButton; }
    ButtonBarButton *findDuplicatedToMergeButton() const { return m_findDuplicatedToMergeButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;
    void addObject() override { addPerson(); }
    void removeObject() override { removePerson(); }
    void editObject() override { editPerson(false); }
    bool acceptsObject(ManagedObject *object) const override;

private:
    void applyColumns();
    void moveColumnTo(const QString &identifier, int position);
    void updateButtons();

    QPointer<PersonListPaneTableView> m_personListTableView;
    QPointer<ButtonBarButton> m_calculateKekuleButton;
    QPointer<ButtonBarButton> m_findDuplicatedToMergeButton;
    QStringList m_visibleColumns;
};
