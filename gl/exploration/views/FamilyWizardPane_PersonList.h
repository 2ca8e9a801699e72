#pragma once
// The family wizard's person list: every person of the document, searchable by name. Selecting a
// person moves the wizard's exploration view to it; a double click opens the person's editor; the
// remove button deletes the selected person, asking first unless it is empty or the user turned the
// question off. The rest of the wizard moves itself to a person by selecting it here.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/ButtonBarButton.h"
#include "platform/controllers/PreferenceSavingArrayController.h"

#include <QLineEdit>
#include <QTableView>

#include <QPointer>

class ArrayTableModel;
class ButtonBarButton;
class Person;
class PreferenceSavingArrayController;
class QLineEdit;
class QTableView;

class FamilyWizardPane_PersonList final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    FamilyWizardPane_PersonList();
    ~FamilyWizardPane_PersonList() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("FamilyWizardPane_PersonList.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    // Selects the person alone (nullptr clears the selection); a search that hides it is cleared.
    void setSelectedObject(Person *person);
    void editPerson();
    // The search field's text changed: the persons whose full name contains it, in any case or accent
    // form; everyone for an empty text.
    void controlTextDidChange();
    void removePerson();

    PreferenceSavingArrayController *personArrayController() const { return m_personArrayController; }
    QTableView *personTableView() const { return m_personTableView; }
    QLineEdit *searchField() const { return m_searchField; }
    ButtonBarButton *removeButton() const { return m_removeButton; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    void selectionDidChange();
    void updateRemoveButton();

    QPointer<PreferenceSavingArrayController> m_personArrayController; // a child of this controller
    ArrayTableModel *m_model = nullptr;                                // a child of the controller
    QPointer<QTableView> m_personTableView;
    QPointer<QLineEdit> m_searchField;        // belongs to the bar
    QPointer<ButtonBarButton> m_removeButton; // belongs to the bar
};
