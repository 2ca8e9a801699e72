#pragma once
// The family wizard's person-info sub view: the person of the card selected in the exploration view
// with its names, gender, birth and death place and label, an edit button that opens its editor and
// an add button whose choice adds a father, mother, partner, son, daughter, brother or sister in one
// step each. After an addition the whole wizard moves to the new person (through the person list)
// and the first field takes the keyboard, so its name can be typed at once.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/ButtonBarButton.h"
#include "app/ui/AutoCompletitionComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <QPointer>

#include <memory>

class AutoCompletitionComboBox;
class ButtonBarButton;
class ButtonsOptionsWidget;
class ExplorationViewPerson;
class Family;
class Person;
class QComboBox;
class QLineEdit;
class ValueBinding;

class FamilyWizardPane_PersonInfo final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    FamilyWizardPane_PersonInfo();
    ~FamilyWizardPane_PersonInfo() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("FamilyWizardPane_PersonInfo.nib"); }
    // 250 by 320 at least, 320 high at most.
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    // The card whose person is shown, or nullptr; the fields follow it.
    void setPerson(ExplorationViewPerson *card);
    // The shown person; nullptr when none (or it was deleted).
    Person *person() const;
    void refreshPopUpLabelsButton();
    void editPerson();
    // Opens the choice of relatives at the pointer; nothing while no person is shown.
    void addPerson();
    ButtonsOptionsWidget *addPersonWidget() const { return m_addPersonWidget.get(); }

    void addFather();
    void addMother();
    void addPartner();
    void addSon() { addChildIsFemale(false); }
    void addDaughter() { addChildIsFemale(true); }
    void addChildIsFemale(bool female);
    void addBrother() { addSibling(false); }
    void addSister() { addSibling(true); }
    // A brother or a sister in the first family the person is a child of (made when missing).
    void addSibling(bool female);

    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *editButton() const { return m_editButton; }
    QComboBox *labelPopUpButton() const { return m_labelPopUpButton; }
    QComboBox *genderPopUpButton() const { return m_genderPopUpButton; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    // Closes the choice, moves the wizard to the new person and focuses the first field.
    void finishAdding(Person *added);
    Person *newPersonWithLastNameOf(const Person *person);
    void bindFields();
    void updateButtons();

    std::shared_ptr<ExplorationViewPerson> m_personCard;
    QPointer<QLineEdit> m_firstNameField;
    QPointer<AutoCompletitionComboBox> m_lastNameComboBox;
    QPointer<QComboBox> m_genderPopUpButton;
    QPointer<AutoCompletitionComboBox> m_birthPlaceComboBox;
    QPointer<AutoCompletitionComboBox> m_deathPlaceComboBox;
    QPointer<QComboBox> m_labelPopUpButton;
    QPointer<ButtonBarButton> m_addButton;   // belongs to the bar
    QPointer<ButtonBarButton> m_editButton;  // belongs to the bar
    ValueBinding *m_genderBinding = nullptr; // a child of this controller
    std::unique_ptr<ButtonsOptionsWidget> m_addPersonWidget;
};
