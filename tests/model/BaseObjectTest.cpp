// The entity root, notes and the container chain: dates, emptiness, label images, notes, sources
// and the derived keys that predicates use.

#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/SavedView.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"
#include "tests/model/ModelFixture.h"

#include <QColor>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A label that draws its icon as a plain colour square, standing in for the label class's icon.
class IconLabel final : public ManagedObject {
public:
    // Static, so that a test can build the expected picture without a label object. The single
    // colour lets one pixel show whether anything was painted over it.
    static QImage icon()
    {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(10, 200, 30));
        return image;
    }
    // Answers "icon" itself and passes other keys to ManagedObject, so the label otherwise behaves
    // like a plain stored object.
    QVariant valueForKey(const QString &key) const override
    {
        if (key == u"icon")
            return QVariant::fromValue(icon());
        return ManagedObject::valueForKey(key);
    }
};

} // namespace

// Fixture for tests that replace two static settings, the class registered for "Label" and the
// date text parser. Both outlive a single test, so the fixture remembers what it must and puts
// them back afterwards.
class BaseObjectTest : public ModelFixture {
protected:
    // Restores the Label class whether or not the test replaced it, since registering it again
    // gives the same state. The parser is put back only if one was saved. The base fixture is torn
    // down last.
    void TearDown() override
    {
        ManagedObject::registerClass<Label>(u"Label"_s);
        if (m_previousParser)
            BaseObject::setDateTextParser(*m_previousParser);
        ModelFixture::TearDown();
    }

    // Installs a parser for the current test. Only the first call saves the previous one: a second
    // call gets back the test's own parser, and restoring that would leave a lambda behind whose
    // captured locals are gone.
    void installDateParser(BaseObject::DateTextParser parser)
    {
        BaseObject::DateTextParser previous = BaseObject::setDateTextParser(std::move(parser));
        if (!m_previousParser)
            m_previousParser = std::move(previous);
    }

    // Inserts a label whose icon is known. The class has to be registered before the insertion,
    // because it decides which C++ object is made for the "Label" entity.
    ManagedObject *iconLabel()
    {
        ManagedObject::registerClass<IconLabel>(u"Label"_s);
        return insert(u"Label"_s);
    }

private:
    // Has no value until a test installs a parser, which tells "nothing replaced" apart from
    // whatever parser was set before.
    std::optional<BaseObject::DateTextParser> m_previousParser;
};

TEST_F(BaseObjectTest, InsertionSetsOnlyTheCreationDateOfEntitiesBelowTheRoot)
{
    const QDateTime before = QDateTime::currentDateTime();
    Person *person = newPerson();
    // The second of slack allows for a stored date slightly earlier than the clock reading taken
    // above.
    EXPECT_GE(person->creationDate(), before.addSecs(-1));
    EXPECT_FALSE(person->changeDate().isValid());
    EXPECT_TRUE(person->isEmpty());
    EXPECT_EQ(person->labelImage(), Images::imageNamed(u"WarningMark.png"_s));
    // The comparison above would also hold if both images were null, so the picture must be shown
    // to exist.
    EXPECT_FALSE(person->labelImage().isNull());

    // Names and child relations are plain objects without dates or hooks.
    AdditionalName *name = person->addAdditionName();
    ChildRelation *relation = dynamic_cast<ChildRelation *>(insert(u"ChildRelation"_s));
    ASSERT_TRUE(name && relation);
    // Going through ManagedObject makes the cast a question about the object's real class,
    // answered at run time. The entity checks below confirm the same for the stored model.
    EXPECT_EQ(dynamic_cast<BaseObject *>(static_cast<ManagedObject *>(name)), nullptr);
    EXPECT_EQ(dynamic_cast<BaseObject *>(static_cast<ManagedObject *>(relation)), nullptr);
    EXPECT_EQ(name->entity()->property(u"creationDate"_s), nullptr);
    EXPECT_EQ(relation->entity()->property(u"creationDate"_s), nullptr);
}

