#pragma once
// The family's children, one row per child relation with its type (biological, adopted, step) in
// a pop-up cell: add a new child with the family's last name, pick or drop existing persons (never
// a member of the family), remove (the relations go, the persons stay), sort by any column, open a
// child with back and forward among the siblings, open the family in which the child is a partner,
// and label the children.

#include "editing/subviews/RelationshipListSubView.h"

#include <QPointer>

class ChildRelation;
class Family;
class PersonSelectionWidget;

class EditFamilyPane_Childs final : public RelationshipListSubView {
    Q_OBJECT
public:
    EditFamilyPane_Childs();
    ~EditFamilyPane_Childs() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditFamilyPane_Childs.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;
    ManagedObject *ownerObject() const override;
    Family *familyObject() const;

    void addChild();
    void removeChild();
    void editChild();
    void searchPerson();
    void searchPersonDidEnd();
    void jumpToFamilyButton();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

    QStringList typesForRecievingDrop() const override;
    Qt::DropAction validateDrop(const QMimeData *data) override;
    bool acceptDrop(const QMimeData *data) override;
    QString dropInformativeString() const override;

    PersonSelectionWidget *personSelectionWidget() const { return m_personSelectionWidget; }
    ButtonBarButton *searchButton() const { return m_searchButton; }
    ButtonBarButton *jumpToFamilyButtonView() const { return m_jumpToFamilyButton; }

protected:
    ListSetup listSetup() const override;
    void editSelected() override { editChild(); }
    QWidget *buildContentView(const QString &nibName) override;

private:
    QList<ChildRelation *> selectedRelations() const;
    void updateOwnButtons();

    PersonSelectionWidget *m_personSelectionWidget = nullptr; // a child of the sub view
    QPointer<ButtonBarButton> m_searchButton;
    QPointer<ButtonBarButton> m_jumpToFamilyButton;
};
