// The kinship engine and report: shortest paths over a tree with half, step and adoptive
// relatives and a remarriage into the mother's family, the names of the relationships in both
// languages, the report's topics, columns, filter and orders, and an independent walk by a script
// over the GEDCOM export of the same tree.

#include "publishing/reports/KinshipReportGenerator.h"

#include "model/DateParser.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/KeyValueCoding.h"
#include "tests/publishing/reports/KinshipFamilyTree.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/ProgramRun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Checks the kinship search on one family tree around Ego, from raw relationship paths up to
// finished HTML tables. SetUp builds the tree in the fixture's document; pathsFromEgo() then runs
// the search alone, while report() runs the whole generator and rows() reduces its HTML to pairs
// of name and relationship. The cache and snapshot tests compare their tables with those of a
// fresh generator. As a second opinion, gedcomOf() writes the tree out, independentWalk() has a
// Python script measure the distances, and stepsOf() brings the generator's paths into the same
// form.
class KinshipReportGeneratorTest : public DocumentFixture {
protected:
    // The base set-up runs first because the two lambdas create persons and families through the
    // fixture. The date formats are set before the tree, whose constructor assigns birth and
    // marriage dates.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        DateParser::setStandardDateFormats();
        tree = std::make_unique<KinshipFamilyTree>(
            [this](const QString &name, bool female) { return person(name, {}, female); },
            [this](Person *man, Person *woman, const QList<Person *> &children) {
                return family(man, woman, children);
            });
    }
    void TearDown() override
    {
        // Clears the date format setting from the shared defaults, so that a value stored there
        // does not carry over into the next test.
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        DocumentFixture::TearDown();
    }

    // Given name -> relationship path of every relative of Ego within the steps.
    QHash<QString, QString> pathsFromEgo(int steps, KinshipReportGenerator *use = nullptr)
    {
        // The local generator serves callers that need only the paths. A test that wants to query
        // the entries afterwards passes its own, which outlives this call.
        KinshipReportGenerator local(&context());
        KinshipReportGenerator &generator = use ? *use : local;
        // The step limit travels in the description, so it has to be set before the entries are
        // built.
        generator.setDescriptionDictionary({{u"maximumLevel"_s, steps}});
        generator.buildEntriesWithStartPerson((*tree)[u"Ego"_s]);
        QHash<QString, QString> paths;
        // The given name serves as the key, which works only while names in the tree are distinct:
        // a second person of the same name would overwrite the first.
        for (const KinshipReportEntry &entry : generator.entries())
            paths.insert(entry.person()->firstName(), entry.path().pathAsString());
        return paths;
    }

    // Takes the description by value and adds Ego as the start person, so callers state only the
    // options under test. Header and footer are off, which leaves just the body to search.
    QString report(QVariantMap description)
    {
        description.insert(u"personObject"_s, KeyValueCoding::toVariant((*tree)[u"Ego"_s]));
        KinshipReportGenerator generator(&context());
        generator.setShouldIncludeHTMLHeaderAndFooter(false);
        return generator.generatePageWithDescription(description);
    }

    // Holds plain pointers to persons created through the fixture and frees none of them, so it
    // must not be used once the base TearDown has run.
    std::unique_ptr<KinshipFamilyTree> tree;
};

// The relationship cells, "<given name>=<relationship>", in the order of the rows.
QStringList rows(const QString &html)
{
    QStringList found;
    // Matches the first two cells of a relative's row: the image with the name, with or without a
    // link around them, then the relationship. Headlines use th cells and so do not match. The
    // pattern stops after the second cell, so optional date and place columns do not disturb it.
    const QRegularExpression row(u"<tr><td contentEditable>(?:<a [^>]*>)?<img [^>]*> ([^<]*)(?:</a>)?</td>"
                                 u"<td contentEditable style=\"[^\"]*\">([^<]*)</td>"_s);
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Group 1 is the name and group 2 the relationship, giving for example
        // "HalfBrother=Half-brother". Names appear as escaped in the HTML.
        found.append(match.captured(1) + u'=' + match.captured(2));
    }
    return found;
}

