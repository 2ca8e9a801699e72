// The "Map" pane as a user meets it in the main window of the sample document, whose events get
// coordinates around the world: opened from the sidebar, turned and zoomed with the slider in
// step, melted into the flat map, its event list searched and chosen from, its time frame shading
// rows, a pin's sheet under the pointer, the place names of a loopback service, and left while a
// place request is in flight.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "gl/engine/views/GLEngineFullScreenWindow.h"
#include "gl/globe/views/MapChartPane.h"
#include "gl/globe/views/MapChartPane_EventList.h"
#include "gl/globe/views/MapChartPane_EventTableView.h"
#include "gl/globe/views/MapChartPin.h"
#include "gl/globe/views/MapChartPlace.h"
#include "gl/globe/views/MapChartView.h"
#include "model/ContextOperations.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/GlobeTestHost.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Places around the world (latitude, longitude) for the sample's events.
constexpr double places[][2] = {{53.5, 10.0},    {48.75, 2.25},  {40.75, -74.0},  {-33.75, 151.25},
                                {35.75, 139.75}, {-23.5, -46.5}, {55.75, 37.5},   {-1.25, 36.75},
                                {19.5, -99.25},  {1.25, 103.75}, {64.25, -21.75}, {-34.5, -58.5}};

// Gives the sample's events coordinates and adds a traveller, Zoe, whose events have known dates
// and places. The tests rely on her exact numbers: 12 events at one position and 3 more at
// positions of their own, 15 in all.
class GlobePaneWindow : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // Stored in the standard defaults and so outliving the window, which is why TearDown()
        // removes it again.
        UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, QString());
        const auto events = context().executeFetchRequest(FetchRequest(u"Event"_s));
        ASSERT_TRUE(events);
        int located = 0;
        for (ManagedObject *object : *events) {
            auto *event = static_cast<Event *>(object);
            // Events without a place text stay without a coordinate, and after 60 the rest are
            // passed over.
            if (event->place().isEmpty() || located >= 60)
                continue;
            // The 12 places are handed out in turn, the 13th event getting the first place again.
            // With at most 60 events, that makes no more than 5 at each place.
            locate(event, places[located % std::size(places)][0], places[located % std::size(places)][1]);
            ++located;
        }
        ASSERT_GT(located, 10);
        // Our own traveller: twelve events at one place, and the edges of the time frame.
        zoe = ContextOperations::createNewPerson(context());
        zoe->setFirstName(u"Zoe"_s);
        zoe->setLastName(u"Zyx"_s);
        zoe->setIsFemale(true);
        // The dates run from 1812 back to 1801. The pin test finds this place by its 12 events, a
        // number that the shared places above do not reach through this setup, so adding or moving
        // events here breaks that search.
        for (int i = 0; i < 12; ++i)
            GlobeTest::personEvent(zoe, 2, QStringLiteral("01.01.%1").arg(1812 - i), QPointF(-12.25, -77.0));
        // Three cases for the time frame: its very first day, exactly one year earlier, and no
        // date at all. Each has its own position, so that the events can be told apart by pin.
        first = GlobeTest::personEvent(zoe, PersonEvent::birthType, u"01.01.1500"_s, QPointF(10.25, 10.25));
        before = GlobeTest::personEvent(zoe, 3, u"01.01.1499"_s, QPointF(20.25, 20.25));
        undated = GlobeTest::personEvent(zoe, 4, QString(), QPointF(30.25, 30.25));
        context().processPendingChanges();
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(u"WebServiceBaseURL"_s);
        SampleDocumentWindow::TearDown();
    }
    // An ASSERT in here leaves only this function: the test is marked as failed, but the caller
    // carries on with the next event.
    static void locate(Event *event, double latitude, double longitude)
    {
        auto *coordinate = static_cast<Coordinate *>(event->createCoordinate());
        ASSERT_NE(coordinate, nullptr);
        ASSERT_TRUE(coordinate->setLatitude(latitude).ok());
        ASSERT_TRUE(coordinate->setLongitude(longitude).ok());
    }
    // Uses EXPECT because ASSERT needs a function returning void. The result can therefore be
    // null, and callers have to check it before use.
    MapChartPane *openFromSidebar()
    {
        clickSidebarItem(localizedString(u"_TopLevelList_MapChartPaneName"_s));
        auto *pane = dynamic_cast<MapChartPane *>(currentPane());
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    // The pane's values are where the camera is to go, the view's current ones where it is in its
    // flight. Angles are compared as plain numbers, without wrapping at 360, so 359.99 and 0 do
    // not count as close.
    static bool cameraSettled(MapChartView *view, MapChartPane *pane)
    {
        return std::abs(view->currentDistance() - pane->valueForKey(u"zoom"_s).toFloat()) < 0.01f &&
               std::abs(view->currentRotationX() - pane->valueForKey(u"rotationX"_s).toFloat()) < 0.05f &&
               std::abs(view->currentRotationY() - pane->valueForKey(u"rotationY"_s).toFloat()) < 0.05f;
    }
    // Counts afresh from the context on each call, which makes it a yardstick for the list that
    // does not depend on the pane.
    int locatedEvents()
    {
        const auto events = context().executeFetchRequest(FetchRequest(u"Event"_s));
        return int(std::count_if(events->begin(), events->end(), [](ManagedObject *object) {
            return static_cast<Event *>(object)->coordinate() != nullptr;
        }));
    }

    Person *zoe = nullptr;
    Event *first = nullptr, *before = nullptr, *undated = nullptr;
};

