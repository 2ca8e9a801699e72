// The globe on the screen under Xvfb, with its host holding the settings: pins and lines built
// from the document, focus, the pointer's and the wheel's input, the globe, the half-melted and the
// flat map read back, the information sheet, and the place names from a loopback service.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineViewTimerInterface.h"
#include "gl/globe/views/MapChartPin.h"
#include "gl/globe/views/MapChartPinConnection.h"
#include "gl/globe/views/MapChartPlace.h"
#include "gl/globe/views/MapChartView.h"
#include "model/Coordinate.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/GlobeTestHost.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WidgetTestHelpers.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QOpenGLFramebufferObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using GlobeTest::familyEvent;
using GlobeTest::personEvent;

namespace {

constexpr int birth = PersonEvent::birthType;

// Flattens a sheet into one plain string. A run that carries an image becomes "[icon]", so a test
// can check the order of icon, name and date with ordinary string functions.
QString sheetText(const GLEngineAttributedString &string)
{
    QString text;
    for (const GLEngineTextRun &run : string)
        text += run.image.isNull() ? run.text : u"[icon]"_s;
    return text;
}

// Time passes for the view only when a test calls handle, and the pointer is where a test says it
// is, so a result depends on the ticks given and not on the speed of the machine. The view is
// destroyed together with shown. The host is declared before shown, so it outlives the view that
// points to it even without TearDown.
class GlobeView : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The formats are global to the process, so they are set only when no earlier test has
        // done it. The date strings in these tests have to be parsed before events can be sorted
        // or get years.
        if (DateParser::dateFormats().isEmpty())
            DateParser::setStandardDateFormats();
        // The address is process-wide too. It is set before the view exists and removed in
        // TearDown, so the loopback address of one test cannot reach the next.
        UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, QString());
        host.context = &context();
        view = new MapChartView;
        view->setHostSubViewController(&host);
        view->awakeFromNib();
        shown = GlTestScene::showInHost(view, QSize(640, 480));
        // The widget gets its GL context only once it has been shown and initialised. The tests
        // draw and read back frames, so without a context the test ends here.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->context() != nullptr; }));
        // Frames only when the test asks.
        view->timer().stopTimer();
        // Replaces the source of the pointer position, so that the real cursor cannot select a pin
        // or a place by chance. A test that wants to hover puts in its own function.
        view->setPointerLocation([] { return std::nullopt; });
    }
    void TearDown() override
    {
        // The view goes before the document: its pins hold pointers to events that belong to the
        // context.
        shown.reset();
        UserDefaults::standard().removeValue(u"WebServiceBaseURL"_s);
        DocumentFixture::TearDown();
    }
    // Writes into the map that the view reads its settings from. What dragging, the wheel and
    // focusing change lands in the same map, so the tests read those results back from there. The
    // camera follows a setting only in later ticks.
    void setting(const char *key, const QVariant &value)
    {
        host.settings.insert(QString::fromLatin1(key), value);
    }
    // Ticks of a tenth of a second until the camera is where the settings put it.
    void settle(int ticks = 60)
    {
        // The default of 60 ticks is six seconds of the view's time, however short the real time
        // is.
        for (int i = 0; i < ticks; ++i)
            view->handle(0.1f);
    }
    // at() throws on a bad index, so a missing line shows as a failed test and not as a read past
    // the end.
    const MapChartPinConnection &line(int i) const { return *view->pinConnections().at(std::size_t(i)); }

    GlobeTestHost host;
    MapChartView *view = nullptr;
    std::unique_ptr<QWidget> shown;
};

TEST_F(GlobeView, EventsWithCoordinatesGetPinsJoinedFromTheLaterEventToTheEarlier)
{
    view->rebuild();
    EXPECT_TRUE(view->pins().empty());
    EXPECT_TRUE(view->pinConnections().empty());
    // With no line to take years from, the two keep their starting values. The first year then
    // lies after the last, which a caller can tell from a real range.
    EXPECT_EQ(view->firstYearOfEvents(), 5000);
    EXPECT_EQ(view->lastYearOfEvents(), -5000);

    Person *anna = person(u"Anna"_s, u"Meyer"_s, true);
    // The point holds the latitude in x and the longitude in y, here 10° north and 20° east. The
    // other tests pass places the same way.
    Event *a = personEvent(anna, birth, u"01.01.1900"_s, QPointF(10, 20));
    Event *b = personEvent(anna, 2, u"01.01.1920"_s, QPointF(30, 40));
    Event *c = personEvent(anna, PersonEvent::deathType, u"01.01.1950"_s, QPointF(50, 60));
    // Changing coordinates rebuilds the globe by itself.
    context().processPendingChanges();
    ASSERT_EQ(view->pins().size(), 3u);
    ASSERT_EQ(view->pinConnections().size(), 2u);
    EXPECT_EQ(view->pins()[0]->events(), QList<Event *>{c}) << "the latest event first";
    EXPECT_EQ(line(0).pin1(), view->pins()[0].get());
    EXPECT_EQ(line(0).pin1Year(), 1950);
    EXPECT_EQ(line(0).pin2Year(), 1920);
    EXPECT_EQ(line(1).pin2()->events(), QList<Event *>{a});
    EXPECT_EQ(line(1).pin1Year(), 1920);
    EXPECT_EQ(line(1).pin2Year(), 1900);
    EXPECT_EQ(view->firstYearOfEvents(), 1900);
    EXPECT_EQ(view->lastYearOfEvents(), 1950);
    // A change that touches no coordinate leaves the globe as it is.
    const MapChartPin *first = view->pins()[0].get();
    b->setUserDescription(u"moved"_s);
    context().processPendingChanges();
    EXPECT_EQ(view->pins()[0].get(), first);
    static_cast<Coordinate *>(b->coordinate())->setLatitude(31).ok();
    context().processPendingChanges();
    EXPECT_NE(view->pins()[0].get(), first) << "a moved coordinate rebuilds";
}