// In a path each component is one step: + to a parent, - to a child, < to a sibling and > to a
// partner, with M or F for the sex of the person reached. A qualifier such as HALF follows a
// semicolon. "+F/<M/-F" therefore reads mother, her brother, his daughter.
TEST_F(KinshipReportGeneratorTest, EveryRelativeGetsAShortestPathWithItsQualifiers)
{
    // Twelve steps leave room for the farthest person listed: Cousin4_4 takes four steps up, one
    // across and four down, nine in all.
    const QHash<QString, QString> paths = pathsFromEgo(12);
    const std::pair<const char16_t *, const char16_t *> expected[] = {
        {u"Father", u"+M"},
        {u"Mother", u"+F"},
        {u"Sister", u"<F"},
        {u"HalfBrother", u"<M;HALF"},
        {u"StepBrother", u"<M;STEP"},
        {u"Wife", u">F"},
        {u"Son", u"-M"},
        {u"AdoptedDaughter", u"-F;ADOPTED"},
        {u"Grandson", u"-M/-M"},
        // The mother's sister married the father: of the two equally short paths the blood one.
        {u"Aunt", u"+F/<F"},
        {u"StepFather", u"+F/>M"},
        {u"MaternalGrandfather", u"+F/+M"},
        {u"MaternalGreatGrandfather", u"+F/+M/+M"},
        {u"MaternalCousin", u"+F/<M/-F"},
        {u"Ancestor1", u"+M/+M"},
        {u"Ancestor4", u"+M/+M/+M/+M/+M"},
        {u"Branch1", u"+M/<M"},
        {u"Cousin1_1", u"+M/<M/-M"},
        {u"Cousin2_2", u"+M/+M/<M/-M/-F"},
        {u"Cousin4_4", u"+M/+M/+M/+M/<M/-M/-F/-M/-F"},
    };
    // Looks up by name and not by position, so the order of the entries does not matter. A person
    // who was not found yields an empty string, which fails against the expected path.
    for (const auto &[name, path] : expected)
        EXPECT_EQ(paths.value(QString::fromUtf16(name)), QString::fromUtf16(path))
            << QString::fromUtf16(name).toStdString();
    EXPECT_FALSE(paths.contains(u"Ego"_s)); // never among the entries, though +M/-M leads back
}

// Walked depth first, the father's remarriage reaches the mother's family first through the aunt,
// so at three steps the maternal great-grandfather and the maternal cousin were lost.
TEST_F(KinshipReportGeneratorTest, RemarriageToTheMothersSisterLosesNoOneAtThreeSteps)
{
    // Three is exactly the distance of the great-grandfather, the maternal cousin and Cousin1_1.
    // Had one of the persons on the way been recorded first by a longer path, the limit would cut
    // these off.
    const QHash<QString, QString> paths = pathsFromEgo(3);
    EXPECT_EQ(paths.value(u"MaternalGreatGrandfather"_s), u"+F/+M/+M"_s);
    EXPECT_EQ(paths.value(u"MaternalCousin"_s), u"+F/<M/-F"_s);
    EXPECT_EQ(paths.value(u"Cousin1_1"_s), u"+M/<M/-M"_s);
    // A path has one slash fewer than steps, so "+F/<M/-F" with two slashes counts as three. This
    // confirms that the limit holds for each path returned.
    for (const QString &path : paths)
        EXPECT_LE(path.count(u'/') + 1, 3) << path.toStdString();
}

// Half and step siblings count as one step, the same as a full sister, although the links run
// through a parent. The aunt, two steps away, must be absent.
TEST_F(KinshipReportGeneratorTest, OneStepFindsTheDirectRelativesAndNoStepsFindNone)
{
    const QHash<QString, QString> direct = pathsFromEgo(1);
    QStringList names = direct.keys();
    // QHash returns its keys in no fixed order, so they are sorted before the comparison with the
    // alphabetical list.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"AdoptedDaughter"_s, u"Father"_s, u"HalfBrother"_s, u"Mother"_s,
                                  u"Sister"_s, u"Son"_s, u"StepBrother"_s, u"Wife"_s}));
    // Zero and negative limits both give an empty result; a negative one is not taken to mean
    // unlimited.
    EXPECT_TRUE(pathsFromEgo(0).isEmpty());
    EXPECT_TRUE(pathsFromEgo(-2).isEmpty());
}

TEST_F(KinshipReportGeneratorTest, AnEntryIsFoundByItsPerson)
{
    KinshipReportGenerator generator(&context());
    pathsFromEgo(4, &generator);
    // The entry pointer comes from the generator declared in this test, which stays alive and is
    // not rebuilt while the pointer is used. Grandson lies two steps away, well within the four
    // searched.
    const KinshipReportEntry *entry = generator.entryForPerson((*tree)[u"Grandson"_s]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->person(), (*tree)[u"Grandson"_s]);
    // The start person has no entry, so the lookup gives null, yet it does belong to the used
    // persons. Code that needs Ego as well must ask usedPersons() and not go through the entries.
    EXPECT_EQ(generator.entryForPerson((*tree)[u"Ego"_s]), nullptr);
    EXPECT_TRUE(generator.usedPersons().contains((*tree)[u"Ego"_s]));
}

