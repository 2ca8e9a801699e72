// The themed printing chart's styles and sheet: the styles folder listed in name order (missing and
// empty folders included), a stored choice found by name with the first style as fallback, the
// description read back, the box positions, the ancestors placed by Ahnentafel number, and the box
// text.

#include "charts/ThemedPrintStyles.h"

#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/DocumentFixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ThemedPrintStyles;

namespace {

// ASSERT_TRUE in a helper leaves only the helper, so after a failed write the calling test runs on
// and stumbles later, at its count of styles. A style is one folder under the given one. The
// folder's name is the style's name, and Description.plist inside it holds the rest.
void writeStyle(const QString &folder, const QString &name, const QStringList &positions,
                const QString &className = u"AncestorThemedPrintChartModule"_s)
{
    ASSERT_TRUE(QDir(folder).mkpath(name));
    // Size and positions are stored as brace strings, not numbers. A position reads {{centre x,
    // centre y}, {width, height}}.
    const QVariantMap description = {
        {u"Class"_s, className},
        {u"Size"_s, u"{60, 40}"_s},
        {u"BackgroundImageName"_s, u"Background.png"_s},
        {u"BoxPositions"_s, positions},
    };
    ASSERT_TRUE(PropertyList::writeFile(QDir(folder).filePath(name + u"/Description.plist"_s), description));
}

} // namespace

class ThemedPrintStylesTest : public DocumentFixture {};

