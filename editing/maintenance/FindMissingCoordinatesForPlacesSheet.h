#pragma once
// Coordinates for the events that have a place but none: the events are grouped by place and
// country, each group is looked up in turn (the document's own events, then the location service),
// and a double click on a proposal gives every event of the group that coordinate.

#include "app/ui/BaseSheet.h"
#include "app/ui/CoordinatesFinder.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTableWidget>
#include <QVariantMap>

#include <memory>
#include <optional>

class Event;
class FindCoordinatesWrapper;
class ObjectContext;

// One place entry: the events of one place and country, and the lookup's proposals for them.
class FindMissingCoordinatesForPlacesSheet_Place final {
public:
    FindMissingCoordinatesForPlacesSheet_Place(QString place, QString country);

    const QString &place() const { return m_place; }
    const QString &country() const { return m_country; }
    const QList<Event *> &events() const { return m_events; }
    void addEvent(Event *event) { m_events.append(event); }
    const std::optional<QList<QVariantMap>> &proposedPlaces() const { return m_proposedPlaces; }
    // Keeps the proposals and marks the entry as answered.
    void setProposedPlaces(const QList<QVariantMap> &proposals);
    bool proposedPlacesQueried() const { return m_proposedPlacesQueried; }
    bool coordinateHasBeenAssigned() const { return m_coordinateHasBeenAssigned; }

    // "-" before the answer, nothing after an empty one, else the number of proposals.
    QString matchCount() const;
    int matchCountNumber() const;
    // Place and country joined by ", ", or the one that is there.
    QString locationString() const;
    QImage assignedImage() const;
    // Gives every event a coordinate with the proposal's degrees; false, changing nothing, when the
    // proposal's latitude or longitude is not a finite number within ±90 / ±180.
    bool assignProposedPlaceToEvents(int proposalIndex);

private:
    QString m_place;
    QString m_country;
    QList<Event *> m_events; // owned by their context
    std::optional<QList<QVariantMap>> m_proposedPlaces;
    bool m_coordinateHasBeenAssigned = false;
    bool m_proposedPlacesQueried = false;
};

class FindMissingCoordinatesForPlacesSheet final : public BaseSheet, private CoordinatesFinderDelegate {
    Q_OBJECT
public:
    using Place = FindMissingCoordinatesForPlacesSheet_Place;

    explicit FindMissingCoordinatesForPlacesSheet(ObjectContext *context);
    ~FindMissingCoordinatesForPlacesSheet() override;

    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {650, 500}; }
    void nibDidLoad() override;
    void close() override;

    // "place::country" with "?" for a missing or empty part; nothing when both are missing.
    static std::optional<QString> placesDictionaryKeyForEvent(const Event *event);
    void fillPlacesController();
    void startPlaceEvaluation();
    void evaluateNextEvent();
    void stopPlaceEvaluation();
    // Assigns the selected proposal of the selected place entry.
    void assignPlace();

    const QList<std::shared_ptr<Place>> &places() const { return m_places; }
    int entriesWaiting() const { return static_cast<int>(m_eventsToEvaluate.size()); }
    bool isEvaluating() const { return m_findCoordinatesWrapper != nullptr; }
    QTableWidget *placesTableView() const { return m_placesTableView; }
    QTableWidget *proposedPlacesTableView() const { return m_proposedPlacesTableView; }
    QTableWidget *eventsTableView() const { return m_eventsTableView; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }

Q_SIGNALS:
    // A place entry got its proposals.
    void placeEvaluated(int index);
    void evaluationFinished();

private:
    void foundCoordinates(const QList<QVariantMap> &places, const QString &placeName,
                          const QString &countryName, bool didMatchCountryName) override;
    std::shared_ptr<Place> selectedPlace() const;
    void showPlaceRow(int row);
    void showSelectedPlace();

    ObjectContext *m_context; // not owned
    QList<std::shared_ptr<Place>> m_places;
    QList<std::shared_ptr<Place>> m_eventsToEvaluate;
    std::unique_ptr<FindCoordinatesWrapper> m_findCoordinatesWrapper;
    QPointer<QTableWidget> m_placesTableView;
    QPointer<QTableWidget> m_proposedPlacesTableView;
    QPointer<QTableWidget> m_eventsTableView;
    QPointer<QProgressBar> m_progressIndicator;
};
