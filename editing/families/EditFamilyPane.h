#pragma once
// The editor of one family: the man, the woman, the children and the family events in the layout
// grid, with the shared sub views finding the family through the provider answers; a title that
// follows the partners' names; and a bottom bar whose buttons open the family's charts and its
// family group report. The quick-navigation view is rebuilt when the couple or the children change.

#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"

#include "platform/controllers/KeyPathObserver.h"

#include <array>

class Family;

class EditFamilyPane final : public ObjectEditorPane,
                             public NoteObjectProtocol,
                             public SourceObjectProtocol,
                             public MediaObjectProtocol,
                             public ChangeDateObjectProtocol,
                             public LabelObjectProtocol,
                             public QuickNavigationObjectProtocol,
                             public HistoryObjectProtocol {
    Q_OBJECT
public:
    explicit EditFamilyPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditFamilyPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    Family *familyObject() const;

    QString nibName() const override { return QStringLiteral("EditFamilyPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditFamilyPaneV3"); }
    QStringList keysForObjectToObserveForDisplayNameChange() const override
    {
        return {QStringLiteral("man.fullName"), QStringLiteral("woman.fullName")};
    }
    void nibDidLoad() override;
    QVariant defaultValueForKey(const QString &key) const override;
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
    bool showAgeColumnForHistory() const override { return false; }

    // Opens the chart or report pane of that name on top of the editor: the family under
    // "familyObject", or for the three-dimensional tree its representative person under
    // "personObject". Nothing when no such pane is registered.
    void openPaneForFamily(const QString &paneName);

protected:
    QList<SubViewPlace> subViewPlaces() const override;

private:
    void coupleOrChildrenChanged();

    std::array<KeyPathObserver, 3> m_familyObservers;
};
