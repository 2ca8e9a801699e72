#pragma once
// The editor of one person event: its standard info (type, date, place, country) and the shared
// sub views that find the event through the provider answers; titled by the event's type.

#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"

class PersonEvent;

class EditPersonEventPane final : public ObjectEditorPane,
                                  public NoteObjectProtocol,
                                  public SourceObjectProtocol,
                                  public MediaObjectProtocol,
                                  public CoordinatesObjectProtocol,
                                  public ChangeDateObjectProtocol,
                                  public LabelObjectProtocol,
                                  public HistoryObjectProtocol {
    Q_OBJECT
public:
    explicit EditPersonEventPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditPersonEventPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    PersonEvent *personEventObject() const;

    QString nibName() const override { return QStringLiteral("EditPersonEventPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditPersonEventPaneV2"); }
    QStringList keysForObjectToObserveForDisplayNameChange() const override { return {QStringLiteral("type")}; }

    ManagedObject *objectForNote() const override;
    ManagedObject *objectForSource() const override;
    ManagedObject *objectForMedia() const override;
    ManagedObject *objectForCoordinates() const override;
    ManagedObject *objectForChangeDate() const override;
    ManagedObject *objectForLabel() const override;
    ManagedObject *objectForHistory() const override;
    // The event's date five years back and forward; invalid without a parsed date.
    QDateTime referenceStartDateForHistoryAgeCalculation() const override;
    QDateTime referenceEndDateForHistoryAgeCalculation() const override;
    bool showAgeColumnForHistory() const override { return false; }

protected:
    QList<SubViewPlace> subViewPlaces() const override;
};
