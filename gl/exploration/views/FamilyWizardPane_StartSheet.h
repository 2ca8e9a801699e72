#pragma once
// The sheet that asks for the first person of an empty document: first and last name and the
// gender (item tag 0 a man, 1 a woman). Confirming creates the person as typed and closes; the
// person is not selected by the sheet (the wizard's list selects a first row by itself).

#include "app/ui/BaseSheet.h"

#include <QComboBox>
#include <QLineEdit>

#include <QPointer>

class FamilyWizardPane;
class QComboBox;
class QLineEdit;

class FamilyWizardPane_StartSheet final : public BaseSheet {
    Q_OBJECT
public:
    explicit FamilyWizardPane_StartSheet(FamilyWizardPane *familyWizardPane);

    QString nibName() const override { return QStringLiteral("FamilyWizardPane_StartSheet.nib"); }
    QString titleForHeader() const override;
    void nibDidLoad() override;
    void commit();

    QLineEdit *firstNameField() const { return m_firstName; }
    QLineEdit *lastNameField() const { return m_lastName; }
    QComboBox *genderPopUp() const { return m_gender; }

private:
    QPointer<FamilyWizardPane> m_familyWizardPane; // not owned
    QPointer<QLineEdit> m_firstName;
    QPointer<QLineEdit> m_lastName;
    QPointer<QComboBox> m_gender;
};
