#pragma once
// The person's events: add (birth, christening, death first), remove (asking when the event holds
// data), open in the event editor with back and forward among the events by date, label, and look
// an event's place up in the coordinates picker.

#include "editing/subviews/RelationshipListSubView.h"

#include <QPointer>

class CoordinatesSelectionWidget;
class PersonEvent;

class EditPersonPane_Events final : public RelationshipListSubView {
    Q_OBJECT
public:
    EditPersonPane_Events();
    ~EditPersonPane_Events() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditPersonPane_Events.nib"); }
    void populateBottomButtonBar() override;

    void addEvent();
    void removeEvent();
    void editEvent();
    void lookUpBestGuessCoordinate();
    void coordinatesSelectionWidgetDidCommit();
    CoordinatesSelectionWidget *coordinatesSelectionWidget() const { return m_coordinatesSelectionWidget; }
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    void editSelected() override { editEvent(); }
    QWidget *buildContentView(const QString &nibName) override;

private:
    PersonEvent *singleSelectedEvent() const;

    CoordinatesSelectionWidget *m_coordinatesSelectionWidget = nullptr; // a child of the sub view
};
