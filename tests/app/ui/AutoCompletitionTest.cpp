/*
 * Checks how stored attribute values are looked up by their beginning, and how a combo box offers
 * them while the user types. The tests build persons and events in a document context, call
 * processPendingChanges, and then query, so that the answers reflect the edits. The same question
 * is put to the cached lookup and to a direct fetch, and both must give the same list in the same
 * order. The combo box fixture builds on the lookup fixture, stores four places and sends key
 * events to the line edit. It then reads back the list, the text and the selected part that was
 * completed.
 */
#include "app/ui/AutoCompletition.h"
#include "app/ui/AutoCompletitionComboBox.h"

#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reads the literals as UTF-8, so umlauts in expected values match the stored text. The order of
// the arguments matters, because lists are compared element by element.
QStringList strs(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

class AutoCompletitionTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The setting lives in the shared defaults rather than in the fixture, so it is set for
        // each test here and removed again in TearDown. Otherwise a test that turns it off would
        // affect those after it.
        UserDefaults::standard().setValue(AutoCompletitionComboBox::enabledKey(), true);
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(AutoCompletitionComboBox::enabledKey());
        DocumentFixture::TearDown();
    }

    // Hangs a new event on a person and gives it the place. The lookups do not see it reliably
    // until the caller has run processPendingChanges, which is left out here so that many events
    // can be added in one go.
    Event *eventAt(const char *place)
    {
        auto *event = dynamic_cast<Event *>(person(u"Someone"_s)->createNewPersonEvent());
        EXPECT_NE(event, nullptr);
        event->setPlace(QString::fromUtf8(place));
        return event;
    }
    // Asks for the general Event entity, although eventAt makes person events, so the answers also
    // depend on sub-entities being included.
    QStringList places(const char *beginning, const QStringList &omitting = {})
    {
        return AutoCompletition::autoCompletitionStringsForObjectName(u"Event"_s, u"place"_s, context(),
                                                                      QString::fromUtf8(beginning), omitting);
    }
    QStringList lastNames(const char *beginning)
    {
        return AutoCompletition::autoCompletitionStringsForObjectName(u"Person"_s, u"lastName"_s, context(),
                                                                      QString::fromUtf8(beginning));
    }
};

TEST_F(AutoCompletitionTest, DistinctValuesBeginningWithTheTextIgnoringCaseAndAccentsShortestFirst)
{
    // Seven events hold six distinct places: the second Berlin must not show up twice, while
    // berlin counts as a value of its own. Matching ignores case, but distinctness does not.
    for (const char *place : {"Berlin", "berlin", "Bern", "Berlin", "Zürich", "Zug", "Basel"})
        eventAt(place);
    context().processPendingChanges();
    struct Case {
        const char *beginning;
        QStringList omitting;
        QStringList expected;
    };
    // Shorter values come first, and equal lengths are ordered by character code. In the last row
    // Zug has 3 letters, Bern 4 and Basel 5; then come the six-letter names Berlin, Zürich and
    // berlin, since B sorts before Z and Z before b.
    const Case cases[] = {
        {"ber", {}, strs({"Bern", "Berlin", "berlin"})},
        {"BER", {}, strs({"Bern", "Berlin", "berlin"})},
        {"Berlin", strs({"Berlin"}), strs({"berlin"})}, // the exact typed text is left out
        {"zu", {}, strs({"Zug", "Zürich"})},            // accents ignored
        {"zü", {}, strs({"Zug", "Zürich"})},
        {"x", {}, {}},
        {"", strs({""}), strs({"Zug", "Bern", "Basel", "Berlin", "Zürich", "berlin"})},
    };
    for (const Case &c : cases) {
        // The cached answer and the fetched one are held against the same expectation, so a
        // difference in matching, omission or order shows up in one of the two checks.
        EXPECT_EQ(places(c.beginning, c.omitting), c.expected) << c.beginning;
        EXPECT_EQ(AutoCompletition::fetchedAutoCompletitionStrings(
                      u"Event"_s, u"place"_s, context(), QString::fromUtf8(c.beginning), c.omitting),
                  c.expected)
            << c.beginning;
    }
}