// The generalised form replaces M and F by P in each component but the last, whose sex decides the
// name of the relationship. The replacement covers the qualifier too, so "<F;HALF" becomes
// "<P;HALP" when it is not last. A path counts as blood unless it contains a partner step or a
// STEP or ADOPTED qualifier; HALF keeps it, and the empty path counts as blood.
TEST(KinshipReportPathTest, StringFormsAndBloodRelation)
{
    struct Case {
        QStringList components;
        QString generalised;
        bool blood;
    };
    const Case cases[] = {
        {{u"+M"_s, u"<F;HALF"_s, u"-M"_s}, u"+P/<P;HALP/-M"_s, true},
        {{u"+M"_s, u">F"_s}, u"+P/>F"_s, false},
        {{u"+F;STEP"_s}, u"+F;STEP"_s, false},
        {{u"<M;HALF"_s}, u"<M;HALF"_s, true},
        {{u"+M"_s, u"+F"_s}, u"+P/+F"_s, true},
        {{u">M"_s, u"+F"_s}, u">P/+F"_s, false},
        {{u"-F;ADOPTED"_s, u"-M"_s}, u"-P;ADOPTED/-M"_s, false},
        {{}, QString(), true},
    };
    for (const Case &c : cases) {
        KinshipReportPath path;
        // pathByAddingComponent() returns the longer path, so the result has to be assigned back.
        // addComponent(), used further down, changes the path in place.
        for (const QString &component : c.components)
            path = path.pathByAddingComponent(component);
        EXPECT_EQ(path.pathAsString(), c.components.join(u'/'));
        EXPECT_EQ(path.pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne(), c.generalised);
        // The entry is made without a person, as the blood relation follows from the path alone.
        EXPECT_EQ(KinshipReportEntry(nullptr, path, nullptr).isBloodRelated(), c.blood)
            << c.generalised.toStdString();
    }
    KinshipReportPath changed({u"+M"_s, u"+M"_s});
    // Asking for the generalised form here fills its cache before the path changes. With a stale
    // cache the last check would still see "+P/+M", whereas the second +M must turn into +P once
    // it is no longer last.
    EXPECT_EQ(changed.pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne(), u"+P/+M"_s);
    changed.addComponent(u"<F"_s); // drops both cached forms
    EXPECT_EQ(changed.pathAsString(), u"+M/+M/<F"_s);
    EXPECT_EQ(changed.pathAsStringReplacingAllMaleFemaleIdentifiersExceptLastOne(), u"+P/+P/<F"_s);
}

// The name is found in two stages: the path gives a language-neutral key, and the key gives the
// text in the language asked for. Passing the language explicitly keeps the result independent of
// the user's own setting.
TEST(KinshipReportEntryTest, PathsAreNamedInBothLanguages)
{
    struct Case {
        QString path;
        QString english;
        QString german;
    };
    const Case cases[] = {
        {u"+M"_s, u"Father"_s, u"Vater"_s},
        {u"<F;HALF"_s, u"Half-sister"_s, u"Halbschwester"_s},
        {u"<M;STEP"_s, u"Stepbrother"_s, u"Stiefbruder"_s},
        {u"-F;ADOPTED"_s, u"Adopted daughter"_s, u"Adoptivtochter"_s},
        {u"+M/>F"_s, u"Stepmother"_s, u"Stiefmutter"_s},
        {u"+F/<F"_s, u"Aunt"_s, u"Tante"_s},
        {u"+F/+M/+M"_s, u"Great-grandfather"_s, u"Urgroßvater"_s},
        {u"+M/<M/-F"_s, u"First cousin"_s, u"Cousine 1. Grades"_s},
        {u"+M/+M/<M/-M"_s, u"First cousin once removed"_s, u"Cousin 1. Grades, 1 Generation entfernt"_s},
        {u"+M/+M/<M/-M/-F"_s, u"Second cousin"_s, u"Cousine 2. Grades"_s},
        {u">F/+M"_s, u"Father-in-law"_s, u"Schwiegervater"_s},
        {u"<F/>M"_s, u"Brother-in-law"_s, u"Schwager"_s},
        {u"-M/>F"_s, u"Daughter-in-law"_s, u"Schwiegertochter"_s},
        {u"<M/-M/-F"_s, u"Great-niece"_s, u"Großnichte"_s},
        // outside the named shapes: the generic name, never none
        {u"<M;STEP/+F"_s, u"Distant relative"_s, u"Entfernte Verwandtschaft"_s},
    };
    for (const Case &c : cases) {
        // Splitting at the slash turns the written path back into its components, so "+M/+M/<M/-M"
        // becomes four. No person is needed to get the key.
        const KinshipReportEntry entry(nullptr, KinshipReportPath(c.path.split(u'/')), nullptr);
        EXPECT_EQ(KinshipReportEntry::kinshipText(entry.kinshipKey(), u"en"_s), c.english)
            << c.path.toStdString();
        EXPECT_EQ(KinshipReportEntry::kinshipText(entry.kinshipKey(), u"de"_s), c.german)
            << c.path.toStdString();
    }
}

