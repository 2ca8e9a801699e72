#pragma once
// The common body of the person and family event editors: the event under the description's key,
// the provider answers of the shared sub views (all the event), the history window of five years
// around the event's date, and the layout of the standard info with the shared sub views.

#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"

class Event;

class EventEditorPane : public ObjectEditorPane,
                        public NoteObjectProtocol,
                        public SourceObjectProtocol,
                        public MediaObjectProtocol,
                        public CoordinatesObjectProtocol,
                        public ChangeDateObjectProtocol,
                        public LabelObjectProtocol,
                        public HistoryObjectProtocol {
    Q_OBJECT
public:
    ~EventEditorPane() override;

    Event *eventObject() const;
    QStringList keysForObjectToObserveForDisplayNameChange() const override
    {
        return {QStringLiteral("type")};
    }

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

    // The editor's title: the pane's name, then the event's type when the description holds one.
    static QString eventDisplayName(const FunctionPaneDescription &description, const QString &objectKey,
                                    const QString &nameKey);
    static QImage eventDisplayIcon(const FunctionPaneDescription &description, const QString &objectKey);

protected:
    EventEditorPane(std::shared_ptr<FunctionPaneDescription> description, QString objectKey,
                    QString standardInfoName);
    QList<SubViewPlace> subViewPlaces() const override;

private:
    QString m_standardInfoName;
};
