#pragma once
// The person event editor's own fields: the type pop-up, the date field with its calendar, the
// place and country (completing from every event's places and countries) and the button that looks
// the place up in the coordinates picker. 285 points high; cannot be closed. The family event
// editor's fields are the same over another key, type menu and height.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include "app/ui/AutoCompletitionComboBox.h"
#include "app/ui/DateCheckTextField.h"
#include <QComboBox>
#include <QPointer>
#include <QPushButton>

class CoordinatesSelectionWidget;
class Event;
class PersonEvent;
struct EventMenuItem;

class EditPersonEventPane_StandardInfo : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditPersonEventPane_StandardInfo();
    ~EditPersonEventPane_StandardInfo() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditPersonEventPane_StandardInfo.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    PersonEvent *personEventObject() const;
    // The pane's event under the key this sub view reads.
    Event *eventObject() const;
    void lookUpBestGuessCoordinate();
    void coordinatesSelectionWidgetDidCommit();

    QComboBox *typePopUpButton() const { return m_typePopUpButton; }
    DateCheckTextField *dateField() const { return m_dateField; }
    AutoCompletitionComboBox *placeComboBox() const { return m_placeComboBox; }
    AutoCompletitionComboBox *countryComboBox() const { return m_countryComboBox; }
    QPushButton *lookUpButton() const { return m_lookUpButton; }
    CoordinatesSelectionWidget *coordinatesSelectionWidget() const { return m_coordinatesSelectionWidget; }

protected:
    // The pane's event under objectKey, typed through menu, fixed at height.
    EditPersonEventPane_StandardInfo(QString objectKey, QList<EventMenuItem> (*menu)(), double height);
    QWidget *buildContentView(const QString &nibName) override;

private:
    QString m_objectKey;
    QList<EventMenuItem> (*m_menu)();
    double m_height;
    QPointer<QComboBox> m_typePopUpButton;
    QPointer<DateCheckTextField> m_dateField;
    QPointer<AutoCompletitionComboBox> m_placeComboBox;
    QPointer<AutoCompletitionComboBox> m_countryComboBox;
    QPointer<QPushButton> m_lookUpButton;
    CoordinatesSelectionWidget *m_coordinatesSelectionWidget = nullptr; // a child of the sub view
};
