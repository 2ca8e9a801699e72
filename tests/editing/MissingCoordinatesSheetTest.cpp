// The missing-coordinates sheet over the imported sample with the tests' loopback location service:
// places grouped by place and country, looked up one after another, proposals read strictly, and a
// double click giving every event of the place the chosen coordinate.

#include "app/shell/MainWindow.h"
#include "editing/maintenance/FindMissingCoordinatesForPlacesSheet.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QDialog>
#include <QHostAddress>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Sheet = FindMissingCoordinatesForPlacesSheet;

QVariantMap placeCity(const char *name, const QVariant &latitude, const QVariant &longitude, int population)
{
    return {{u"name"_s, QString::fromUtf8(name)},
            {u"latitude"_s, latitude},
            {u"longitude"_s, longitude},
            {u"population"_s, population}};
}

} // namespace

class MissingCoordinatesSheetTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_server.isListening());
        m_server.setHandler([this](const LoopbackHttpServer::Request &request) {
            // Every place gets the same three proposals, one of them unreadable and one with a comma.
            const QVariantList cities{placeCity("Big", u"52,5167"_s, u"13.4"_s, 3000000),
                                      placeCity("Broken", u"95"_s, u"13.4"_s, 2000000),
                                      placeCity("Small", u"48.1"_s, u"11.5"_s, 900000)};
            m_requested.append(request.path);
            return LoopbackHttpServer::Response{
                200,
                {},
                PropertyList::toData(QVariantMap{{u"cities"_s, cities}, {u"didfoundcountryname"_s, 1}})};
        });
        setDefault(u"WebServiceBaseURL"_s, m_server.url(u"/service"_s).toString());
    }

    Event *eventAt(const QString &place, const QString &country)
    {
        Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
        auto *owner = static_cast<Person *>(persons->front());
        auto *event = static_cast<Event *>(owner->createNewPersonEvent());
        if (!place.isNull())
            event->setPlace(place);
        if (!country.isNull())
            event->setCountry(country);
        return event;
    }
    // Opens the sheet on the window and waits until every place was looked up.
    std::shared_ptr<Sheet> openSheet()
    {
        context().processPendingChanges();
        auto sheet = BaseSheet::create<Sheet>(&context());
        if (sheet->isEvaluating()) {
            QSignalSpy finished(sheet.get(), &Sheet::evaluationFinished);
            EXPECT_TRUE(sheet->openAsSheetModalForWindow(window()));
            EXPECT_TRUE(finished.wait(20000));
        } else {
            EXPECT_TRUE(sheet->openAsSheetModalForWindow(window()));
        }
        return sheet;
    }
    int rowOf(const Sheet &sheet, const QString &location) const
    {
        for (int row = 0; row < sheet.places().size(); ++row) {
            if (sheet.places().at(row)->locationString() == location)
                return row;
        }
        return -1;
    }

    LoopbackHttpServer m_server;
    QStringList m_requested;
};

TEST(MissingCoordinatesPlace, TheMatchCountTellsWaitingFromEmptyFromFound)
{
    Sheet::Place place(u"Testburg"_s, QString());
    EXPECT_EQ(place.matchCount(), u"-"_s);
    EXPECT_EQ(place.locationString(), u"Testburg"_s);
    EXPECT_FALSE(place.assignProposedPlaceToEvents(0)) << "nothing to assign before the answer";
    place.setProposedPlaces({});
    EXPECT_EQ(place.matchCount(), QString());
    place.setProposedPlaces({placeCity("A", 1, 1, 1), placeCity("B", 2, 2, 2), placeCity("C", 3, 3, 3)});
    EXPECT_EQ(place.matchCount(), u"3"_s);
    EXPECT_EQ(Sheet::Place(QString(), u"Testland"_s).locationString(), u"Testland"_s);
    // A proposal whose degrees do not read is never written, not even as 0.
    place.setProposedPlaces(
        {placeCity("Bad", u"north"_s, u"13"_s, 1), placeCity("Inf", u"inf"_s, u"13"_s, 1)});
    EXPECT_FALSE(place.assignProposedPlaceToEvents(0));
    EXPECT_FALSE(place.assignProposedPlaceToEvents(1));
    EXPECT_FALSE(place.coordinateHasBeenAssigned());
}