TEST_F(GlobePaneWindow, TheSidebarOpensTheGlobeWhoseZoomSliderAndFlatSwitchFollowTheUser)
{
    MapChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), localizedString(u"_MapChartPaneName"_s));
    MapChartView *view = pane->mapChartView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(pane->eventList(), nullptr);
    EXPECT_GE(view->pins().size(), std::size(places)) << "a pin at each place of the events";
    EXPECT_FALSE(view->pinConnections().empty());
    // The flight has only begun at this point; the wait below lets it end before the picture is
    // taken.
    EXPECT_GT(view->currentDistance(), 100.0f) << "the globe flies in from far away";
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return cameraSettled(view, pane); }, 20000));
    screenshot(u"globe-pane"_s);

    // The slider stands at 6.03 − zoom and moves the zoom; the wheel moves the slider.
    QSlider *slider = pane->zoomSlider();
    ASSERT_NE(slider, nullptr);
    // A hundred slider steps make one unit of zoom, so 203 stands for 6.03 − 2.03 = 4. The range 0
    // to 500 then covers zooms from 6.03 down to 1.03.
    EXPECT_EQ(slider->value(), 203);
    slider->setValue(slider->maximum());
    EXPECT_FLOAT_EQ(pane->valueForKey(u"zoom"_s).toFloat(), 1.03f)
        << "the right end brings the globe closest";
    slider->setValue(0);
    EXPECT_FLOAT_EQ(pane->valueForKey(u"zoom"_s).toFloat(), 6.03f);
    const QPoint centre = view->rect().center();
    // A wheel notch is 120 units, so this is 40 notches in one event, enough to run from the far
    // end into the near limit and show that the value stops there.
    QWheelEvent in(QPointF(centre), view->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 120 * 40),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &in);
    EXPECT_FLOAT_EQ(pane->valueForKey(u"zoom"_s).toFloat(), 1.03f) << "kept within 1.03";
    EXPECT_EQ(slider->value(), 500) << "the slider follows the wheel";

    // A drag turns the globe and writes once at its end.
    slider->setValue(203);
    const float rotationY = pane->valueForKey(u"rotationY"_s).toFloat();
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    for (int i = 1; i <= 20; ++i)
        QTest::mouseMove(view, centre - QPoint(i, 0));
    // During the drag only the view turns; the setting still has the value from before the press.
    EXPECT_FLOAT_EQ(pane->valueForKey(u"rotationY"_s).toFloat(), rotationY) << "not yet written";
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre - QPoint(20, 0));
    // The turn is pixels · zoom · 3 / 10, here 20 · 4 · 0.3 = 24 degrees, or 1.2 degrees a pixel.
    // Dragging left increases rotationY.
    EXPECT_NEAR(pane->valueForKey(u"rotationY"_s).toFloat(), rotationY + 20 * 4.0f * 3.0f / 10.0f, 0.5f);

    // The globe/flat switch melts the map; the switch starts on the globe again next time.
    QButtonGroup *segments = pane->flatChartSegmentedControl();
    ASSERT_NE(segments, nullptr);
    // Button 0 is the globe, button 1 the flat map.
    EXPECT_TRUE(segments->button(0)->isChecked());
    QTest::mouseClick(segments->button(1), Qt::LeftButton);
    EXPECT_EQ(pane->valueForKey(u"isFlatChart"_s).toInt(), 1);
    EXPECT_TRUE(view->isFlatChart());
    // The setting and isFlatChart() change with the click, while the melting itself runs on over
    // time, hence the wait on its progress.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->currentFlatChartStatus() > 0.95f; }, 30000));
    screenshot(u"globe-pane-flat"_s);

    // Full screen and back with Escape.
    ASSERT_NE(pane->openAsFullScreenButtonWidget(), nullptr);
    // The keys of localized strings begin with an underscore, so a tooltip starting with one would
    // be a key that found no text.
    EXPECT_FALSE(pane->openAsFullScreenButtonWidget()->toolTip().startsWith(u'_'));
    QTest::mouseClick(pane->openAsFullScreenButtonWidget(), Qt::LeftButton);
    ASSERT_TRUE(view->isFullScreen());
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->fullScreenWindow()->isVisible(); }));
    GlTestScene::savePicture(view->grabFramebuffer(), u"globe-pane-full-screen"_s);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isFullScreen());
    // The same view object must come back into the pane, not a new one, as the pointer taken at
    // the start is still in use.
    EXPECT_EQ(pane->mapChartView(), view);
    clickSidebarItem(localizedString(u"_TopLevelList_PersonListPaneName"_s));
    // Reopening gives a new globe, so the pane is fetched again, and from here on the view is
    // reached through it; the local view belongs to the pane that was left.
    pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->mapChartView()->isFlatChart()) << "the globe form every time it opens";
    EXPECT_TRUE(pane->flatChartSegmentedControl()->button(0)->isChecked());
    // The stored setting still says flat although the globe is shown: opening the pane neither
    // follows it nor resets it.
    EXPECT_EQ(pane->valueForKey(u"isFlatChart"_s).toInt(), 1);

    // The options.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return cameraSettled(pane->mapChartView(), pane); }, 20000));
    ASSERT_NE(pane->optionsButton(), nullptr);
    QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return pane->optionsView()->isVisible(); }));
    screenshotWithSheet(pane->optionsView()->window(), u"globe-pane-options"_s);
    EXPECT_LE(WidgetTest::emptyHeightBelowChildren(pane->optionsView()), 30)
        << "the panel ends below its last option";
    // Found by its object name, which is the same as the key of the setting it switches. One click
    // must give false, so the option has to be on beforehand.
    auto *stars = pane->optionsView()->findChild<QCheckBox *>(u"showStars"_s);
    ASSERT_NE(stars, nullptr);
    stars->click();
    EXPECT_EQ(pane->valueForKey(u"showStars"_s).toBool(), false);
}