TEST_F(BaseObjectTest, ObjectsInsertedWhileDatesAreHeldBackStartWithoutACreationDate)
{
    Person *before = newPerson();
    Person *held = nullptr;
    Person *nested = nullptr;
    {
        // The effect lasts as long as this object lives, so it needs a name: an unnamed temporary
        // would end at its semicolon. Scopes nest, and the end of the inner one must not release
        // the outer one.
        const BaseObject::InsertedWithoutDates outer;
        held = newPerson();
        {
            const BaseObject::InsertedWithoutDates inner;
            nested = newPerson();
        }
        EXPECT_FALSE(newPerson()->creationDate().isValid()) << "the outer one still holds them back";
    }
    // The helper wraps the call and hands back its result. The person inserted next has a date
    // again, so the effect ended with the call.
    Person *after = withoutDates([&] { return newPerson(); });
    Person *last = newPerson();
    ASSERT_TRUE(before && held && nested && after && last);
    EXPECT_TRUE(before->creationDate().isValid());
    EXPECT_FALSE(held->creationDate().isValid());
    EXPECT_FALSE(nested->creationDate().isValid());
    EXPECT_FALSE(after->creationDate().isValid());
    EXPECT_TRUE(last->creationDate().isValid());
    // Only the date is held back; the object is still an ordinary insertion.
    EXPECT_TRUE(held->isInserted());
}

TEST_F(BaseObjectTest, StampingDatesLeavesNoUndoAndTellsNoObserver)
{
    Person *person = newPerson();
    // The insertion has to be finished and its undo steps dropped first, or canUndo() at the end
    // would report those instead of the stamping.
    endTurn();
    context().undoManager()->removeAllActions();
    int told = 0;
    // Both dates are watched, so the counter staying at 0 covers setting the change date as well
    // as clearing the two.
    context().addObserver(person, u"changeDate"_s, [&](ManagedObject *, const QString &) { ++told; });
    context().addObserver(person, u"creationDate"_s, [&](ManagedObject *, const QString &) { ++told; });

    person->setChangeDateToNow();
    EXPECT_TRUE(person->changeDate().isValid());
    person->setChangeAndCreationDateToNull();
    EXPECT_FALSE(person->changeDate().isValid());
    EXPECT_FALSE(person->creationDate().isValid());
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(context().undoManager()->canUndo());
}

TEST_F(BaseObjectTest, ALabelAloneMakesAnObjectNonEmptyAndShowsTheLabelIcon)
{
    Person *person = newPerson();
    ManagedObject *label = iconLabel();
    person->setLabel(label);
    EXPECT_FALSE(person->isEmpty());
    EXPECT_EQ(person->labelImage(), IconLabel::icon());

    // The bookmark badge goes into the label image's lower right corner.
    person->setIsBookmarked(true);
    // The samples are chosen around the badge in the 16 by 16 image: (2, 2) and (10, 3) lie
    // outside it and keep the label's colour, while (10, 9) lies inside.
    const QImage badged = person->labelImage();
    ASSERT_EQ(badged.size(), QSize(16, 16));
    EXPECT_EQ(badged.pixelColor(2, 2), QColor(10, 200, 30)) << "the label icon stays outside the badge";
    const QColor badge = badged.pixelColor(10, 9);
    // The label's colour is far more green (200) than red (10), so red above green can only come
    // from the badge. This avoids tying the test to an exact badge colour.
    EXPECT_GT(badge.red(), badge.green()) << "the red badge covers the lower right corner";
    EXPECT_EQ(badged.pixelColor(10, 3), QColor(10, 200, 30)) << "above the badge";

    // A bookmarked person without a label shows the badge alone.
    Person *bookmarked = newPerson();
    bookmarked->setIsBookmarked(true);
    EXPECT_FALSE(bookmarked->isEmpty());
    EXPECT_EQ(bookmarked->labelImage(), Images::imageNamed(u"BookmarkedIcon.png"_s));

    // A note (no badge of its own) with a label.
    Note *note = person->createNote();
    note->setLabel(label);
    EXPECT_EQ(note->labelImage(), IconLabel::icon());
}

