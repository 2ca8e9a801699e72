/*
 * Builds events for the globe's tests: a person or family creates the event, then a shared helper
 * gives it its date and its coordinate, each only if present.
 */
#include "tests/gl/GlobeTestHost.h"

#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"

#include <gtest/gtest.h>

namespace GlobeTest {

namespace {
// The point's x is the latitude and its y the longitude. Without a position no coordinate is
// created.
void describe(Event *event, const QString &date, std::optional<QPointF> position)
{
    if (!date.isEmpty())
        event->setDate(date);
    if (!position)
        return;
    auto *coordinate = static_cast<Coordinate *>(event->createCoordinate());
    ASSERT_NE(coordinate, nullptr);
    ASSERT_TRUE(coordinate->setLatitude(position->x()).ok());
    ASSERT_TRUE(coordinate->setLongitude(position->y()).ok());
}
} // namespace

Event *personEvent(Person *person, int type, const QString &date, std::optional<QPointF> position)
{
    auto *event = static_cast<Event *>(person->createNewPersonEvent());
    // EXPECT rather than ASSERT, as the function returns a value; callers get null on failure.
    EXPECT_NE(event, nullptr);
    if (!event)
        return nullptr;
    event->setType(type);
    describe(event, date, position);
    return event;
}

Event *familyEvent(Family *family, const QString &date, std::optional<QPointF> position)
{
    auto *event = static_cast<Event *>(family->createNewFamilyEvent());
    EXPECT_NE(event, nullptr);
    if (!event)
        return nullptr;
    describe(event, date, position);
    return event;
}

} // namespace GlobeTest