// Every key the table names, the generic one and every topic has a text in both languages; since a
// path gets either a table key or the generic one, no path of any length reads "NOT LOCALIZED".
TEST(KinshipReportEntryTest, NoRelationshipLacksATextInEitherLanguage)
{
    const QHash<QString, QString> &table = KinshipReportEntry::mappingTable();
    // The loops below would pass without checking anything if the table were empty, so its size is
    // required first.
    ASSERT_GT(table.size(), 1000);
    // The table maps paths to relationship keys. Only the values are collected, and the set merges
    // the many paths that share one relationship.
    QSet<QString> keys(table.cbegin(), table.cend());
    keys.insert(KinshipReportEntry::genericKinshipKey());
    for (const QString &topic : KinshipReportGenerator::topics())
        keys.insert(topic);
    int up6 = 0;
    // Fewer than six slashes means at most six steps. The count makes sure the table covers the
    // short paths well and does not reach its size through long ones alone.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        up6 += it.key().count(u'/') < 6 ? 1 : 0;
    EXPECT_GT(up6, 500);
    // A text equal to its own key is taken as a missing translation. A new relationship or topic
    // therefore needs an entry in both English and German.
    for (const QString &key : keys)
        for (const QString &language : {u"en"_s, u"de"_s})
            EXPECT_NE(KinshipReportEntry::kinshipText(key, language), key)
                << language.toStdString() << ' ' << key.toStdString();
    // Each relationship key falls under a topic, so every relative is shown somewhere.
    for (const QString &key : keys) {
        // A key belongs to a topic when it begins with the topic's own key. A new relationship key
        // must keep to this scheme, or it would come under no headline.
        const bool underTopic =
            std::any_of(KinshipReportGenerator::topics().cbegin(), KinshipReportGenerator::topics().cend(),
                        [&](const QString &topic) { return key.startsWith(topic); });
        EXPECT_TRUE(underTopic) << key.toStdString();
    }
}

TEST_F(KinshipReportGeneratorTest, TheReportGroupsTheRelativesUnderTheirTopics)
{
    const QString html = report({{u"maximumLevel"_s, 3}, {u"sortMode"_s, 2}});
    // The rows are checked as pairs, so a correct name beside a wrong relationship fails.
    const QStringList shown = rows(html);
    EXPECT_TRUE(shown.contains(u"Aunt=Aunt"_s));
    EXPECT_TRUE(shown.contains(u"HalfBrother=Half-brother"_s));
    EXPECT_TRUE(shown.contains(u"StepBrother=Stepbrother"_s));
    EXPECT_TRUE(shown.contains(u"AdoptedDaughter=Adopted daughter"_s));
    EXPECT_TRUE(shown.contains(u"StepFather=Stepfather"_s));
    EXPECT_TRUE(shown.contains(u"MaternalGreatGrandfather=Great-grandfather"_s));
    EXPECT_FALSE(html.contains(u"NOT LOCALIZED"_s));
    // Topics in their order, each headline spanning the two columns.
    const qsizetype partners = html.indexOf(u"<th contentEditable colspan=\"2\">Partners</th>"_s);
    const qsizetype siblings = html.indexOf(u"<th contentEditable colspan=\"2\">Brothers and sisters</th>"_s);
    const qsizetype parents = html.indexOf(u"<th contentEditable colspan=\"2\">Parents</th>"_s);
    const qsizetype cousins = html.indexOf(u"<th contentEditable colspan=\"2\">First cousins</th>"_s);
    // The first position must not be negative and each later one must be larger, so a missing
    // headline, with its -1, fails along with a wrong order.
    EXPECT_TRUE(partners >= 0 && partners < siblings && siblings < parents && parents < cousins)
        << html.toStdString();
    EXPECT_FALSE(html.contains(u"Distant descendants"_s)); // a topic without relatives has no headline
    // The non-blood relationships are grey.
    EXPECT_TRUE(html.contains(u"<td contentEditable style=\"color:#555;\">Stepbrother</td>"_s));
    EXPECT_TRUE(html.contains(u"<td contentEditable style=\"\">Half-brother</td>"_s));
}