TEST_F(AutoCompletitionTest, TheEntityIncludesItsSubEntitiesAndUnknownNamesAnswerNothing)
{
    eventAt("Bern");
    Family *family = DocumentFixture::family(person(u"Hans"_s), person(u"Anna"_s, {}, true));
    // A family event is a different sub-entity from the person event above. Its place, Bergen,
    // also begins with Ber, so the entity name alone decides whether it is found.
    auto *marriage = dynamic_cast<Event *>(family->createNewFamilyEvent());
    ASSERT_NE(marriage, nullptr);
    marriage->setPlace(u"Bergen"_s);
    context().processPendingChanges();
    EXPECT_EQ(places("Ber"), strs({"Bern", "Bergen"}));
    // Asking for the sub-entity narrows the answer: Bergen belongs to the family event and drops
    // out.
    EXPECT_EQ(AutoCompletition::autoCompletitionStringsForObjectName(u"PersonEvent"_s, u"place"_s, context(),
                                                                     u"Ber"_s),
              strs({"Bern"}));
    // An unknown entity, and below it an unknown key of a known entity, give an empty list rather
    // than a failure.
    EXPECT_TRUE(AutoCompletition::autoCompletitionStringsForObjectName(u"NoSuchEntity"_s, u"place"_s,
                                                                       context(), u"B"_s)
                    .isEmpty());
    EXPECT_TRUE(
        AutoCompletition::autoCompletitionStringsForObjectName(u"Event"_s, u"noSuchKey"_s, context(), u"B"_s)
            .isEmpty());
}

TEST_F(AutoCompletitionTest, TheCacheFollowsInsertsChangesAndDeletions)
{
    Person *first = person(u"Karl"_s, u"Meyer"_s);
    context().processPendingChanges();
    // This first query creates the cache. The later expectations therefore test how it is updated,
    // not how it is first filled.
    EXPECT_EQ(lastNames("me"), strs({"Meyer"}));

    // Two persons now share the name Meyer. The value has to stay until its last holder has gone,
    // which the rename and the deletion below check in turn.
    Person *second = person(u"Eva"_s, u"Meyer"_s);
    person(u"Otto"_s, u"Meister"_s);
    context().processPendingChanges();
    EXPECT_EQ(lastNames("me"), strs({"Meyer", "Meister"}));

    first->setLastName(u"Maier"_s);
    context().processPendingChanges();
    EXPECT_EQ(lastNames("me"), strs({"Meyer", "Meister"})) << "the second Meyer keeps the name";
    EXPECT_EQ(lastNames("ma"), strs({"Maier"}));

    // The second person was the last holder of Meyer, so deleting her removes the value and leaves
    // Meister.
    ASSERT_TRUE(context().deleteObject(second).ok());
    context().processPendingChanges();
    EXPECT_EQ(lastNames("me"), strs({"Meister"}));

    // Clearing the name to null must withdraw Maier just as a rename would.
    first->setLastName(QString());
    context().processPendingChanges();
    EXPECT_TRUE(lastNames("ma").isEmpty());
    // All the queries asked for the same entity and key, so they share a single cache, however
    // many edits came between them.
    EXPECT_EQ(AutoCompletition::cacheCountForContext(context()), 1);
}