// A line starts at the pin of the last shown event, but takes its first year from the event
// directly before its end in the sorted list, whether that one has a place or not. Bert's list is
// 1960, 1930 without a place, 1900: his one line joins the pins of 1960 and 1900 and carries 1930
// and 1900.
TEST_F(GlobeView, TheYearsOfALineComeFromTheEventJustBeforeIt)
{
    Person *bert = person(u"Bert"_s);
    personEvent(bert, birth, u"01.01.1900"_s, QPointF(10, 10));
    personEvent(bert, 2, u"01.01.1930"_s, std::nullopt); // dated, no place
    personEvent(bert, 3, u"01.01.1960"_s, QPointF(20, 20));
    Person *carl = person(u"Carl"_s);
    personEvent(carl, birth, u"01.01.1800"_s, QPointF(30, 30));
    // Carl's sorted list is 1800, undated, undated. Both of his lines end at an undated event, so
    // neither gets years of its own and both keep 0 and 1.
    personEvent(carl, 4, QString(), QPointF(40, 40)); // no date: after the dated ones
    personEvent(carl, 5, QString(), QPointF(41, 41));
    view->rebuild();
    std::vector<std::pair<int, int>> years;
    for (const auto &connection : view->pinConnections())
        years.emplace_back(connection->pin1Year(), connection->pin2Year());
    ASSERT_EQ(years.size(), 3u);
    // Counts a pair of years wherever it stands, so the test does not depend on which person was
    // handled first.
    const auto has = [&](int first, int second) {
        return std::count(years.begin(), years.end(), std::make_pair(first, second));
    };
    EXPECT_EQ(has(1930, 1900), 1) << "the dated event without a place before the line's end";
    EXPECT_EQ(has(0, 1), 2) << "after an undated event a line keeps its initial years";
    // The range is gathered from lines with two dated events only. Bert's 1960 and Carl's 1800 are
    // on no such line as years, so the range is 1900 to 1930.
    EXPECT_EQ(view->firstYearOfEvents(), 1900);
    EXPECT_EQ(view->lastYearOfEvents(), 1930);
}

// An event joins a pin when it is nearer than the precision in both latitude and longitude, and
// the comparison is strict. The wedding is reached through both parents, which must neither list
// it twice at its pin nor give it a second pin.
TEST_F(GlobeView, EventsWithinThePrecisionShareAPinAndAFamilyEventCountsOnce)
{
    Person *man = person(u"Max"_s);
    Person *woman = person(u"Mia"_s, {}, true);
    Family *couple = family(man, woman);
    personEvent(man, birth, u"01.01.1900"_s, QPointF(10, 10));
    personEvent(woman, birth, u"01.01.1901"_s, QPointF(10.5, 10.5));
    Event *wedding = familyEvent(couple, u"01.06.1925"_s, QPointF(11, 11));
    struct Case {
        double precision;
        std::size_t pins;
    };
    // At 1.0 Mia's birth at 10.5 joins the wedding at 11, while Max's at 10 is exactly 1.0 away
    // and stays alone: two pins. At 0.3 nothing joins. At 0.0 there are three pins and not four,
    // although the wedding is met twice. At 2.0 all three places fall together.
    for (const Case c : {Case{1.0, 2}, Case{0.3, 3}, Case{0.0, 3}, Case{2.0, 1}}) {
        setting("PinPrecision", c.precision);
        view->rebuild();
        EXPECT_EQ(view->pins().size(), c.pins) << c.precision;
    }
    setting("PinPrecision", 1.0);
    view->rebuild();
    // The first pin (the man's wedding at 11, 11 comes first, his birth at 10, 10 does not match it).
    int holding = 0;
    // Adds up over all pins, so that the wedding listed twice at one pin and the wedding listed at
    // two pins would both be noticed.
    for (const auto &pin : view->pins())
        holding += int(pin->events().count(wedding));
    EXPECT_EQ(holding, 1);
    // Max's line joins the wedding's pin with the one at 10, 10. Mia's birth shares the wedding's
    // pin, so her line begins and ends at the same pin and still counts.
    EXPECT_EQ(view->pinConnections().size(), 2u) << "each parent's list makes its own line";
    // Exactly the precision apart in latitude: two pins.
    setting("PinPrecision", 0.5);
    view->rebuild();
    EXPECT_EQ(view->pins().size(), 3u);
    // Many family events at one place, each in both parents' lists: each once at its pin.
    for (int i = 0; i < 30; ++i)
        familyEvent(couple, QStringLiteral("01.01.%1").arg(1930 + i), QPointF(11, 11));
    view->rebuild();
    for (const auto &pin : view->pins()) {
        if (pin->events().contains(wedding)) {
            EXPECT_EQ(pin->events().size(), 31);
            // The set drops repeated pointers, so equal sizes prove that the 31 entries are 31
            // different events.
            EXPECT_EQ(QSet<Event *>(pin->events().cbegin(), pin->events().cend()).size(), 31);
        }
    }
}

// The frame reaches from the start of minYear to the start of maxYear, both ends included. Here 1
// January 1800 is just inside, while 15 March 1900 and 1799 are outside. The undated event has no
// place in a frame and is left out as well.
TEST_F(GlobeView, OnlyEventsInTheTimeFrameWhenAsked)
{
    Person *dora = person(u"Dora"_s, {}, true);
    setting("minYear", 1800);
    setting("maxYear", 1900);
    personEvent(dora, birth, u"01.01.1800"_s, QPointF(1, 1));
    personEvent(dora, 2, u"15.03.1900"_s, QPointF(20, 20));
    personEvent(dora, 3, QString(), QPointF(40, 40));
    personEvent(dora, 4, u"01.01.1799"_s, QPointF(60, 60));
    view->rebuild();
    // Without the setting the frame hides nothing: the years alone are not a filter.
    EXPECT_EQ(view->pins().size(), 4u);
    setting("onlyShowEventsInTimeFrame", 1);
    view->rebuild();
    ASSERT_EQ(view->pins().size(), 1u) << "15 March of the last year lies after the frame";
    EXPECT_FLOAT_EQ(view->pins()[0]->latitude(), 1.0f);
}