TEST_F(KinshipReportGeneratorTest, BloodOnlyDropsStepAdoptiveAndInLawsButKeepsHalfSiblings)
{
    const QStringList shown =
        rows(report({{u"maximumLevel"_s, 3}, {u"onlyShowBloodRelatedPersons"_s, true}}));
    // The four cover the ways to lose the blood relation: a step sibling, a parent's partner, an
    // adopted child and a partner. The equals sign after the name keeps one name from matching as
    // the start of another.
    for (const QString &gone : {u"StepBrother"_s, u"StepFather"_s, u"AdoptedDaughter"_s, u"Wife"_s})
        EXPECT_FALSE(std::any_of(shown.cbegin(), shown.cend(), [&](const QString &row) {
            return row.startsWith(gone + u'=');
        })) << gone.toStdString();
    EXPECT_TRUE(shown.contains(u"HalfBrother=Half-brother"_s));
    EXPECT_TRUE(shown.contains(u"Father=Father"_s));
}

TEST_F(KinshipReportGeneratorTest, RowsFollowTheSortModeWithinATopic)
{
    const auto topicRows = [&](int sortMode) {
        QStringList siblings;
        // One step keeps the result to direct relatives, and the siblings are then picked out by
        // their text. Leaving off the first letter makes "rother" match in "StepBrother" while
        // "Mother" stays out.
        for (const QString &row : rows(report({{u"maximumLevel"_s, 1}, {u"sortMode"_s, sortMode}})))
            if (row.contains(u"rother"_s) || row.contains(u"ister"_s))
                siblings.append(row.section(u'=', 0, 0));
        return siblings;
    };
    // The births are 1948, 1952 and 1962, which is not the alphabetical order, so the two sort
    // modes cannot be mistaken for each other.
    EXPECT_EQ(topicRows(0), (QStringList{u"StepBrother"_s, u"Sister"_s, u"HalfBrother"_s})); // by birth
    EXPECT_EQ(topicRows(1), (QStringList{u"HalfBrother"_s, u"Sister"_s, u"StepBrother"_s})); // by name
}

TEST_F(KinshipReportGeneratorTest, OptionalColumnsAndHiddenLivingDetails)
{
    (*tree)[u"Father"_s]->setDeathDate(u"1 JAN 1990"_s);
    const QVariantMap all{{u"maximumLevel"_s, 1},
                          {u"showBirthDate"_s, true},
                          {u"showBirthPlace"_s, true},
                          {u"showDeathDate"_s, true},
                          {u"showDeathPlace"_s, true}};
    const QString html = report(all);
    // The headline spans the name, the relationship and the four optional columns, six in all.
    EXPECT_TRUE(html.contains(u"<th contentEditable colspan=\"6\">"_s));
    EXPECT_TRUE(html.contains(u"<th contentEditable>Death place</th>"_s));
    EXPECT_TRUE(html.contains(u"1 JAN 1952"_s)); // the sister's birth
    // A copy with one more option, so both reports differ only in the hiding.
    QVariantMap hidden = all;
    hidden.insert(u"hideLivingPersonDetails"_s, true);
    const QString privateHtml = report(hidden);
    EXPECT_FALSE(privateHtml.contains(u"1 JAN 1952"_s)); // living: blank
    // The father was given a death date at the start of the test; without it his birth date would
    // not show that the hiding spares the dead.
    EXPECT_TRUE(privateHtml.contains(u"1 JAN 1920"_s));  // the father died
    // Hiding blanks the details but keeps the row, so the sister still appears with her
    // relationship.
    EXPECT_TRUE(rows(privateHtml).contains(u"Sister=Sister"_s));
}