TEST_F(BaseObjectTest, LabelImageObserversHearOfLabelAndBookmark)
{
    Note *note = newPerson()->createNote();
    QStringList heard;
    // "labelImage" is derived, not stored. A change to the bookmark or to the label must be
    // reported under the derived key, once for each.
    context().addObserver(note, u"labelImage"_s,
                          [&](ManagedObject *, const QString &key) { heard.append(key); });
    note->setIsBookmarked(true);
    note->setLabel(insert(u"Label"_s));
    EXPECT_EQ(heard, (QStringList{u"labelImage"_s, u"labelImage"_s}));
}

TEST_F(BaseObjectTest, NotesOfAContainer)
{
    Person *person = newPerson();
    person->setFirstName(u"Ada"_s);
    EXPECT_FALSE(person->hasNote());
    EXPECT_TRUE(person->hasNoteIcon().isNull());

    Note *note = person->createNote();
    ASSERT_NE(note, nullptr);
    // createNote() also links the note to its owner, which the description, the icon and the
    // editor pane below depend on.
    EXPECT_EQ(note->object(), person);
    EXPECT_EQ(note->text(), u"New Note"_s) << "a new note holds the new-note text";
    EXPECT_TRUE(note->creationDate().isValid());
    EXPECT_TRUE(person->hasNote());
    EXPECT_EQ(person->hasNoteIcon(), Images::imageNamed(u"HasNoteIcon.png"_s));
    EXPECT_EQ(person->notes(), QList<Note *>{note});

    EXPECT_EQ(note->objectDescription(), u"Note of Person Ada"_s);
    EXPECT_EQ(note->objectIcon(), Images::imageNamed(u"Note.png"_s));
    EXPECT_FALSE(note->objectIcon().isNull());
    const auto pane = note->objectEditFunctionPaneDescription();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->functionPaneName(), u"EditPersonPane"_s) << "a note opens its owner's editor";
    // The pane carries the owner as a variant. Converting it back must give the same object, not
    // merely an equal one.
    EXPECT_EQ(KeyValueCoding::fromVariant(pane->localFunctionPaneAttributes().value(u"personObject"_s)),
              person);

    note->setText(u"Emigrated in 1850"_s);
    EXPECT_EQ(note->stringForSearching(), u"Emigrated in 1850"_s);
}

TEST_F(BaseObjectTest, NoteEmptiness)
{
    Person *owner = newPerson();
    Note *note = owner->createNote();
    EXPECT_FALSE(owner->isEmpty()) << "a note makes its owner non-empty, whatever its text";
    EXPECT_TRUE(note->isEmpty()) << "the default text counts as empty";
    note->setText(QString());
    EXPECT_TRUE(note->isEmpty());
    // A single space already counts as text; nothing is trimmed before the check.
    note->setText(u" "_s);
    EXPECT_FALSE(note->isEmpty());
    // The text is cleared again so that the label is the only thing left that can make the note
    // non-empty.
    note->setText(QString());
    note->setLabel(insert(u"Label"_s));
    EXPECT_FALSE(note->isEmpty()) << "a labelled note with the default text is not empty";

    // Inserted directly instead of through createNote(), so the note has no owner. Its description
    // then ends after "of " and there is no editor to open.
    Note *orphan = dynamic_cast<Note *>(insert(u"Note"_s));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->objectDescription(), u"Note of "_s)
        << "an owner-less note describes itself without one";
    EXPECT_EQ(orphan->objectEditFunctionPaneDescription(), nullptr);
}