// Follows one event, the one of 1 January 1500, through the list: sorted, searched for, chosen,
// shaded or not, and finally opened. The steps build on each other, as the search text and the
// selection carry over from one to the next.
TEST_F(GlobePaneWindow, TheEventListFocusesTheGlobeOpensEditorsAndShadesOutsideTheTimeFrame)
{
    MapChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    MapChartPane_EventList *list = pane->eventList();
    ASSERT_NE(list, nullptr);
    MapChartPane_EventTableView *table = list->eventsTableView();
    EXPECT_EQ(list->eventsController()->count(), locatedEvents()) << "the events with a coordinate";
    // The oldest first (after those without a date).
    QDateTime previous;
    // Becomes the row of the first event with a valid date and stays −1 if there is none.
    int dated = -1;
    for (int i = 0; i < list->eventsController()->count(); ++i) {
        const QDateTime date = static_cast<Event *>(list->eventsController()->objectAt(i))->dateAsDate();
        if (!date.isValid())
            continue;
        if (dated < 0)
            dated = i;
        EXPECT_LE(previous, date) << i;
        previous = date;
    }
    ASSERT_GE(dated, 0);
    // The two oldest dated events must be Zoe's, one after the other, so the sample may hold no
    // dated event before 1500 that would come between or ahead of them.
    EXPECT_EQ(list->eventsController()->objectAt(dated), before);
    EXPECT_EQ(list->eventsController()->objectAt(dated + 1), first);
    // Rows as high as their wrapped descriptions, none cut off, once the list has its width.
    const auto rowsFit = [&] {
        // Column 1 holds the description that wraps. A row must be at least 16 pixels high, or
        // more if the wrapped text needs it.
        for (int i = 0; i < list->eventsController()->count(); ++i)
            if (table->rowHeight(i) < std::max(16, table->wrappedHeightOfCell(i, 1)))
                return false;
        return true;
    };
    EXPECT_TRUE(WidgetTest::waitUntil(rowsFit));

    // Searching by description, in any case.
    ASSERT_NE(list->searchField(), nullptr);
    typeInto(list->searchField(), u"zoe zy"_s);
    // Zoe's 12 + 3 events. The text in lower case spans the end of the first name and the start of
    // the last name.
    EXPECT_EQ(list->eventsController()->count(), 15);
    list->searchField()->clear();
    EXPECT_EQ(list->eventsController()->count(), locatedEvents());

    // Choosing an event turns the globe to its pin and comes closer.
    typeInto(list->searchField(), u"zyx"_s);
    ASSERT_FALSE(list->editButton()->isEnabled());
    // The row is a position in the filtered list, so it can be looked up only after the search and
    // is valid only while that search stands.
    const int row = list->eventsController()->indexOf(first);
    ASSERT_GE(row, 0);
    clickRow(table, row, 1);
    EXPECT_TRUE(list->editButton()->isEnabled());
    // The target is latitude + 180 and longitude + 270, here 190.25 and 280.25. An event at
    // latitude 0 and longitude 0 would give 180 and 270.
    EXPECT_NEAR(pane->valueForKey(u"rotationX"_s).toFloat(), 10.25f + 180.0f, 1e-3);
    EXPECT_NEAR(pane->valueForKey(u"rotationY"_s).toFloat(), 10.25f + 270.0f, 1e-3);
    EXPECT_FLOAT_EQ(pane->valueForKey(u"zoom"_s).toFloat(), 1.5f);
    MapChartView *view = pane->mapChartView();
    ASSERT_NE(view->currentFocusedPin(), nullptr);
    EXPECT_TRUE(view->currentFocusedPin()->events().contains(first));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return cameraSettled(view, pane); }, 20000));
    screenshot(u"globe-pane-event-chosen"_s);

    // The time frame: 1 January 1500 lies inside, 1499 and no date outside.
    EXPECT_FALSE(table->isRowShaded(row)) << "not shaded while every event is shown";
    // No wait follows, so shading and pins must have caught up by the time the setting call
    // returns.
    pane->setValueForKey(true, u"onlyShowEventsInTimeFrame"_s);
    EXPECT_FALSE(table->isRowShaded(list->eventsController()->indexOf(first)));
    EXPECT_TRUE(table->isRowShaded(list->eventsController()->indexOf(before)));
    EXPECT_TRUE(table->isRowShaded(list->eventsController()->indexOf(undated)));
    // Counts the pins that hold the event: 0 would mean it was wrongly filtered out, 2 that it was
    // placed twice.
    int withFirst = 0;
    for (const auto &pin : view->pins()) {
        withFirst += pin->events().contains(first) ? 1 : 0;
        EXPECT_FALSE(pin->events().contains(before));
        EXPECT_FALSE(pin->events().contains(undated));
    }
    EXPECT_EQ(withFirst, 1) << "1 January 1500 keeps its pin";
    list->searchField()->clear();
    screenshot(u"globe-pane-time-frame"_s);
    // Drawn: a shaded row is grey under its text, an inside row is not.
    const auto background = [&](Event *event) {
        const int at = list->eventsController()->indexOf(event);
        table->scrollTo(list->tableModel()->index(at, 1));
        const QImage shot = table->viewport()->grab().toImage();
        const QRect cell = table->visualRect(list->tableModel()->index(at, 0));
        return shot.pixelColor(cell.right() - 1, cell.center().y());
    };
    // The chosen row would be painted in the selection colour and hide the background being
    // measured.
    table->clearSelection();
    EXPECT_LT(background(before).lightness(), 245);
    EXPECT_GT(background(first).lightness(), 245);

    // A double click opens the event's editor.
    doubleClickRow(table, list->eventsController()->indexOf(first), 1);
    EXPECT_EQ(currentPane()->className(), u"EditPersonEventPane"_s);
}

