#pragma once
// The editor of one person: its sub views in the layout grid (name, additional names, events,
// facts, and the shared ones that find the person through the provider answers), a bottom bar with
// the create-family question and the buttons that open the chart and report panes for the person,
// and a title that follows the person's composed name.

#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"

#include "app/panes/ButtonBarButton.h"
#include <QPointer>

class AlertBoxWidget;
class Family;
class Person;

class EditPersonPane final : public ObjectEditorPane,
                             public NoteObjectProtocol,
                             public SourceObjectProtocol,
                             public MediaObjectProtocol,
                             public ChangeDateObjectProtocol,
                             public LabelObjectProtocol,
                             public QuickNavigationObjectProtocol,
                             public HistoryObjectProtocol {
    Q_OBJECT
public:
    explicit EditPersonPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditPersonPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    Person *personObject() const;

    QString nibName() const override { return QStringLiteral("EditPersonPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditPersonPaneV6"); }
    QStringList keysForObjectToObserveForDisplayNameChange() const override
    {
        return {QStringLiteral("fullName")};
    }
    void populateBottomButtonBar(ButtonBar *bar) override;

    ManagedObject *objectForNote() const override;
    ManagedObject *objectForSource() const override;
    ManagedObject *objectForMedia() const override;
    ManagedObject *objectForChangeDate() const override;
    ManagedObject *objectForLabel() const override;
    Person *personForQuickNavigation() const override;
    ManagedObject *objectForHistory() const override;
    QDateTime referenceStartDateForHistoryAgeCalculation() const override;
    QDateTime referenceEndDateForHistoryAgeCalculation() const override;
    bool showAgeColumnForHistory() const override { return true; }

    // Opens the named pane for the person; nothing when no such pane is registered.
    void openPaneForPerson(const QString &paneName);
    // The create-family question attached to the button; reused once made.
    void createNewFamily(QWidget *sender);
    void createNewFamilyDidEnd();
    AlertBoxWidget *alertBoxWidget() const { return m_alertBoxWidget; }
    ButtonBarButton *createNewFamilyButton() const { return m_createNewFamilyButon; }

protected:
    QList<SubViewPlace> subViewPlaces() const override;
    QStringList openSubViewOrder() const override;

private:
    QPointer<ButtonBarButton> m_createNewFamilyButon;
    AlertBoxWidget *m_alertBoxWidget = nullptr; // a child of the pane
};