// Pins and lines of a generated tree as the plain way makes them: every person's events sorted
// latest first (undated last, ties in list order), each shown event joining the first pin in order
// within the precision (found by looking at every pin), and a line from each shown event's pin to
// the previous shown one's, with the years of the event just before it when both are dated.
TEST_F(GlobeView, TheRebuiltPinsAndLinesAreThoseOfEachPersonsSortedEvents)
{
    TreeGenerator::Options options;
    options.persons = 1000;
    // Persons with two families get events from several lists, which the sorting has to merge into
    // one.
    options.secondMarriages = true;
    options.worldPlaces = 25; // few places, so that pins gather many events and lines join them
    ASSERT_TRUE(TreeGenerator::generate(context(), options));
    // Two events of one instant (the tie keeps list order) and one person with one located event.
    Person *tied = person(u"Tia"_s);
    // Sorted, the list is the 1950 event without a place, then the two of 1900 in list order. The
    // line runs from 5, 5 to 50, 50 with 1900 twice; a sort that swapped equal dates would turn it
    // round.
    personEvent(tied, birth, u"01.01.1900"_s, QPointF(5, 5));
    personEvent(tied, 2, u"01.01.1900"_s, QPointF(50, 50));
    personEvent(tied, 3, u"01.01.1950"_s, std::nullopt);
    // One located event alone makes a pin but no line.
    personEvent(person(u"Uwe"_s), birth, u"01.01.1890"_s, QPointF(-5, 5));
    context().processPendingChanges();

    struct Line {
        std::size_t pin1, pin2;
        int year1, year2;
        bool operator==(const Line &) const = default;
    };
    struct Case {
        double precision;
        bool onlyInTimeFrame;
        int minYear, maxYear;
    };
    // The cases go from pins that gather little (0.02°) to pins that swallow whole regions (20°).
    // The last two filter by time; under the wide frame of the last one an undated event is
    // dropped nevertheless.
    for (const Case c :
         {Case{1.0, false, 1500, 2100}, Case{0.02, false, 1500, 2100}, Case{20.0, false, 1500, 2100},
          Case{1.0, true, 1800, 1900}, Case{0.5, true, 1500, 2100}}) {
        SCOPED_TRACE(testing::Message() << c.precision << " " << c.onlyInTimeFrame << " " << c.minYear);
        setting("PinPrecision", c.precision);
        setting("onlyShowEventsInTimeFrame", c.onlyInTimeFrame ? 1 : 0);
        setting("minYear", c.minYear);
        setting("maxYear", c.maxYear);
        view->rebuild();

        // Precision and coordinates are narrowed to float before they are compared. In double, an
        // event close to the edge of a pin could fall on the other side, and the exact comparisons
        // further down would fail.
        const float precision = float(c.precision);
        // Midnight at the start of both years in local time, so of maxYear only its very first
        // instant belongs to the frame.
        const QDateTime start(QDate(c.minYear, 1, 1), QTime(0, 0), Qt::LocalTime);
        const QDateTime end(QDate(c.maxYear, 1, 1), QTime(0, 0), Qt::LocalTime);
        std::vector<std::pair<float, float>> places;
        std::vector<QList<Event *>> pinEvents;
        std::vector<Line> lines;
        int firstYear = 5000, lastYear = -5000;
        // Looks at the places in the order they were made and takes the first that matches, not
        // the nearest. A pin stays where its first event put it: at precision 1.0 a pin at 10
        // takes in an event at 10.9, but one at 11.5 is still measured from 10 and gets a pin of
        // its own.
        const auto pinAt = [&](const Coordinate &coordinate) {
            const float latitude = float(coordinate.latitude()), longitude = float(coordinate.longitude());
            for (std::size_t i = 0; i < places.size(); ++i)
                if (latitude - precision < places[i].first && latitude + precision > places[i].first &&
                    longitude - precision < places[i].second && longitude + precision > places[i].second)
                    return i;
            places.emplace_back(latitude, longitude);
            pinEvents.emplace_back();
            return places.size() - 1;
        };
        // The order of the persons decides the order of pins and lines and where a shared pin
        // lies. Both are compared index by index below, so the persons are taken just as the fetch
        // returns them.
        const auto persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
        ASSERT_TRUE(persons);
        for (ManagedObject *object : *persons) {
            const auto *person = static_cast<Person *>(object);
            QList<Event *> events;
            // Family events go in before the person's own. This matters for ties: the stable sort
            // keeps a wedding ahead of a personal event of the same instant.
            for (const Family *family : person->familiesWithPersonAsParent())
                for (ManagedObject *event : family->events())
                    events.append(static_cast<Event *>(event));
            for (ManagedObject *event : person->events())
                events.append(static_cast<Event *>(event));
            // Dated events come before undated ones, and later before earlier. Two undated events
            // compare as equal in both directions, so the stable sort leaves them in list order.
            std::stable_sort(events.begin(), events.end(), [](const Event *a, const Event *b) {
                const QDateTime da = a->dateAsDate(), db = b->dateAsDate();
                if (da.isValid() != db.isValid())
                    return da.isValid();
                return da.isValid() && da > db;
            });
            // Two different memories: previousPin moves on only with a shown event, previous with
            // every event. That is how a line can start at one event's pin and carry the year of
            // another.
            std::optional<std::size_t> previousPin;
            const Event *previous = nullptr;
            for (Event *event : events) {
                const auto *coordinate = static_cast<const Coordinate *>(event->coordinate());
                const QDateTime date = event->dateAsDate();
                const bool inFrame = date.isValid() && date >= start && date <= end;
                if (coordinate && (inFrame || !c.onlyInTimeFrame)) {
                    const std::size_t pin = pinAt(*coordinate);
                    // A family event comes up once for each parent; the second time it is already
                    // at its pin.
                    if (!pinEvents[pin].contains(event))
                        pinEvents[pin].append(event);
                    if (previousPin) {
                        // 0 and 1 are the years a line keeps when one of the two events has no
                        // date.
                        Line line{*previousPin, pin, 0, 1};
                        // The previous event counts here even if it has no place or lies outside
                        // the frame. The range of years grows only in this branch, so undated
                        // lines do not pull it down to 0.
                        if (previous && previous->dateAsDate().isValid() && date.isValid()) {
                            line.year1 = Event::yearOfDate(previous->dateAsDate());
                            line.year2 = Event::yearOfDate(date);
                            firstYear = std::min({firstYear, line.year1, line.year2});
                            lastYear = std::max({lastYear, line.year1, line.year2});
                        }
                        lines.push_back(line);
                    }
                    previousPin = pin;
                }
                // Stands outside the condition on purpose: an event that is not shown still gives
                // its year to the next line.
                previous = event;
            }
        }

        // The loop below reads the view's pins with the indexes of places, so a different count
        // has to end the test first.
        ASSERT_EQ(view->pins().size(), places.size());
        // Lines refer to their pins by pointer. Translated into positions they can be compared
        // with the plain result, and at() throws if a line points to a pin that is not in the
        // view's list.
        std::map<const MapChartPin *, std::size_t> indexOf;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const MapChartPin &pin = *view->pins()[i];
            indexOf[&pin] = i;
            EXPECT_EQ(pin.latitude(), places[i].first) << i;
            EXPECT_EQ(pin.longitude(), places[i].second) << i;
            EXPECT_EQ(pin.events(), pinEvents[i]) << i;
        }
        std::vector<Line> built;
        for (const auto &connection : view->pinConnections())
            built.push_back({indexOf.at(connection->pin1()), indexOf.at(connection->pin2()),
                             connection->pin1Year(), connection->pin2Year()});
        EXPECT_TRUE(built == lines) << built.size() << " lines built, " << lines.size() << " expected";
        EXPECT_EQ(view->firstYearOfEvents(), firstYear);
        EXPECT_EQ(view->lastYearOfEvents(), lastYear);
        // The tree is rich enough: lines in every case, and pins that gather several events.
        EXPECT_GT(lines.size(), 5u);
        EXPECT_TRUE(
            std::any_of(pinEvents.begin(), pinEvents.end(), [](const auto &e) { return e.size() > 1; }));
    }
}