TEST_F(GlobePaneWindow, APinShowsItsSheetUnderThePointerAndTheServiceNamesCities)
{
    // Every request gets the same single city, whatever area it asks for. Its coordinates come as
    // text with a decimal comma.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) {
        LoopbackHttpServer::Response response;
        response.body =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>cities</key>"
            "<array><dict><key>name</key><string>Pisco</string><key>latitude</key><string>-13,7</string>"
            "<key>longitude</key><string>-76,2</string><key>population</key><integer>8500000</integer>"
            "</dict></array></dict></plist>";
        return response;
    });
    ASSERT_TRUE(server.isListening());
    // Must be stored before the pane opens, since the globe sends its first request on its own and
    // the address is known only once the server listens.
    UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, server.url(QString()).toString());
    // This aims the camera at latitude 220 − 180 = 40 and longitude 270 − 270 = 0.
    setDefault(u"MapChartPaneV2_rotationX"_s, 220);
    setDefault(u"MapChartPaneV2_rotationY"_s, 270);
    setDefault(u"MapChartPaneV2_zoom"_s, 2.0);
    MapChartPane *pane = openFromSidebar();
    ASSERT_NE(pane, nullptr);
    MapChartView *view = pane->mapChartView();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !server.requests().isEmpty(); }, 10000));
    // The area reaches 40 degrees to each side of that centre: latitudes 0 to 80 and longitudes
    // −40 to 40, written as south, west, north, east.
    EXPECT_EQ(server.requests().first().target, "/location/inbounds/0;-40;80;40/30");

    // Turned to Lima: the name of nearby Pisco's name, and the pin of twelve events under the pointer.
    MapChartPin *lima = nullptr;
    for (const auto &pin : view->pins())
        if (pin->events().size() == 12)
            lima = pin.get();
    ASSERT_NE(lima, nullptr);
    view->focusOnPin(lima);
    // The screen position below depends on the camera, so it may be computed only after the turn
    // has ended.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return cameraSettled(view, pane); }, 20000));
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return view->placesDictionary().count(u"Pisco"_s) == 1; }, 10000));
    const GLEngineVertex at =
        view->screenCoordinatesForVertex(MapChartView::getScreenCoordinatesFromLongitude(
            lima->longitude(), lima->latitude(), view->currentDistance()));
    // The projected y counts from the bottom edge and the pointer's from the top: at a height of
    // 600, a y of 150 becomes 450.
    const QPointF pointer(at.x, view->height() - at.y);
    view->setPointerLocation([pointer] { return pointer; });
    // The sheet fades in, and only an alpha of 1 means that it is fully shown.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->informationSheetAlpha() >= 1.0f; }, 10000));
    EXPECT_TRUE(lima->selected());
    screenshot(u"globe-pane-pin-sheet"_s);

    // The city under the pointer instead.
    const std::shared_ptr<MapChartPlace> city = view->placesDictionary().at(u"Pisco"_s);
    lima->setSelected(false);
    // No pointer at all lets the pin's sheet fade out completely. Without this wait, the full
    // alpha seen next could still be that of the pin.
    view->setPointerLocation([] { return std::nullopt; });
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->informationSheetAlpha() <= 0.0f; }, 10000));
    const QPointF cityPoint = view->overlayPointForVertex(city->vertex());
    view->setPointerLocation([cityPoint] { return cityPoint + QPointF(0, 0); });
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] {
            // The pointer is null while the sheet's object is something other than a place, which
            // is why it is tested before the comparison. It is fetched again on each poll, as the
            // object changes in between.
            const auto *shown =
                std::get_if<std::shared_ptr<MapChartPlace>>(&view->currentObjectForInformationSheet());
            return shown && *shown == city && view->informationSheetAlpha() >= 1.0f;
        },
        10000));
    screenshot(u"globe-pane-city-sheet"_s);

    // Leaving the pane while a request is in flight; its reply, sent after, finds nobody.
    view->setPointerLocation([] { return std::nullopt; });
    // A QPointer turns null when the view is destroyed, so the end of the globe can be observed
    // without touching a dead object.
    QPointer<MapChartView> gone = view;
    // Held back before the request is made, or the reply could arrive while the pane is still
    // open.
    server.holdReplies();
    view->updatePlaces();
    ASSERT_TRUE(view->isRequestingPlaces());
    // Waits until the request has reached the server; isRequestingPlaces() shows only that the
    // view has begun it.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return server.heldCount() == 1; }, 10000));
    clickSidebarItem(localizedString(u"_TopLevelList_PersonListPaneName"_s));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return gone.isNull(); }, 20000)) << "the globe goes";
    // Released only after the view is gone, which is the order this part is about.
    server.releaseReplies();
    EXPECT_EQ(server.answeredCount(), server.requests().size());
    // One turn of the event loop lets anything left over from the late reply be delivered while
    // the test is still watching.
    WidgetTest::runEventLoopOnce();
    EXPECT_EQ(currentPane()->className(), u"PersonListPane"_s);
}

} // namespace
