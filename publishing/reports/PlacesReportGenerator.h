#pragma once
// Every event of the document under its place ("place, country"), places in case-insensitive
// order, each place's events by date; "enabledEventsIdentifiers", when present, keeps only those
// kinds.

#include "publishing/reports/BaseReportGenerator.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

class Event;

class PlacesReportGenerator final : public BaseReportGenerator {
public:
    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;

    void buildPlaces();
    void addEventToPlaces(Event *event);
    const QHash<QString, QList<Event *>> &places() const { return m_places; }

private:
    QHash<QString, QList<Event *>> m_places;
    QHash<QString, QSet<Event *>> m_placeMembers;            // finds an event already filed in O(1)
    std::optional<QSet<QString>> m_enabledEventsIdentifiers; // during a call only
};