// The rotations follow from the place: rotationX is 180 plus the latitude, 180 + 53.55 = 233.55,
// and rotationY is 270 plus the longitude, 270 + 10 = 280.
TEST_F(GlobeView, FocusingAPinTurnsTheGlobeToItAndBringsItOnTop)
{
    Person *emil = person(u"Emil"_s);
    Event *hamburg = personEvent(emil, birth, u"01.01.1900"_s, QPointF(53.55, 10));
    personEvent(emil, 2, u"01.01.1950"_s, QPointF(-33.5, 151.2));
    view->rebuild();
    ASSERT_EQ(view->pins().size(), 2u);
    // The event of 1950 comes first, so the pin of 1900 is the second one. The raw pointer stays
    // good while focusing reorders the list, since that moves the pin and does not make a new one.
    MapChartPin *pin = view->pins()[1].get();
    view->focusOnEvent(hamburg);
    EXPECT_EQ(view->currentFocusedPin(), pin);
    EXPECT_TRUE(pin->focused());
    // Pins are drawn in list order, so the last one lies on top of the others.
    EXPECT_EQ(view->pins().back().get(), pin);
    EXPECT_NEAR(host.settings.value(u"rotationX"_s).toFloat(), 233.55f, 1e-4);
    EXPECT_NEAR(host.settings.value(u"rotationY"_s).toFloat(), 280.0f, 1e-4);
    EXPECT_FLOAT_EQ(host.settings.value(u"zoom"_s).toFloat(), 1.5f) << "from 4.0 to 1.5";
    setting("zoom", 2.0);
    // After the first focus the other pin has moved to the front of the list. Focusing it takes
    // the focus from the first and reorders the list once more.
    view->focusOnPin(view->pins()[0].get());
    EXPECT_FALSE(pin->focused());
    EXPECT_FLOAT_EQ(host.settings.value(u"zoom"_s).toFloat(), 2.0f) << "2.0 stays";
    // The lookup by coordinate has to find the right pin after two reorderings; an index
    // remembered from before them would lead to the wrong one.
    EXPECT_EQ(view->pinNearCoordinate(*static_cast<Coordinate *>(hamburg->coordinate())), pin)
        << "the grid follows the new order";
    Event *none = personEvent(emil, 3, QString(), std::nullopt);
    view->focusOnEvent(none);
    EXPECT_NE(view->currentFocusedPin(), nullptr) << "an event without a pin leaves the focus";
}