TEST_F(AutoCompletitionTest, TheCacheAgreesWithAFetchAfterManyEdits)
{
    const QStringList names = strs({"Meyer", "Mayer", "Maier", "meyer", "Müller", "Mueller", "Schmidt",
                                    "Schmid", "Schmitt", "Ölberg", "Olberg", ""});
    // The fixed seed gives the same sequence of edits on every run, so a failure can be repeated.
    QRandomGenerator random(20);
    QList<Person *> persons;
    EXPECT_TRUE(lastNames("").isEmpty()); // the cache exists before the edits
    for (int step = 0; step < 300; ++step) {
        // Of the four values, 0 inserts, 1 deletes, and 2 and 3 both rename. While the list is
        // empty every action becomes an insert, because there is no person to pick.
        const int action = random.bounded(4);
        if (action == 0 || persons.isEmpty()) {
            persons.append(person(u"P"_s, names[random.bounded(int(names.size()))]));
        } else if (action == 1) {
            Person *target = persons.takeAt(random.bounded(int(persons.size())));
            ASSERT_TRUE(context().deleteObject(target).ok());
        } else {
            persons[random.bounded(int(persons.size()))]->setLastName(
                names[random.bounded(int(names.size()))]);
        }
        // Changes are passed on in batches of up to seven steps. A person can thus be inserted,
        // renamed and deleted within one batch, and the cache has to cope with the combined
        // result.
        if (step % 7 == 0)
            context().processPendingChanges();
    }
    // The last batch inside the loop ends at step 294, so the edits of steps 295 to 299 are still
    // pending here.
    context().processPendingChanges();
    // The beginnings mix upper and lower case, plain and accented letters, the empty text and one
    // without a match. The fetch serves as the reference for all of them.
    for (const char *beginning : {"", "m", "MA", "me", "mü", "mu", "sch", "schmi", "o", "ö", "x"}) {
        EXPECT_EQ(lastNames(beginning),
                  AutoCompletition::fetchedAutoCompletitionStrings(u"Person"_s, u"lastName"_s, context(),
                                                                   QString::fromUtf8(beginning)))
            << beginning;
    }
}

TEST_F(AutoCompletitionTest, ACacheGoesWithItsContext)
{
    std::unique_ptr<ObjectContext> other = openDocument(u"Other.arbsql"_s);
    ASSERT_NE(other, nullptr);
    AutoCompletition::autoCompletitionStringsForObjectName(u"Event"_s, u"place"_s, *other, u"B"_s);
    EXPECT_EQ(AutoCompletition::cacheCountForContext(*other), 1);
    // Destroying the context has to drop its cache too. If caches were kept by address alone, a
    // new context at that address would inherit old values.
    other.reset();
    // A new context, perhaps at the same address, starts without a cache.
    std::unique_ptr<ObjectContext> next = openDocument(u"Next.arbsql"_s);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(AutoCompletition::cacheCountForContext(*next), 0);
}

// Inherits the document, the enabled setting and eventAt, and adds a shown window with the combo
// box. The box starts without a source; each test names one through setName.
class AutoCompletitionComboBoxTest : public AutoCompletitionTest {
protected:
    void SetUp() override
    {
        AutoCompletitionTest::SetUp();
        for (const char *place : {"Bern", "Berlin", "berlin", "Basel"})
            eventAt(place);
        context().processPendingChanges();
        m_window.resize(320, 80);
        // The window owns the box as its child and deletes it, so the fixture keeps a plain
        // pointer and frees nothing.
        m_box = new AutoCompletitionComboBox(&m_window);
        m_box->setGeometry(10, 10, 300, 28);
        // The window must be on screen before the line edit takes the focus and receives keys.
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(&m_window));
        m_box->lineEdit()->setFocus();
    }
    QStringList listed() const
    {
        QStringList items;
        for (int i = 0; i < m_box->count(); ++i)
            items.append(m_box->itemText(i));
        return items;
    }
    QWidget m_window;
    AutoCompletitionComboBox *m_box = nullptr;
};

