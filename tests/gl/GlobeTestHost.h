#pragma once
// What the globe's tests and benchmarks share: a host with the pane's default settings in a map,
// recording every write, and quick builders of dated events with coordinates.

#include "gl/globe/views/MapChartView.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QStringList>

class Event;
class Person;
class Family;

class GlobeTestHost final : public MapChartViewHost {
public:
    GlobeTestHost()
    {
        settings = {{QStringLiteral("zoom"), 4.0},
                    {QStringLiteral("rotationX"), 220},
                    {QStringLiteral("rotationY"), 270},
                    {QStringLiteral("showStars"), true},
                    {QStringLiteral("showLights"), false},
                    {QStringLiteral("showConnectionLines"), 1},
                    {QStringLiteral("showPlaces"), true},
                    {QStringLiteral("placeNameCount"), 30},
                    {QStringLiteral("minYear"), 1500},
                    {QStringLiteral("maxYear"), QDate::currentDate().year() + 1},
                    {QStringLiteral("onlyShowEventsInTimeFrame"), false},
                    {QStringLiteral("PinPrecision"), 1.0}};
    }
    QVariant valueForKey(const QString &key) const override { return settings.value(key); }
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        settings.insert(key, value);
        writes.append(key);
    }
    ObjectContext *managedObjectContext() const override { return context; }
    QObject *mapChartPane() const override { return const_cast<QObject *>(&pane); }

    QHash<QString, QVariant> settings;
    QStringList writes;
    ObjectContext *context = nullptr;
    QObject pane;
};

namespace GlobeTest {

// A person event of that type and date text (empty: none) at the position (nullopt: none).
Event *personEvent(Person *person, int type, const QString &date, std::optional<QPointF> latitudeLongitude);
Event *familyEvent(Family *family, const QString &date, std::optional<QPointF> latitudeLongitude);

} // namespace GlobeTest