TEST_F(GlobeView, DragAndWheelKeepRotationAndZoomInBoundsAndADragWritesOnce)
{
    settle();
    // 1.2° per unit of mouse movement at zoom 4.
    const QPoint start(320, 240);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    // Cleared after the press, so that the list holds only what the drag and its release write.
    host.writes.clear();
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(view, start + QPoint(i, i));
    EXPECT_TRUE(view->isDragging());
    EXPECT_TRUE(host.writes.isEmpty()) << "no write while dragging";
    // The settings still have their old values at this point, so the camera can only be following
    // the drag's own position.
    view->handle(0.1f);
    EXPECT_GT(view->currentRotationX(), 220.0f) << "the globe follows the drag itself";
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(10, 10));
    // Ten moves lead to one write of each rotation, on release. Ten pixels at 1.2° are 12°, which
    // takes rotationX from 220 to 232.
    EXPECT_EQ(host.writes, (QStringList{u"rotationY"_s, u"rotationX"_s}));
    EXPECT_NEAR(host.settings.value(u"rotationX"_s).toFloat(), 232.0f, 1e-3);
    EXPECT_NEAR(host.settings.value(u"rotationY"_s).toFloat(), 258.0f, 1e-3);

    // Past the poles the tilt stops at 90 and 270.
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    // 200 pixels would be 240°, far past the limit whatever the start. Downwards the tilt ends at
    // 270, and the same way back up from there would lead to 30 but ends at 90.
    QTest::mouseMove(view, start + QPoint(0, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(0, 200));
    EXPECT_FLOAT_EQ(host.settings.value(u"rotationX"_s).toFloat(), 270.0f);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start - QPoint(0, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start - QPoint(0, 200));
    EXPECT_FLOAT_EQ(host.settings.value(u"rotationX"_s).toFloat(), 90.0f);

    // Qt reports 120 units for one notch of an ordinary wheel. Positive notches bring the camera
    // nearer, negative ones take it away.
    const auto wheel = [&](int notches) {
        QWheelEvent event(QPointF(start), view->mapToGlobal(QPointF(start)), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
    };
    // So many notches in one event would overshoot by far; the result is the limit itself.
    wheel(-200);
    EXPECT_FLOAT_EQ(host.settings.value(u"zoom"_s).toFloat(), 6.0f);
    wheel(-1);
    EXPECT_FLOAT_EQ(host.settings.value(u"zoom"_s).toFloat(), 6.0f) << "out at 6.0 stays";
    wheel(1);
    // The step from 6.0 is 3 * 5 / 50 = 0.3, so one notch inwards gives 5.7.
    EXPECT_NEAR(host.settings.value(u"zoom"_s).toFloat(), 6.0f - 3.0f * 5.0f / 50.0f, 1e-4);
    for (int i = 0; i < 100; ++i)
        wheel(3);
    EXPECT_FLOAT_EQ(host.settings.value(u"zoom"_s).toFloat(), 1.03f);
    wheel(1);
    EXPECT_FLOAT_EQ(host.settings.value(u"zoom"_s).toFloat(), 1.03f) << "in at 1.03 stays";
}

// The share of pixels of the picture that are not the black of the empty sky.
double litShare(const QImage &frame, QRect area)
{
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lit += GlTestScene::colourDistance(frame.pixelColor(x, y), Qt::black) > 12 ? 1 : 0;
    return double(lit) / double(area.width() * area.height());
}

TEST_F(GlobeView, TheGlobeTheHalfMeltedAndTheFlatMap)
{
    // The sky is measured as black below, which stars would spoil.
    setting("showStars", 0);
    Person *fritz = person(u"Fritz"_s);
    personEvent(fritz, birth, u"01.01.1900"_s, QPointF(53.5, 10));
    personEvent(fritz, 2, u"01.01.1930"_s, QPointF(40.5, -74));
    // Looks at 45° north and 30° west, between the two pins: they lie 40° and 44° of longitude
    // from the middle, so both are on the visible side.
    setting("rotationX", 180 + 45);
    setting("rotationY", 270 - 30);
    setting("zoom", 3.0);
    view->rebuild();
    view->awakeFromNib();
    settle();
    EXPECT_NEAR(view->currentDistance(), 3.0f, 1e-3);
    const QImage globe = view->grabFramebuffer();
    GlTestScene::savePicture(globe, u"gl-globe"_s);
    const QRect centre(270, 190, 100, 100);
    EXPECT_GT(litShare(globe, centre), 0.95) << "the textured globe fills the middle";
    EXPECT_LT(litShare(globe, QRect(0, 0, 40, 40)), 0.05) << "black sky without stars";

    // A red pin over Hamburg.
    const GLEngineVertex pin = view->screenCoordinatesForVertex(
        MapChartView::getScreenCoordinatesFromLongitude(10, 53.5f, view->currentDistance()));
    // The projected y counts from the bottom of the view, the rows of the image from the top, so y
    // is turned over.
    const QColor red = globe.pixelColor(int(pin.x), globe.height() - 1 - int(pin.y));
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 120);

    view->setIsFlatChart(true);
    // Small steps, so that the picture is taken just after the middle of the change and not far
    // beyond it.
    while (view->currentFlatChartStatus() < 0.5f)
        view->handle(0.05f);
    const QImage half = view->grabFramebuffer();
    GlTestScene::savePicture(half, u"gl-globe-half-melted"_s);
    // 40 seconds of the view's time. The status is compared with a margin at both ends of the
    // change, not with exactly 1 or 0.
    for (int i = 0; i < 400; ++i)
        view->handle(0.1f);
    EXPECT_GT(view->currentFlatChartStatus(), 0.99f);
    const QImage flat = view->grabFramebuffer();
    GlTestScene::savePicture(flat, u"gl-globe-flat"_s);
    EXPECT_GT(GlTestScene::colourDistance(globe.pixelColor(320, 120), flat.pixelColor(320, 120)), 0)
        << "the map changed its shape";
    // Face-on from above (rotationX 270) the flat map fills the view.
    setting("rotationX", 270);
    setting("rotationY", 270);
    settle();
    const QImage above = view->grabFramebuffer();
    GlTestScene::savePicture(above, u"gl-globe-flat-from-above"_s);
    EXPECT_GT(litShare(above, QRect(100, 100, 440, 280)), 0.95);
    view->setIsFlatChart(false);
    for (int i = 0; i < 400; ++i)
        view->handle(0.1f);
    EXPECT_LT(view->currentFlatChartStatus(), 0.01f);

    // Stars behind the globe.
    setting("showStars", 1);
    const QImage stars = view->grabFramebuffer();
    GlTestScene::savePicture(stars, u"gl-globe-stars"_s);
    // Of the 10,000 pixels in the corner more than 20 and fewer than 5,000 may be lit: some stars,
    // but mostly dark sky.
    EXPECT_GT(litShare(stars, QRect(0, 0, 100, 100)), 0.002);
    EXPECT_LT(litShare(stars, QRect(0, 0, 100, 100)), 0.5);
}

// The frame as it would be with each line drawn vertex by vertex, its colours at each vertex
// (MapChartPinConnection::draw), over the same globe and under the same pins: the view's own frame
// without stars, places and sheet, step by step.
QImage drawnVertexByVertex(MapChartView &view, QSize size)
{
    // The GL calls below run outside the widget's own painting, so the context has to be made
    // current by hand and is given back at the end.
    view.makeCurrent();
    QOpenGLFramebufferObjectFormat format;
    // A framebuffer object has no depth buffer unless one is asked for. Without it the depth test
    // would hide nothing, and lines on the far side would shine through the globe.
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject target(size, format);
    target.bind();
    glViewport(0, 0, size.width(), size.height());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes too, so what is drawn later on the same surface is not lost.
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Projection, clear colour and depth function have to agree with the view's own frame, since
    // the two pictures are compared pixel by pixel. Change them there and they must change here.
    gluPerspective(45.0, double(size.width()) / double(size.height()), 0.01, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The call nearest to the drawing acts first: a vertex is turned about y, then about x, and
    // only then moved away from the camera. In another order the globe would swing around the
    // camera.
    glTranslatef(0.0f, 0.0f, -view.currentDistance());
    glRotatef(view.currentRotationX(), 1.0f, 0.0f, 0.0f);
    glRotatef(view.currentRotationY(), 0.0f, 1.0f, 0.0f);
    view.drawGlobe();
    for (const auto &connection : view.pinConnections())
        connection->draw();
    QList<const MapChartPin *> pins;
    for (const auto &pin : view.pins())
        pins.append(pin.get());
    // The pins come last and in list order, so they cover the lines as they do in the view.
    MapChartPin::drawPins(view, pins);
    glFinish();
    QImage picture = target.toImage();
    target.release();
    view.doneCurrent();
    // RGB32 has no alpha, so what blending left in that channel plays no part. The view's frames
    // are converted to the same format before the comparison.
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The pixels of a with no pixel of b within one pixel of them that is within tolerance in red,
// green and blue: a line a fraction of a pixel away still matches.
int unmatchedPixels(const QImage &a, const QImage &b, int tolerance)
{
    int unmatched = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx)
                    matched = b.rect().contains(x + dx, y + dy) &&
                              GlTestScene::colourDistance(a.pixelColor(x, y), b.pixelColor(x + dx, y + dy)) <=
                                  tolerance;
            unmatched += matched ? 0 : 1;
        }
    return unmatched;
}

