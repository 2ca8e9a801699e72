#pragma once
// The person editor's name and gender: five name fields bound to the person (the last name
// completing from the document's last names) and the gender choice. Fixed at 200 points high;
// cannot be closed.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include "app/ui/AutoCompletitionComboBox.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

class EditPersonPane_PersonName final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditPersonPane_PersonName();
    ~EditPersonPane_PersonName() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditPersonPane_PersonName.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    // The field of a name key ("firstName" …); nullptr for another key.
    QLineEdit *fieldForKey(const QString &key) const;
    AutoCompletitionComboBox *lastNameComboBox() const { return m_lastNameComboBox; }
    QComboBox *genderPopUpButton() const { return m_genderPopUpButton; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<AutoCompletitionComboBox> m_lastNameComboBox;
    QPointer<QComboBox> m_genderPopUpButton;
    QList<QPair<QString, QPointer<QLineEdit>>> m_fields;
};
