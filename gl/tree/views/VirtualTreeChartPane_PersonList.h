#pragma once
// The "Virtual Tree" pane's list of every person of the document, with a search field and an edit
// button in its bottom bar. Its selection focuses the tree; a box clicked in 3D selects its person
// here (the search is cleared first, so the person is always listed); the edit button, a double
// click in the list or on a box opens the person's editor.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/ButtonBarButton.h"
#include "app/ui/AquaSelectionInfoTableView.h"

#include <QLineEdit>
#include <QPointer>

class ArrayController;
class ArrayTableModel;
class Person;

class VirtualTreeChartPane_PersonList final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    VirtualTreeChartPane_PersonList();
    ~VirtualTreeChartPane_PersonList() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("VirtualTreeChartPane_PersonList.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    // The first selected person; nullptr when none.
    Person *selectedPerson() const;
    // Clears the search, selects exactly this person (nullptr: nothing) and scrolls to its row.
    void setSelectedPerson(Person *person);
    // Opens the selected person's editor on the path; nothing without a selection. The path replaces
    // the pane, and this sub view with it.
    void editPerson();
    // The search field's text as a case- and accent-blind filter on the full name.
    void controlTextDidChange();

    ArrayController *personArrayController() const { return m_personArrayController; }
    AquaSelectionInfoTableView *tableView() const { return m_tableView; }
    QLineEdit *searchField() const { return m_searchField; }
    ButtonBarButton *editButton() const { return m_editButton; }

protected:
    QWidget *buildContentView(const QString &nibName) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectionDidChange();
    void revealSelectedPerson();

    ArrayController *m_personArrayController = nullptr; // a child of the sub view
    ArrayTableModel *m_tableModel = nullptr;            // a child of the sub view
    QPointer<AquaSelectionInfoTableView> m_tableView;
    QPointer<QLineEdit> m_searchField;
    QPointer<ButtonBarButton> m_editButton;
    Person *m_personToReveal = nullptr; // the context's; scrolled to once the table has its size
};