// The web site gives one cache to the tables of all person pages: every table must come out as a
// fresh generator writes it, whatever the tables before it read.
TEST_F(KinshipReportGeneratorTest, TablesSharingACacheMatchFreshOnes)
{
    (*tree)[u"Father"_s]->setDeathDate(u"1 JAN 1990"_s); // one who is not living
    QList<Person *> everyone = tree->persons.values();
    // values() of a QHash comes in no fixed order. Sorting by name makes the shared cache fill in
    // the same sequence on each run, so a failure can be repeated.
    std::sort(everyone.begin(), everyone.end(),
              [](const Person *a, const Person *b) { return a->firstName() < b->firstName(); });
    ASSERT_GT(everyone.size(), 20);
    const QVariantMap columns{{u"showBirthDate"_s, true},
                              {u"showBirthPlace"_s, true},
                              {u"showDeathDate"_s, true},
                              {u"showDeathPlace"_s, true}};
    // One cache for all: rows made for one set of columns or hiding are not reused for another.
    auto cache = std::make_shared<KinshipReportCache>();
    // Both hiding modes, three sort modes and each person as start go through the one cache. A row
    // stored by an earlier table under other settings would show up as a difference. The tree does
    // not change inside these loops.
    for (const bool hideLiving : {false, true}) {
        for (const int sortMode : {0, 1, 2}) {
            for (Person *start : everyone) {
                QVariantMap description = columns;
                description.insert(u"personObject"_s, KeyValueCoding::toVariant(start));
                description.insert(u"maximumLevel"_s, 3);
                description.insert(u"sortMode"_s, sortMode);
                description.insert(u"hideLivingPersonDetails"_s, hideLiving);
                KinshipReportGenerator fresh(&context());
                fresh.setShouldIncludeHTMLHeaderAndFooter(false);
                KinshipReportGenerator shared(&context());
                shared.setShouldIncludeHTMLHeaderAndFooter(false);
                // The cache is attached before the page is generated, and it is the only
                // difference in set-up between the two generators.
                shared.setSharedCache(cache);
                const QString expected = fresh.generatePageWithDescription(description);
                EXPECT_EQ(shared.generatePageWithDescription(description), expected)
                    << start->firstName().toStdString() << " sort " << sortMode << " hide " << hideLiving;
                // The entries are compared as well as the HTML, because callers can read them from
                // the generator after the page is made.
                EXPECT_EQ(shared.entries().size(), fresh.entries().size());
            }
        }
    }
}