TEST_F(ThemedPrintStylesTest, StylesAreListedByNameAndAStoredNameFallsBackToTheFirst)
{
    EXPECT_TRUE(stylesInFolder(m_folder.filePath(u"missing"_s)).isEmpty());
    const QString folder = m_folder.filePath(u"styles"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(stylesInFolder(folder).isEmpty()) << "an empty folder has no styles";

    // Written in the order Meadow, Harbour, Autumn, so the sorted result below cannot simply be
    // the order of creation. The unknown class of _Autumn does not keep it out of the list,
    // because listing does not filter by class.
    writeStyle(folder, u"_Meadow"_s, {u"{{30, 20}, {10, 4}}"_s});
    writeStyle(folder, u"_Harbour"_s, {});
    writeStyle(folder, u"_Autumn"_s, {}, u"NoSuchModule"_s);
    const QList<Style> styles = stylesInFolder(folder);
    ASSERT_EQ(styles.size(), 3);
    EXPECT_EQ(styles[0].name, u"_Autumn"_s);
    EXPECT_EQ(styles[1].name, u"_Harbour"_s);
    EXPECT_EQ(styles[2].name, u"_Meadow"_s);
    // The fallback below also returns 0, so an index of 0 alone does not tell a match on the first
    // style from a name that was not found.
    EXPECT_EQ(indexOfStyleNamed(styles, u"_Meadow"_s), 2);
    EXPECT_EQ(indexOfStyleNamed(styles, u"_Gone"_s), 0) << "a style that no longer exists: the first";

    const std::optional<Description> meadow = descriptionAtPath(styles[2].path);
    ASSERT_TRUE(meadow);
    EXPECT_EQ(meadow->className, u"AncestorThemedPrintChartModule"_s);
    EXPECT_TRUE(isKnownModuleClass(meadow->className));
    EXPECT_EQ(meadow->size, QSizeF(60, 40));
    EXPECT_EQ(meadow->backgroundImageName, u"Background.png"_s);
    // Box numbers count from 1, so number 1 reads the first entry: 30 - 10 / 2 = 25 and 20 - 4 / 2
    // = 18.
    EXPECT_EQ(boxPosition(*meadow, 1), QRectF(25, 18, 10, 4)) << "the centre and size become a corner";
    // Numbers on either side of the single entry give an empty rectangle instead of reading
    // outside the list.
    EXPECT_TRUE(boxPosition(*meadow, 0).isEmpty());
    EXPECT_TRUE(boxPosition(*meadow, 2).isEmpty());
    EXPECT_FALSE(isKnownModuleClass(descriptionAtPath(styles[0].path)->className));
    EXPECT_FALSE(descriptionAtPath(m_folder.filePath(u"missing"_s)));
}

TEST_F(ThemedPrintStylesTest, AncestorsFillTheBoxesByTheirNumbersDepthFirst)
{
    // child ← (father ← (grandfather, grandmother), mother ← (maternal grandfather)).
    Person *child = person(u"Carl"_s, u"Miller"_s);
    Person *father = person(u"Adam"_s, u"Miller"_s);
    Person *mother = person(u"Eva"_s, u"Smith"_s, true);
    Person *grandfather = person(u"Otto"_s, u"Miller"_s);
    Person *grandmother = person(u"Ida"_s, u"Miller"_s, true);
    Person *maternal = person(u"Hans"_s, u"Smith"_s);
    family(father, mother, {child});
    family(grandfather, grandmother, {father});
    // With no partner here, number 7 has a position but no person, and it gets no box.
    family(maternal, nullptr, {mother});
    // A second family of the child, whose parents are never followed.
    family(person(u"Step"_s, u"Other"_s), nullptr, {child});

    Description description;
    // Seven positions cover three generations: 1, then 2 and 3, then 4 to 7.
    for (int n = 1; n <= 7; ++n)
        description.boxPositions.push_back(QRectF(n * 10, 5, 8, 4));
    std::vector<Box> boxes = ancestorBoxes(description, child);
    std::vector<std::pair<int, const Person *>> placed;
    for (const Box &box : boxes)
        placed.emplace_back(box.number, box.person);
    // The father of number n is 2n and the mother 2n + 1. The father's whole line comes before the
    // mother, so 4 and 5 stand ahead of 3.
    const std::vector<std::pair<int, const Person *>> expected = {
        {1, child}, {2, father}, {4, grandfather}, {5, grandmother}, {3, mother}, {6, maternal}};
    EXPECT_EQ(placed, expected);
    // Index 1 is the father, number 2, centred at (20, 5): 20 - 8 / 2 = 16 and 5 - 4 / 2 = 3.
    EXPECT_EQ(boxes[1].rect, QRectF(16, 3, 8, 4));

    // A position of no width for 3 leaves out the mother and her line; the father's goes on.
    description.boxPositions[2] = QRectF(30, 5, 0, 4);
    // Index 2 holds number 3. Number 6 still has a usable position, but it is reached only through
    // 3 and so drops out too.
    placed.clear();
    for (const Box &box : ancestorBoxes(description, child))
        placed.emplace_back(box.number, box.person);
    EXPECT_EQ(placed, (std::vector<std::pair<int, const Person *>>{
                          {1, child}, {2, father}, {4, grandfather}, {5, grandmother}}));

    // Positions for three generations only: 1 to 3.
    description.boxPositions = {QRectF(10, 5, 8, 4), QRectF(20, 5, 8, 4), QRectF(30, 5, 8, 4)};
    // The grandparents 4, 5 and 6 exist as people, but the list ends at 3, which also ends the
    // climb.
    EXPECT_EQ(ancestorBoxes(description, child).size(), 3u);
    // No start person: one box without text.
    const std::vector<Box> none = ancestorBoxes(description, nullptr);
    // A missing start person still yields box 1, unlike a missing ancestor, who yields none.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].person, nullptr);
    EXPECT_TRUE(boxText(nullptr).name.isEmpty());
}

TEST_F(ThemedPrintStylesTest, TheBoxTextShowsPlacesOnlyWithTheirDates)
{
    struct Case {
        const char *birth, *birthPlace, *death, *deathPlace, *expected;
    };
    // The dash appears only between two dates, so a lone death date reads just like a lone birth
    // date. A place without its date is dropped, even when that leaves the whole text empty.
    const Case cases[] = {
        {"3 MAR 1900", "Bergen", "", "", "3 MAR 1900 (Bergen)"},
        {"3 MAR 1900", "", "1970", "Oslo", "3 MAR 1900 - 1970 (Oslo)"},
        {"", "Bergen", "", "Oslo", ""},
        {"", "", "1970", "", "1970"},
    };
    for (const Case &c : cases) {
        // A new person for each case keeps dates and places of the case before from leaking in.
        Person *someone = person(u"Ann"_s, u"Lee"_s, true);
        someone->setBirthDate(QString::fromLatin1(c.birth));
        someone->setBirthPlace(QString::fromLatin1(c.birthPlace));
        someone->setDeathDate(QString::fromLatin1(c.death));
        someone->setDeathPlace(QString::fromLatin1(c.deathPlace));
        const BoxText text = boxText(someone);
        EXPECT_EQ(text.name, someone->fullName());
        EXPECT_EQ(text.dates, QString::fromLatin1(c.expected)) << c.expected;
    }
}