TEST_F(MissingCoordinatesSheetTest, EventsAreGroupedByPlaceAndCountryAsStored)
{
    struct Case {
        const char *place;
        const char *country; // nullptr: none
        const char *key;     // nullptr: none
    };
    const Case cases[] = {
        {"Berlin", "Germany", "Berlin::Germany"},
        {"Berlin", nullptr, "Berlin::?"},
        {"Berlin", "", "Berlin::?"},
        {"", "Germany", "?::Germany"},
        {"berlin ", "Germany", "berlin ::Germany"},
        {nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        Event *event = eventAt(c.place ? QString::fromUtf8(c.place) : QString(),
                               c.country ? QString::fromUtf8(c.country) : QString());
        const std::optional<QString> key = Sheet::placesDictionaryKeyForEvent(event);
        if (c.key)
            EXPECT_EQ(key.value_or(u"(none)"_s), QString::fromUtf8(c.key)) << c.place;
        else
            EXPECT_FALSE(key.has_value());
    }
}

TEST_F(MissingCoordinatesSheetTest, PlacesAreLookedUpInTurnAndAProposalGoesToEveryEventOfThePlace)
{
    Event *first = eventAt(u"Testburg"_s, u"Testland"_s);
    Event *second = eventAt(u"Testburg"_s, u"Testland"_s);
    Event *noCountry = eventAt(u"Testburg"_s, QString());
    Event *emptyCountry = eventAt(u"Testburg"_s, u""_s);
    Event *otherCountry = eventAt(u"Testburg"_s, u"Otherland"_s);
    std::shared_ptr<Sheet> sheet = openSheet();
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_FALSE(sheet->isEvaluating());
    EXPECT_FALSE(sheet->progressIndicator()->isVisible()) << "the bar goes when the last answer came";
    EXPECT_EQ(m_requested.size(), sheet->places().size()) << "one request per place, one after another";

    const int together = rowOf(*sheet, u"Testburg, Testland"_s);
    const int alone = rowOf(*sheet, u"Testburg"_s);
    ASSERT_GE(together, 0);
    ASSERT_GE(alone, 0);
    EXPECT_GE(rowOf(*sheet, u"Testburg, Otherland"_s), 0);
    EXPECT_EQ(sheet->places().at(together)->events(), (QList<Event *>{first, second}));
    EXPECT_EQ(sheet->places().at(alone)->events(), (QList<Event *>{noCountry, emptyCountry}));
    // The unreadable proposal (latitude 95) is dropped, never offered.
    EXPECT_EQ(sheet->places().at(together)->matchCount(), u"2"_s);

    // The user picks the place and double-clicks the comma proposal.
    SampleDocumentWindow::clickRow(sheet->placesTableView(), together, 1);
    ASSERT_EQ(sheet->proposedPlacesTableView()->rowCount(), 2);
    EXPECT_EQ(sheet->eventsTableView()->rowCount(), 2);
    screenshotWithSheet(sheet->sheet(), u"missing-coordinates-sheet"_s);
    SampleDocumentWindow::doubleClickRow(sheet->proposedPlacesTableView(), 0, 1);
    for (Event *event : {first, second}) {
        auto *coordinate = dynamic_cast<Coordinate *>(event->coordinate());
        ASSERT_NE(coordinate, nullptr);
        // The comma is the decimal separator; the store keeps degrees and minutes.
        EXPECT_NEAR(coordinate->latitude(), 52.5167, 1e-3);
        EXPECT_NEAR(coordinate->longitude(), 13.4, 1e-3);
    }
    EXPECT_EQ(noCountry->coordinate(), nullptr);
    EXPECT_EQ(otherCountry->coordinate(), nullptr);
    EXPECT_TRUE(sheet->places().at(together)->coordinateHasBeenAssigned());

    // Another proposal of the same place moves the events to it.
    SampleDocumentWindow::doubleClickRow(sheet->proposedPlacesTableView(), 1, 1);
    EXPECT_NEAR(static_cast<Coordinate *>(first->coordinate())->latitude(), 48.1, 1e-3);
    sheet->close();
}

// Fails before the fix: with the service out of reach every place was tried in turn, each after
// its own failure, and the sheet then showed nothing at all.
TEST_F(MissingCoordinatesSheetTest, AFailedLookupSaysSoAtOnceAndStops)
{
    // A port on this machine that nothing listens on: the connection is refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    setDefault(u"WebServiceBaseURL"_s, u"http://127.0.0.1:%1/service"_s.arg(port));
    for (const char *place : {"Nowhere", "Elsewhere", "Faraway"})
        eventAt(QString::fromUtf8(place), u"Testland"_s);
    std::shared_ptr<Sheet> sheet = openSheet();
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_FALSE(sheet->isEvaluating());
    EXPECT_FALSE(sheet->progressIndicator()->isVisible());
    EXPECT_TRUE(m_requested.isEmpty());
    auto *failure = sheet->sheet()->findChild<QLabel *>(u"lookupFailedView"_s);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_TRUE(failure->text().startsWith(u"The place-coordinate service could not be reached"_s))
        << qPrintable(failure->text());
    for (const auto &place : sheet->places())
        EXPECT_FALSE(place->proposedPlaces() && !place->proposedPlaces()->isEmpty());
    screenshotWithSheet(sheet->sheet(), u"missing-coordinates-lookup-failed"_s);
    sheet->close();
}