// The web site reads one snapshot of the graph on the store's thread and builds the tables from
// it on helper threads: every table must come out as a fresh generator writes it here, and a
// person outside the snapshot gets none.
TEST_F(KinshipReportGeneratorTest, TablesBuiltFromASnapshotOnOtherThreadsMatchFreshOnes)
{
    (*tree)[u"Father"_s]->setDeathDate(u"1 JAN 1990"_s); // one who is not living
    QList<Person *> everyone = tree->persons.values();
    std::sort(everyone.begin(), everyone.end(),
              [](const Person *a, const Person *b) { return a->firstName() < b->firstName(); });
    ASSERT_GT(everyone.size(), 20);
    // The cases vary the step limit, sorting, hiding, blood filter and language, since the
    // snapshot is taken for one description and tableFromSnapshot() receives no options of its
    // own.
    const struct {
        const char *name;
        int steps;
        int sortMode;
        bool hideLiving;
        bool bloodOnly;
        const char *language;
    } cases[] = {
        {"three steps by birth", 3, 0, false, false, "en"},
        {"living details withheld, by name", 3, 1, true, false, "en"},
        {"blood relatives only, unsorted, German", 6, 2, true, true, "de"},
        {"one step", 1, 0, false, false, "en"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap description{{u"showBirthDate"_s, true},
                                      {u"showBirthPlace"_s, true},
                                      {u"showDeathDate"_s, c.hideLiving},
                                      {u"showDeathPlace"_s, true},
                                      {u"maximumLevel"_s, c.steps},
                                      {u"sortMode"_s, c.sortMode},
                                      {u"hideLivingPersonDetails"_s, c.hideLiving},
                                      {u"onlyShowBloodRelatedPersons"_s, c.bloodOnly},
                                      {u"localization"_s, QString::fromLatin1(c.language)}};
        // From one start person: the snapshot holds the whole graph around it.
        KinshipReportGenerator taker(&context());
        // The snapshot is const and shared, so the threads only read it. It is complete before the
        // first of them starts.
        const std::shared_ptr<const KinshipReportCache> snapshot =
            taker.takeSnapshot(description, {(*tree)[u"Ego"_s]});

        // The vector gets its full size up front. Each thread then writes only its own elements,
        // with no reallocation and no need for a lock.
        std::vector<QString> built(size_t(everyone.size()));
        std::vector<std::thread> threads;
        // The work is dealt out in strides of four: thread 1 builds the tables 1, 5, 9 and so on.
        // The thread's number is captured by value because the loop goes on changing it; the other
        // captures are references, valid because the threads are joined before those variables go
        // away.
        for (size_t first = 0; first < 4; ++first)
            threads.emplace_back([&, first] {
                for (size_t i = first; i < built.size(); i += 4)
                    built[i] = KinshipReportGenerator::tableFromSnapshot(snapshot, everyone[qsizetype(i)]);
            });
        // Joining must come before the comparison, which reads the strings the threads wrote.
        for (std::thread &thread : threads)
            thread.join();

        for (qsizetype i = 0; i < everyone.size(); ++i) {
            // The fresh generator needs the start person in its description, while the snapshot
            // call took it as an argument. These generators read the live graph and run on the
            // test's own thread after the helpers have ended.
            QVariantMap own = description;
            own.insert(u"personObject"_s, KeyValueCoding::toVariant(everyone[i]));
            KinshipReportGenerator fresh(&context());
            fresh.setShouldIncludeHTMLHeaderAndFooter(false);
            EXPECT_EQ(built[size_t(i)], fresh.generatePageWithDescription(own))
                << everyone[i]->firstName().toStdString();
        }
        // Guards against two empty tables agreeing with each other: Ego has relatives in each of
        // the cases, so his table must contain rows.
        EXPECT_FALSE(rows(built[size_t(everyone.indexOf((*tree)[u"Ego"_s]))]).isEmpty());
        // Created only after the snapshot was taken and linked to no one, so it cannot be part of
        // it. The lookup must answer with an empty string.
        Person *stranger = person(u"Stranger"_s, {}, false);
        EXPECT_FALSE(KinshipReportGenerator::snapshotHolds(*snapshot, stranger));
        EXPECT_EQ(KinshipReportGenerator::tableFromSnapshot(snapshot, stranger), QString());
    }
}

TEST_F(KinshipReportGeneratorTest, NamesAreEscapedAndAMissingPersonGivesAnEmptyBody)
{
    (*tree)[u"Sister"_s]->setFirstName(u"<b>Ann</b>"_s);
    const QString html = report({{u"maximumLevel"_s, 1}});
    EXPECT_TRUE(html.contains(u"&lt;b&gt;Ann&lt;/b&gt;"_s));
    EXPECT_FALSE(html.contains(u"<b>Ann"_s));
    KinshipReportGenerator generator(&context());
    // With header and footer off, the missing personObject must leave nothing at all.
    generator.setShouldIncludeHTMLHeaderAndFooter(false);
    EXPECT_EQ(generator.generatePageWithDescription({{u"maximumLevel"_s, 3}}), QString());
}

// The tree as GEDCOM lines: names, sexes, birth and marriage dates, the families with each child's
// pedigree. Written here, as the reports stand below the GEDCOM writer.
QByteArray gedcomOf(const KinshipFamilyTree &tree)
{
    QHash<const Person *, QString> ids;
    QList<Family *> families;
    // A family turns up once for each of its members, as parent or as child, so the contains check
    // keeps it from being written several times. The list also fixes the order that numbers the
    // families below.
    for (Person *person : tree.persons) {
        // The size is read before the insertion, so the first person becomes @I1@, the next @I2@
        // and so on.
        ids.insert(person, u"@I"_s + QString::number(ids.size() + 1) + u'@');
        for (Family *family : person->familiesWithPersonAsParent() + person->familiesWithPersonAsChild())
            if (!families.contains(family))
                families.append(family);
    }
    QString text = u"0 HEAD\n1 CHAR UTF-8\n"_s;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        text += u"0 "_s + it.value() + u" INDI\n1 NAME "_s + it.key()->firstName() + u" /Kinfolk/\n1 SEX "_s +
                (it.key()->isFemale() ? u"F"_s : u"M"_s) + u'\n';
        // Persons without a birth date get no BIRT lines.
        if (const std::optional<QString> birth = it.key()->birthDate())
            text += u"1 BIRT\n2 DATE "_s + *birth + u'\n';
    }
    // Indexed by the relation type: 0 for birth, 1 for adopted, 2 for foster. The tree's step
    // relation has type 2 and so goes out as foster. The clamp below keeps other values inside the
    // array.
    const QString pedigrees[] = {u"birth"_s, u"adopted"_s, u"foster"_s};
    for (qsizetype i = 0; i < families.size(); ++i) {
        const Family *family = families.at(i);
        text += u"0 @F"_s + QString::number(i + 1) + u"@ FAM\n"_s;
        // Many families in the tree have a man only, so either partner line is left out when there
        // is no such person.
        if (family->man())
            text += u"1 HUSB "_s + ids.value(family->man()) + u'\n';
        if (family->woman())
            text += u"1 WIFE "_s + ids.value(family->woman()) + u'\n';
        if (const std::optional<QString> marriage = family->marriageDate())
            text += u"1 MARR\n2 DATE "_s + *marriage + u'\n';
        for (const ChildRelation *relation : family->childRelations())
            text += u"1 CHIL "_s + ids.value(relation->child()) + u"\n2 PEDI "_s +
                    pedigrees[std::clamp(relation->relationType(), 0, 2)] + u'\n';
    }
    return (text + u"0 TRLR\n"_s).toUtf8();
}