TEST_F(BaseObjectTest, TextWithoutLineBreaks)
{
    struct Row {
        const char *text;
        const char *expected;
    };
    // Each carriage return and each line feed becomes its own semicolon, so a Windows line break
    // yields two: "one\r\ntwo" turns into "one;;two".
    const Row rows[] = {
        {"one\r\ntwo", "one;;two"}, {"one\rtwo", "one;two"},
        {"one\ntwo", "one;two"},    {"\n\r", ";;"},
        {"no breaks", "no breaks"}, {"", ""},
    };
    Note *note = newPerson()->createNote();
    for (const Row &row : rows) {
        note->setText(QString::fromUtf8(row.text));
        EXPECT_EQ(note->textWithoutLineBreaks(), QString::fromUtf8(row.expected)) << row.text;
    }
}

TEST_F(BaseObjectTest, AllSourcesListsEachCitationAndTheSetEachSourceOnce)
{
    Person *person = newPerson();
    ManagedObject *source = insert(u"Source"_s);
    ManagedObject *other = insert(u"Source"_s);
    // Adds one citation to a container. With a null source the citation still exists but points
    // nowhere, which is the case that listing must skip.
    const auto cite = [&](SourceContainer *container, ManagedObject *cited) {
        ManagedObject *citation = insert(u"SourceRelation"_s);
        EXPECT_TRUE(
            citation->setValueForKey(u"sourceContainer"_s, KeyValueCoding::toVariant(container)).ok());
        if (cited) {
            EXPECT_TRUE(citation->setValueForKey(u"source"_s, KeyValueCoding::toVariant(cited)).ok());
        }
    };
    cite(person, source);
    cite(person, nullptr);
    cite(person, source);
    // The list has an entry for each citation with a source, so the source cited twice appears
    // twice. The set below reduces the two to one.
    EXPECT_EQ(person->allSources(), (QList<ManagedObject *>{source, source}))
        << "the citation without a source is skipped";
    // The qualified call picks the base version, which looks at the person's own citations. The
    // person's version, which goes on to events and facts, is checked at the end.
    EXPECT_EQ(person->SourceContainer::allSourcesForObjectAndSubObjects(), QSet<ManagedObject *>{source});
    EXPECT_TRUE(person->isEmpty()) << "citations do not count for emptiness";

    // The person adds the sources of its events and facts.
    cite(dynamic_cast<SourceContainer *>(person->createNewPersonEvent()), other);
    cite(dynamic_cast<SourceContainer *>(person->createNewPersonFact()), source);
    // Four citations now have a source: three name the first and one, on the event, names the
    // other. The set therefore holds two.
    EXPECT_EQ(person->allSourcesForObjectAndSubObjects(), (QSet<ManagedObject *>{source, other}));
}

TEST_F(BaseObjectTest, DateForSearchingParsesTheDateTextWithTheDateParser)
{
    Person *person = newPerson();
    QStringList parsed;
    installDateParser([&](const QString &text) {
        parsed.append(text);
        return text == u"1950" ? QDateTime(QDate(1950, 1, 1), QTime(12, 0)) : QDateTime();
    });
    EXPECT_FALSE(person->dateForSearching().isValid());
    EXPECT_TRUE(parsed.isEmpty()) << "no text, nothing to parse";
    // Through the key, a missing date is an invalid QVariant, not a variant holding an invalid
    // date.
    EXPECT_FALSE(person->valueForKey(u"dateForSearching"_s).isValid());

    ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_birthDate"_s, u"1950"_s).ok());
    EXPECT_EQ(person->dateForSearching(), QDateTime(QDate(1950, 1, 1), QTime(12, 0)));
    ASSERT_TRUE(person->setPrimitiveValueForKey(u"cached_birthDate"_s, u"sometime"_s).ok());
    EXPECT_FALSE(person->dateForSearching().isValid());
    // Two texts were parsed, once each and in order. The unreadable one was passed to the parser
    // too and gave an invalid date.
    EXPECT_EQ(parsed, (QStringList{u"1950"_s, u"sometime"_s}));
}