// The sum ignores where the light is, unlike unmatchedPixels. It shows a small difference in
// brightness over the whole picture, which the tolerance for each pixel would hide.
qint64 brightness(const QImage &picture)
{
    qint64 sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            sum += c.red() + c.green() + c.blue();
        }
    return sum;
}

TEST_F(GlobeView, TheLinesLookAsTheirStripsDrawnVertexByVertexDo)
{
    setting("showStars", 0);
    setting("showPlaces", false);
    // Looks at 5° north and 10° east. The random places below run from -20 to 29 in latitude and
    // from -20 to 39 in longitude, so they lie around that point.
    setting("rotationX", 180 + 5);
    setting("rotationY", 270 + 10);
    // Persons whose events lie around the middle of the view, on the side the camera sees, with
    // their years spread over three centuries: long and short lines, crossing and overlapping.
    quint32 seed = 7;
    // A small generator with a fixed seed, so that the same build gets the same tree on every run.
    // The unsigned arithmetic wraps by definition, and the low eight bits, which repeat quickly in
    // such a generator, are thrown away.
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(range));
    };
    for (int p = 0; p < 40; ++p) {
        Person *someone = person(u"P%1"_s.arg(p));
        for (int e = 0; e < 4; ++e)
            personEvent(someone, e == 0 ? birth : 2, u"01.01.%1"_s.arg(1700 + next(300)),
                        QPointF(next(50) - 20, next(60) - 20));
    }
    view->rebuild();
    // Each person has four dated and located events and so three lines, 120 in all.
    ASSERT_GT(view->pinConnections().size(), 100u);
    for (int i = 0; i < 3; ++i)
        view->handle(0.37f); // the beads somewhere along the lines

    struct Case {
        const char *name;
        double zoom;
        bool flat;
    };
    for (const Case &c : {Case{"globe", 3.0, false}, Case{"near", 1.6, false}, Case{"flat", 3.0, true}}) {
        SCOPED_TRACE(c.name);
        setting("zoom", c.zoom);
        view->setIsFlatChart(c.flat);
        // One line's time stands for all, since the same ticks have moved them. It is read before
        // settling, which takes 6 seconds of the view's time, or 40 for the flat map.
        const float time = view->pinConnections().front()->time();
        settle(c.flat ? 400 : 60);
        // Settling moves the beads: back to where they were, for every line alike.
        for (const auto &connection : view->pinConnections())
            connection->handle(time - connection->time());
        // The same view without lines. Subtracted from the others, it separates the light of the
        // lines from that of the globe.
        setting("showConnectionLines", 0);
        const QImage bare = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        setting("showConnectionLines", 1);
        const QImage drawn = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        const QImage reference = drawnVertexByVertex(*view, drawn.size());
        // Handed on for rasterising in parts of a few segments, the frame stays the same to the bit.
        view->setLineSegmentsPerFlush(7);
        const QImage inParts = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        view->setLineSegmentsPerFlush(std::size_t(1) << 30);
        EXPECT_TRUE(inParts == drawn);
        GlTestScene::savePicture(drawn, u"gl-globe-lines-%1"_s.arg(QLatin1String(c.name)));
        GlTestScene::savePicture(reference,
                                 u"gl-globe-lines-%1-vertex-by-vertex"_s.arg(QLatin1String(c.name)));

        // Counts the pixels that the lines change at all. The tolerances below are shares of this
        // number, so they do not depend on how much of the picture the lines cover in a case.
        int lit = 0;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x)
                lit += GlTestScene::colourDistance(bare.pixelColor(x, y), reference.pixelColor(x, y)) > 8 ? 1
                                                                                                          : 0;
        ASSERT_GT(lit, 5000) << "the lines cover a good part of the picture";
        // Single pixels along the lines differ a little: the drawn strips have fewer joints between
        // segments (which the plain strip may light twice) and their brightness in eight bits.
        EXPECT_LT(unmatchedPixels(drawn, reference, 12), lit / 50);
        EXPECT_LT(unmatchedPixels(reference, drawn, 12), lit / 50);
        EXPECT_LT(unmatchedPixels(drawn, reference, 50), lit / 400);
        EXPECT_LT(unmatchedPixels(reference, drawn, 50), lit / 400);
        // Compares only the light that the lines add. With the globe left in, its brightness would
        // outweigh theirs and the one per cent would mean little.
        const double lines = double(brightness(reference) - brightness(bare));
        EXPECT_NEAR(double(brightness(drawn) - brightness(bare)) / lines, 1.0, 0.01) << "as bright in all";

        // The beads move: a frame a moment later is another picture, which the comparison sees.
        for (const auto &connection : view->pinConnections())
            connection->handle(0.5f);
        const QImage later = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        // The counter-check: if the beads stood still, or if the comparison were too forgiving,
        // the numbers above would prove nothing. Here more than one pixel in twenty has to differ.
        EXPECT_GT(unmatchedPixels(later, reference, 12), lit / 20);
        for (const auto &connection : view->pinConnections())
            connection->handle(-0.5f);
    }
}

