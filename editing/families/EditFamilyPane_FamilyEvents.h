#pragma once
// The family's events (marriage, divorce …): add (a marriage first, then divorces), remove (one
// question for the whole selection unless every selected event is empty), open in the family event
// editor with back and forward in the relationship's order, label, and look an event's place up in
// the coordinates picker.

#include "editing/subviews/RelationshipListSubView.h"

class CoordinatesSelectionWidget;
class Family;
class FamilyEvent;

class EditFamilyPane_FamilyEvents final : public RelationshipListSubView {
    Q_OBJECT
public:
    EditFamilyPane_FamilyEvents();
    ~EditFamilyPane_FamilyEvents() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditFamilyPane_FamilyEvents.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;
    ManagedObject *ownerObject() const override;
    Family *familyObject() const;

    void addFamilyEvent();
    void removeFamilyEvent();
    void editFamilyEvent();
    void lookUpBestGuessCoordinate();
    void coordinatesSelectionWidgetDidCommit();
    CoordinatesSelectionWidget *coordinatesSelectionWidget() const { return m_coordinatesSelectionWidget; }
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    void editSelected() override { editFamilyEvent(); }
    QWidget *buildContentView(const QString &nibName) override;

private:
    FamilyEvent *singleSelectedEvent() const;

    CoordinatesSelectionWidget *m_coordinatesSelectionWidget = nullptr; // a child of the sub view
};