TEST_F(BaseObjectTest, BaseHooksOfAClassWithoutItsOwn)
{
    // A citation has no description, icon or editor of its own.
    auto *citation = dynamic_cast<BaseObject *>(insert(u"SourceRelation"_s));
    ASSERT_NE(citation, nullptr);
    EXPECT_EQ(citation->objectDescription(), u"No Object Description!"_s);
    // Without a search text of its own, the class falls back to the same words as its description.
    EXPECT_EQ(citation->stringForSearching(), u"No Object Description!"_s);
    EXPECT_TRUE(citation->objectIcon().isNull());
    EXPECT_EQ(citation->objectEditFunctionPaneDescription(), nullptr);
    EXPECT_FALSE(citation->dateStringForSearching().has_value());
    EXPECT_EQ(citation->className(), u"SourceRelation"_s);
    EXPECT_EQ(citation->valueForKey(u"objectIDString"_s).toString(), citation->objectIDString());
}

TEST_F(BaseObjectTest, DerivedKeysServePredicates)
{
    Person *anna = newPerson();
    anna->setFirstName(u"Anna"_s);
    anna->setLastName(u"Müller"_s);
    Person *ben = newPerson();
    ben->setFirstName(u"Ben"_s);
    AdditionalName *maiden = ben->addAdditionName();
    maiden->setLastName(u"Mueller-Ost"_s);
    Person *empty = newPerson();
    newFamily();

    // Parses the format, runs the fetch and returns the matches. It uses EXPECT because the fatal
    // ASSERT macros need a function that returns void. A failed fetch yields an empty list, so the
    // caller's comparison reports it.
    const auto fetch = [&](const char *entity, const char *format, const QVariantList &arguments) {
        const Result<Predicate> predicate = Predicate::parse(QString::fromUtf8(format), arguments);
        EXPECT_TRUE(predicate.ok()) << predicate.error().toStdString();
        const Result<QList<ManagedObject *>> found =
            context().executeFetchRequest(FetchRequest(QString::fromUtf8(entity), *predicate));
        EXPECT_TRUE(found.ok()) << found.error().toStdString();
        return found.ok() ? *found : QList<ManagedObject *>();
    };
    // The [cd] option ignores case and diacritics, so "muller" finds "Müller". It does not treat
    // "ue" as "ü", which is why Ben's "Mueller-Ost" is no match.
    EXPECT_EQ(fetch("Person", "stringForSearching CONTAINS[cd] %@", {u"muller"_s}),
              QList<ManagedObject *>{anna});
    EXPECT_EQ(fetch("Person", "stringForSearching CONTAINS[cd] %@", {u"mueller"_s}),
              QList<ManagedObject *>{ben})
        << "additional names are searched too";
    // The key is computed from the object, and the first two persons have names, so only the third
    // matches.
    EXPECT_EQ(fetch("Person", "isEmpty == 1", {}), QList<ManagedObject *>{empty});
    EXPECT_EQ(fetch("Person", "fullName BEGINSWITH %@", {u"Anna"_s}), QList<ManagedObject *>{anna});
    // Fetching the parent entity also returns objects of the entities below it, here one person
    // and one family.
    EXPECT_EQ(fetch("NoteContainer", "isEmpty == 1", {}).size(), 2)
        << "the empty person and the empty family";
}

TEST_F(BaseObjectTest, SavedViewDatesItself)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto *chart = dynamic_cast<SavedView *>(insert(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    // The date is set on insertion although the class is not a BaseObject, so it does not come
    // from the stamping of creation dates.
    EXPECT_GE(chart->date(), before);
    EXPECT_EQ(dynamic_cast<BaseObject *>(static_cast<ManagedObject *>(chart)), nullptr) << "never stamped";
}