TEST_F(GlobeView, TheSheetOfAPinShowsItsTenEarliestEventsAndOnlyVisiblePinsAreFound)
{
    Person *greta = person(u"Greta"_s, u"Hansen"_s, true);
    // The years run backwards from 1911 to 1900, so the sheet has to sort them: the ten earliest
    // are 1900 to 1909.
    for (int i = 0; i < 12; ++i)
        personEvent(greta, 2, QStringLiteral("01.01.%1").arg(1911 - i), QPointF(0.5, 0.5));
    setting("rotationX", 180);
    setting("rotationY", 270);
    setting("zoom", 2.0);
    view->rebuild();
    settle();
    ASSERT_EQ(view->pins().size(), 1u);
    const QString text = sheetText(MapChartView::informationSheetTextForPin(*view->pins()[0]));
    EXPECT_EQ(text.count(u"Greta Hansen"_s), 10);
    EXPECT_TRUE(text.contains(u"01.01.1900"_s));
    EXPECT_FALSE(text.contains(u"01.01.1910"_s)) << "the 11th and 12th are left out";
    EXPECT_FALSE(text.contains(u"01.01.1911"_s));
    EXPECT_TRUE(text.startsWith(u"[icon]Greta Hansen\r01.01.1900  "_s)) << text.toStdString();

    // The pointer over the pin: selected, the sheet fades in.
    view->grabFramebuffer();
    const GLEngineVertex at = view->screenCoordinatesForVertex(
        MapChartView::getScreenCoordinatesFromLongitude(0.5f, 0.5f, view->currentDistance()));
    // Widget coordinates count from the top, projected ones from the bottom. The pointer is two
    // pixels beside the centre, as a hit need not be exact.
    const QPointF pointer(at.x + 2, view->height() - at.y);
    view->setPointerLocation([pointer] { return pointer; });
    // A tick of no length selects the pin but gives the sheet no time to appear, so its alpha is
    // still 0. The next 0.2 s bring it to 0.6.
    view->handle(0.0f);
    ASSERT_TRUE(
        std::holds_alternative<std::shared_ptr<MapChartPin>>(view->currentObjectForInformationSheet()));
    EXPECT_TRUE(view->pins()[0]->selected());
    EXPECT_EQ(view->informationSheetAlpha(), 0.0f);
    view->handle(0.2f);
    EXPECT_NEAR(view->informationSheetAlpha(), 0.6f, 1e-5);
    settle(10);
    const QImage sheet = view->grabFramebuffer();
    GlTestScene::savePicture(sheet, u"gl-globe-pin-sheet"_s);
    // Below the pin the sheet darkens the globe and shows white text.
    int white = 0;
    for (int y = int(pointer.y()) + 25; y < int(pointer.y()) + 60; ++y)
        for (int x = int(pointer.x()) - 40; x < int(pointer.x()) + 40; ++x)
            white += GlTestScene::luminance(sheet.pixelColor(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(white, 20);

    // Away: deselected, gone within half a second.
    view->setPointerLocation([] { return std::nullopt; });
    view->handle(0.25f);
    view->handle(0.25f);
    EXPECT_FALSE(view->pins()[0]->selected());
    EXPECT_EQ(view->informationSheetAlpha(), 0.0f);

    // The pin turned to the far side lies under the same pixel, but is not found.
    setting("rotationY", 270 + 180);
    settle();
    view->grabFramebuffer();
    const GLEngineVertex behind = view->screenCoordinatesForVertex(
        MapChartView::getScreenCoordinatesFromLongitude(0.5f, 0.5f, view->currentDistance()));
    const QPointF hidden(behind.x, view->height() - behind.y);
    // This call takes y from the bottom, so the widget position is turned back. The empty
    // alternative of the variant means that nothing was found.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        view->objectAtCursorPosition(QPointF(hidden.x(), view->height() - hidden.y()), nullptr)));
}

TEST_F(GlobeView, TheSheetOfAFamilyEventAndOfACity)
{
    Person *woman = person(u"Ida"_s, u"Koch"_s, true);
    // With only one parent the sheet must show that name alone, without the sign that joins two.
    // The event has no date either, and the sheet still starts with the name.
    Family *alone = family(nullptr, woman);
    familyEvent(alone, QString(), QPointF(5, 5));
    view->rebuild();
    ASSERT_EQ(view->pins().size(), 1u);
    const QString text = sheetText(MapChartView::informationSheetTextForPin(*view->pins()[0]));
    EXPECT_TRUE(text.startsWith(u"Ida Koch\r"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u" & "_s));

    const MapChartPlace city(u"Lima"_s, {{u"population"_s, 8500000}}, -12, -77, &host.pane, view);
    // The expected text is built from the same localised string, so the test holds in any
    // language. The second city has no population entry and counts as 0.
    const QString citySheet = sheetText(MapChartView::informationSheetTextForPlace(city));
    EXPECT_EQ(citySheet, u"Lima\r"_s + localizedString(u"_MapChartPane_PopuplationInformationSheetString"_s)
                                           .replace(u"%d"_s, u"8500000"_s));
    const MapChartPlace nobody(u"Ghost"_s, {}, 0, 0, &host.pane, view);
    EXPECT_TRUE(sheetText(MapChartView::informationSheetTextForPlace(nobody)).endsWith(u"0"_s));
}

// Builds the property list of a reply. Coordinates go in as strings just as given, so a test can
// send a decimal comma. Nothing is escaped, so names must not contain markup characters; an empty
// list gives a valid reply without cities.
QByteArray citiesReply(const QList<std::tuple<QByteArray, QByteArray, QByteArray>> &cities)
{
    QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>cities</key><array>";
    for (const auto &[name, latitude, longitude] : cities)
        body += "<dict><key>name</key><string>" + name + "</string><key>latitude</key><string>" + latitude +
                "</string><key>longitude</key><string>" + longitude +
                "</string><key>population</key><integer>5000</integer></dict>";
    return body + "</array></dict></plist>";
}

TEST_F(GlobeView, PlaceNamesComeFromTheServiceAndABadReplyChangesNothing)
{
    LoopbackHttpServer::Response next;
    // The handler holds next by reference and looks at it when it answers, so a test sets the
    // reply before it asks. next is declared first and so outlives the server.
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request &) { return next; });
    ASSERT_TRUE(server.isListening());
    UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, server.url(QString()).toString());
    setting("zoom", 2.0);
    // "5,55" has to be read as 5.55. The second Accra lies elsewhere, which shows which of the two
    // was kept.
    next.body = citiesReply({{"Accra", "5,55", "-0,2"}, {"Lagos", "6.45", "3.39"}, {"Accra", "9", "9"}});
    QSignalSpy merged(view, &MapChartView::placesUpdated);
    view->updatePlaces();
    EXPECT_TRUE(view->isCurrentlyUpdatingPlaces());
    ASSERT_TRUE(merged.wait(10000));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    // The numbers are the least latitude and longitude, then the greatest. The middle is 40° north
    // (220 - 180) and 0° east, with 40° to each side. At rotationX 185 the middle is 5° north, so
    // the later request asks for -35 to 45.
    EXPECT_EQ(server.requests()[0].target, "/location/inbounds/0;-40;80;40/30");
    EXPECT_FALSE(view->isCurrentlyUpdatingPlaces());
    ASSERT_EQ(view->placesDictionary().size(), 2u) << "two cities of one name give one place";
    const std::shared_ptr<MapChartPlace> accra = view->placesDictionary().at(u"Accra"_s);
    EXPECT_FLOAT_EQ(accra->latitude(), 5.55f) << "the first of the two";
    EXPECT_EQ(accra->alpha(), 0.0f);
    // A new place starts invisible and fades in: a quarter of a second gives half its alpha.
    view->handle(0.25f);
    EXPECT_FLOAT_EQ(accra->alpha(), 0.5f);
    // Turned to the Gulf of Guinea the globe asks again and shows the names under their points.
    setting("rotationX", 185);
    setting("rotationY", 270);
    for (int i = 0; i < 5; ++i)
        view->handle(0.05f);
    ASSERT_TRUE(merged.wait(10000));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].target, "/location/inbounds/-35;-40;45;40/30");
    EXPECT_EQ(view->placesDictionary().at(u"Accra"_s), accra) << "the same place again";
    settle(5);
    const QImage named = view->grabFramebuffer();
    GlTestScene::savePicture(named, u"gl-globe-place-names"_s);
    const QPointF label = view->overlayPointForVertex(accra->vertex());
    int white = 0;
    for (int y = int(label.y()) + 7; y < int(label.y()) + 20; ++y)
        for (int x = int(label.x()) - 15; x < int(label.x()) + 15; ++x)
            white += GlTestScene::luminance(named.pixelColor(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(white, 10) << "the name below its point";

    // A later answer keeps the places it lists as they are and drops the others.
    next.body = citiesReply({{"Accra", "1", "1"}, {"Abuja", "9.07", "7.4"}});
    accra->setSelected(true);
    view->updatePlaces();
    ASSERT_TRUE(merged.wait(10000));
    ASSERT_EQ(view->placesDictionary().size(), 2u);
    EXPECT_EQ(view->placesDictionary().at(u"Accra"_s), accra);
    EXPECT_FLOAT_EQ(accra->alpha(), 1.0f);
    EXPECT_TRUE(accra->selected());
    EXPECT_FLOAT_EQ(accra->latitude(), 5.55f) << "a kept place keeps its position";
    EXPECT_EQ(view->placesDictionary().at(u"Abuja"_s)->alpha(), 0.0f);
    EXPECT_EQ(view->placesDictionary().count(u"Lagos"_s), 0u);

    // An error status, garbage, or a reply beyond the cap change nothing.
    for (const auto &[status, body] :
         {std::pair{500, citiesReply({{"Paris", "48.8", "2.3"}})},
          std::pair{200, QByteArray("no property list")}, std::pair{200, QByteArray(2 << 20, 'x')}}) {
        next.status = status;
        next.body = body;
        const qsizetype before = server.requests().size();
        view->updatePlaces();
        // No merge is expected here, so waiting for the signal would only run into its timeout.
        // The end of the request is what shows that the reply has been dealt with.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !view->isRequestingPlaces(); }, 10000));
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(view->placesDictionary().size(), 2u) << status;
        // The names are checked as well as the number, since a wrongly merged Paris could also
        // leave a plausible count.
        EXPECT_EQ(view->placesDictionary().count(u"Abuja"_s), 1u) << status;
    }

    // Moving the globe asks again once 0.1 s have passed since the movement began.
    next = {};
    next.body = citiesReply({});
    const qsizetype before = server.requests().size();
    view->handle(0.0f);
    setting("rotationY", 270.04);
    view->handle(0.05f);
    EXPECT_FALSE(view->hasBeenMoved()) << "0.04° is no movement";
    setting("rotationY", 270.1);
    view->handle(0.05f);
    EXPECT_TRUE(view->hasBeenMoved());
    view->handle(0.05f);
    EXPECT_TRUE(view->hasBeenMoved()) << "not before 0.1 s";
    // Counted from the tick that noticed the movement, 0.05 s is too early, and with these 0.06 s
    // it makes 0.11 s, past the limit.
    view->handle(0.06f);
    EXPECT_FALSE(view->hasBeenMoved());
    ASSERT_TRUE(merged.wait(10000));
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_TRUE(view->placesDictionary().empty()) << "an answer listing no city removes every place";
}

TEST_F(GlobeView, ASecondRequestCancelsTheFirstAndLeavingCancelsTheLast)
{
    // A server that never answers the first request.
    LoopbackHttpServer::Response answer;
    answer.body = citiesReply({{"Oslo", "59.9", "10.7"}});
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request &) { return answer; });
    UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, server.url(QString()).toString());
    QSignalSpy merged(view, &MapChartView::placesUpdated);
    view->updatePlaces();
    // Follows at once, before the event loop has run, so the first request is still open when the
    // second replaces it.
    view->updatePlaces();
    ASSERT_TRUE(merged.wait(10000));
    WidgetTest::runEventLoopOnce(); // a late callback of the first would arrive here
    EXPECT_EQ(merged.size(), 1) << "the first request's completion is ignored";
    EXPECT_EQ(view->placesDictionary().size(), 1u);

    // Leaving with a request in flight: its reply, sent after all, reaches the view no more.
    server.holdReplies();
    view->updatePlaces();
    ASSERT_TRUE(view->isRequestingPlaces());
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return server.heldCount() == 1; }, 10000));
    view->stopRendering();
    EXPECT_FALSE(view->isRequestingPlaces());
    answer.body = citiesReply({{"Bergen", "60.4", "5.3"}});
    server.releaseReplies();
    // Proves that the held reply has gone out. Otherwise the missing signal could simply mean that
    // nothing was sent yet.
    ASSERT_EQ(server.answeredCount(), server.requests().size());
    WidgetTest::runEventLoopOnce();
    EXPECT_EQ(merged.size(), 1);
    // A request after it is answered after it: once its reply is in, a late one would have been too.
    answer.body = citiesReply({{"Tromso", "69.6", "18.9"}});
    view->updatePlaces();
    ASSERT_TRUE(merged.wait(10000));
    WidgetTest::runEventLoopOnce();
    EXPECT_EQ(merged.size(), 2) << "only the later request's reply is merged";
    EXPECT_EQ(view->placesDictionary().count(u"Tromso"_s), 1u);
    EXPECT_EQ(view->placesDictionary().count(u"Bergen"_s), 0u);

    // The view goes with a request in flight; the reply sent afterwards finds nobody.
    server.holdReplies();
    view->updatePlaces();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return server.heldCount() == 1; }, 10000));
    // A QPointer turns null when its object is destroyed, which confirms that the view went with
    // its host widget. The fixture's own pointer is cleared by hand, and the second reset in
    // TearDown then finds nothing to do.
    QPointer<MapChartView> gone = view;
    shown.reset();
    view = nullptr;
    ASSERT_TRUE(gone.isNull());
    server.releaseReplies();
    EXPECT_EQ(server.answeredCount(), server.requests().size());
    // Gives a late reply its chance to arrive. There is nothing left to compare: the test passes
    // if no callback touches the destroyed view.
    WidgetTest::runEventLoopOnce();
}

} // namespace