TEST_F(AutoCompletitionComboBoxTest, TypingOffersTheValuesAndCompletesInline)
{
    QTest::keyClicks(m_box->lineEdit(), u"b"_s);
    EXPECT_TRUE(listed().isEmpty()) << "no source named yet";

    m_box->lineEdit()->clear();
    m_box->setName(u"Event"_s, u"place"_s, &context());
    QTest::keyClicks(m_box->lineEdit(), u"ber"_s);
    EXPECT_EQ(listed(), strs({"Bern", "Berlin", "berlin"}));
    EXPECT_EQ(m_box->currentAutoCompletitions(), listed());
    // The first suggestion, Bern, lends only its remaining letter n. The typed ber keeps its lower
    // case, so the field reads bern and not Bern.
    EXPECT_EQ(m_box->lineEdit()->text(), u"bern"_s);
    EXPECT_EQ(m_box->lineEdit()->selectedText(), u"n"_s);
    EXPECT_EQ(m_box->typedText(), u"ber"_s);

    // Backspace takes the completion away and completes nothing new.
    QTest::keyClick(m_box->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(m_box->lineEdit()->text(), u"ber"_s);
    EXPECT_FALSE(m_box->lineEdit()->hasSelectedText());
    EXPECT_EQ(listed(), strs({"Bern", "Berlin", "berlin"}));

    // Typing exactly a stored value leaves it out; the longer ones stay.
    QTest::keyClicks(m_box->lineEdit(), u"n"_s);
    EXPECT_EQ(m_box->typedText(), u"bern"_s);
    EXPECT_EQ(listed(), strs({"Bern"})) << "only the typed text itself is left out, and Bern differs in case";
    m_box->lineEdit()->clear();
    // Typed with a capital, the text equals the stored Bern and is left out. Berlin and berlin do
    // not match either, as their fourth letter is l.
    QTest::keyClicks(m_box->lineEdit(), u"Bern"_s);
    EXPECT_FALSE(listed().contains(u"Bern"_s));
    EXPECT_TRUE(listed().isEmpty()) << "nothing longer begins with Bern";

    // Emptying the field still queries; the empty text itself is never offered.
    m_box->lineEdit()->selectAll();
    QTest::keyClick(m_box->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(listed(), strs({"Bern", "Basel", "Berlin", "berlin"}));
}

TEST_F(AutoCompletitionComboBoxTest, WithTheSettingOffTheListStillFillsButNothingCompletesInline)
{
    m_box->setName(u"Event"_s, u"place"_s, &context());
    // The setting is switched after the box was built and given its source, so the box has to
    // follow the current value rather than one read at construction.
    UserDefaults::standard().setValue(AutoCompletitionComboBox::enabledKey(), false);
    EXPECT_FALSE(m_box->completes());
    QTest::keyClicks(m_box->lineEdit(), u"ber"_s);
    EXPECT_EQ(listed(), strs({"Bern", "Berlin", "berlin"}));
    EXPECT_EQ(m_box->lineEdit()->text(), u"ber"_s);
    EXPECT_FALSE(m_box->lineEdit()->hasSelectedText());

    UserDefaults::standard().setValue(AutoCompletitionComboBox::enabledKey(), true);
    EXPECT_TRUE(m_box->completes());
    // Adding l to ber gives berl. The first match is Berlin, whose last two letters are appended
    // and selected.
    QTest::keyClicks(m_box->lineEdit(), u"l"_s);
    EXPECT_EQ(m_box->lineEdit()->text(), u"berlin"_s);
    EXPECT_EQ(m_box->lineEdit()->selectedText(), u"in"_s);
}

TEST_F(AutoCompletitionComboBoxTest, ChoosingASuggestionPutsItIntoTheField)
{
    m_box->setName(u"Event"_s, u"place"_s, &context());
    QTest::keyClicks(m_box->lineEdit(), u"ba"_s);
    ASSERT_EQ(listed(), strs({"Basel"}));
    m_box->showPopup();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return m_box->view()->isVisible(); }));
    const QModelIndex first = m_box->view()->model()->index(0, 0);
    // Item views take mouse input on their viewport, so the click goes there, at the centre of the
    // first row. The choice replaces the typed ba with the stored spelling Basel.
    QTest::mouseClick(m_box->view()->viewport(), Qt::LeftButton, {},
                      m_box->view()->visualRect(first).center());
    EXPECT_EQ(m_box->lineEdit()->text(), u"Basel"_s);
}

} // namespace
