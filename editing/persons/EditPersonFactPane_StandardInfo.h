/*
 * Declares the sub view with a person fact's type and value, whose widget getters return null
 * until buildContentView has made the widgets.
 */
#pragma once
// The person fact editor's own fields: the fact type pop-up and the value. 96 points high; cannot
// be closed.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

class PersonFact;

class EditPersonFactPane_StandardInfo final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditPersonFactPane_StandardInfo();
    ~EditPersonFactPane_StandardInfo() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditPersonFactPane_StandardInfo.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    PersonFact *personFactObject() const;
    QComboBox *factTypePopupButton() const { return m_factTypePopupButton; }
    QLineEdit *valueField() const { return m_valueField; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    // The content widget is the parent of both widgets and deletes them with itself; QPointer then
    // turns null, so the getters do not hand out dangling pointers.
    QPointer<QComboBox> m_factTypePopupButton;
    QPointer<QLineEdit> m_valueField;
};