// A script of the test's own walks the GEDCOM file of the tree: given name -> steps of every
// person within the steps from Ego.
QHash<QString, int> independentWalk(const KinshipFamilyTree &tree, int steps)
{
    // The folder is removed when this function returns, so the script has to be finished with the
    // file by then.
    QTemporaryDir folder;
    // The checks here are EXPECT because a fatal GoogleTest assertion needs a function returning
    // void. After a failure the code runs on and may return an empty result.
    EXPECT_TRUE(folder.isValid());
    const QString file = folder.filePath(u"tree.ged"_s);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(gedcomOf(tree));
    // Closing flushes the buffered text, so the script finds a complete file.
    out.close();

    const ProgramRun script = runProgram(
        u"python3"_s, {QStringLiteral(ARBORLY_KINSHIP_CHECK_SCRIPT), file, u"Ego"_s, QString::number(steps)});
    EXPECT_TRUE(script.succeeded()) << script.errors.toStdString();
    QHash<QString, int> expected;
    // Each output line holds a name, a tab and the number of steps. The newline at the end of the
    // output would give an empty part, which is skipped.
    for (const QString &line : QString::fromUtf8(script.output).split(u'\n', Qt::SkipEmptyParts))
        expected.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1).toInt());
    return expected;
}

QHash<QString, int> stepsOf(const QHash<QString, QString> &paths)
{
    QHash<QString, int> found;
    // Steps are the slashes plus one: "+F/<M/-F" gives 3.
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        found.insert(it.key(), int(it.value().count(u'/')) + 1);
    return found;
}

// The script must find the same relatives at the same number of steps.
TEST_F(KinshipReportGeneratorTest, AnIndependentWalkOfTheGedcomFileAgrees)
{
    // At six steps the limit cuts through a line of the tree: Cousin4_1 is just inside, Cousin4_2
    // at seven is out. Both walks must stop at the same place.
    const QHash<QString, int> expected = independentWalk(*tree, 6);
    // A lower bound, so that two nearly empty results cannot pass as agreement.
    EXPECT_GT(expected.size(), 25);
    EXPECT_EQ(stepsOf(pathsFromEgo(6)), expected);
}

// Thousands of relatives, as a large tree gives (the walk numbers them differently once it has met
// many): Ego's son's descendants, three children a couple over seven generations, each child with a
// partner of its own.
TEST_F(KinshipReportGeneratorTest, AnIndependentWalkAgreesOverThousandsOfRelatives)
{
    int made = 0;
    const auto add = [&](bool female) {
        const QString name = u"D"_s + QString::number(++made);
        Person *created = person(name, {}, female);
        // gedcomOf() exports only the persons in this hash, and a partner or child missing from it
        // would be written without an id. The running number keeps the names distinct.
        tree->persons.insert(name, created);
        return created;
    };
    QList<Person *> generation{(*tree)[u"Son"_s]};
    // Each parent adds one partner and three children. With 1, 3, 9 and up to 729 parents, 1093 in
    // all, that makes 4372 persons. The last children are eight steps from Ego and stay without
    // partners.
    for (int depth = 0; depth < 7; ++depth) {
        QList<Person *> next;
        for (Person *parent : generation) {
            const bool female = parent->isFemale();
            Person *partner = add(!female);
            QList<Person *> children;
            for (int i = 0; i < 3; ++i)
                children.append(add(i % 2 == 1));
            // family() takes the man first, so the pair is swapped when the descendant is a woman.
            // The middle child of each couple is a daughter, so both cases occur.
            family(female ? partner : parent, female ? parent : partner, children);
            next += children;
        }
        generation = next;
    }
    ASSERT_GT(made, 4000);
    // Twelve steps lie beyond the eight of the last generation, so the limit cuts off none of the
    // added descendants.
    const QHash<QString, int> expected = independentWalk(*tree, 12);
    EXPECT_GT(expected.size(), 4000);
    EXPECT_EQ(stepsOf(pathsFromEgo(12)), expected);
}

} // namespace
