// The statistics chart's numbers: the buckets and their half-open ranges, the Y maximum and the grid
// halving, and every statistic counted over a small family whose counts are worked out by hand.

#include "charts/StatisticsChart.h"

#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonFact.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/SavedUserDefaults.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// bucket index -> {men (or the only series), women}
using Counts = std::map<int, std::pair<float, float>>;

Counts countsOf(const StatisticsChart &chart)
{
    Counts counts;
    for (size_t i = 0; i < chart.values.size(); ++i) {
        const StatisticsChartValue &value = chart.values[i];
        if (value.valueAtSubValue(0) > 0 || value.valueAtSubValue(1) > 0)
            counts[int(i)] = {value.valueAtSubValue(0), value.valueAtSubValue(1)};
    }
    return counts;
}

std::string describe(const Counts &counts)
{
    std::string text;
    for (const auto &[bucket, pair] : counts)
        text += std::to_string(bucket) + ":" + std::to_string(int(pair.first)) + "/" +
                std::to_string(int(pair.second)) + " ";
    return text;
}

} // namespace

TEST(StatisticsChartValueTest, RangesAreHalfOpenAndMissingSeriesReadZero)
{
    StatisticsChart chart;
    chart.allocateValues(4, 0, 10); // 2.5 wide: [0, 2.5) [2.5, 5) [5, 7.5) [7.5, 10)
    ASSERT_EQ(chart.values.size(), 4u);
    EXPECT_FLOAT_EQ(chart.values[1].rangeStart(), 2.5f);
    EXPECT_FLOAT_EQ(chart.values[1].rangeLength(), 2.5f);
    chart.add(1, 5, 1);     // the upper bound of bucket 1 lies in bucket 2
    chart.add(1, -0.7f, 0); // truncated toward zero: 0
    chart.add(1, 10, 0);    // after the last bucket: dropped
    chart.add(2, 2.9f, 3);  // series 3 of bucket 0 (2.9 truncates to 2)
    EXPECT_FLOAT_EQ(chart.values[2].valueAtSubValue(1), 1);
    EXPECT_FLOAT_EQ(chart.values[1].valueAtSubValue(1), 0);
    EXPECT_FLOAT_EQ(chart.values[0].valueAtSubValue(0), 1);
    EXPECT_FLOAT_EQ(chart.values[0].valueAtSubValue(3), 2);
    EXPECT_FLOAT_EQ(chart.values[0].valueAtSubValue(2), 0) << "filled up with zeros";
    EXPECT_FLOAT_EQ(chart.values[0].valueAtSubValue(7), 0);
    float sum = 0;
    for (const StatisticsChartValue &value : chart.values)
        for (int series = 0; series < 4; ++series)
            sum += value.valueAtSubValue(series);
    EXPECT_FLOAT_EQ(sum, 4) << "the count after the last bucket went nowhere";

    chart.allocateValues(0, 0, 10);
    EXPECT_TRUE(chart.values.empty());
    chart.allocateValues(3, 0, 0);
    EXPECT_TRUE(chart.values.empty());
    EXPECT_EQ(chart.statisticsChartValueForRangeValue(0), nullptr);
}

TEST(StatisticsChartValueTest, TheYMaximumRoundsUpAndTheGridHalvesItsRows)
{
    const std::pair<float, float> largest[] = {{0, 0},     {3, 5},       {100, 100},
                                               {101, 125}, {1001, 1250}, {30, 30}};
    for (const auto &[count, expected] : largest) {
        StatisticsChart chart;
        chart.allocateValues(1, 0, 1);
        chart.add(count, 0, 0);
        EXPECT_FLOAT_EQ(chart.largestValue(), expected) << count;
    }

    StatisticsChart chart;
    chart.dividerCount = QPointF(10, 55);
    chart.prepareChartValues();
    EXPECT_DOUBLE_EQ(chart.dividerCount.y(), 27.5) << "700 / 55 is below 25 points, 700 / 27.5 is not";
    chart.dividerCount = QPointF(10, 0);
    chart.prepareChartValues();
    EXPECT_DOUBLE_EQ(chart.dividerCount.y(), 0);

    chart.minimalValues = QPointF(0, 0);
    chart.maximalValues = QPointF(10, 100);
    EXPECT_EQ(chart.absolutePoint(0, 0), QPointF(50, 750));
    EXPECT_EQ(chart.absolutePoint(5, 100), QPointF(550, 50));
}

TEST(StatisticsChartValueTest, TheTypeTableHasTitlesAndLabelsForEveryStatistic)
{
    for (const StatisticsTypes::Type &type : StatisticsTypes::offeredTypes()) {
        EXPECT_EQ(StatisticsTypes::typeFor(type.type), &type);
        EXPECT_FALSE(type.titleKey.isEmpty());
        EXPECT_FALSE(type.xAxisLabelKey.isEmpty()) << type.type;
    }
    EXPECT_EQ(StatisticsTypes::typeFor(2), nullptr);
    EXPECT_EQ(StatisticsTypes::typeFor(120), nullptr);
    ASSERT_NE(StatisticsTypes::typeFor(117), nullptr) << "106 to 119 count every fact";
    EXPECT_TRUE(StatisticsTypes::typeFor(117)->yAxisLabelKey.isEmpty());
    EXPECT_EQ(StatisticsTypes::typeFor(10)->colours, StatisticsTypes::Colours::Child);
    EXPECT_EQ(StatisticsTypes::typeFor(27)->colours, StatisticsTypes::Colours::Single);
}

// The Millers and the Smiths:
//   Otto Smith    m  *1850                        (older than the age limit, never died)
//   Adam Miller   m  *15 MAR 1900  †20 JUN 1970   eye colour "blue"
//   Eva Miller    f  *10 JAN 1905  †1 FEB 1980    eye colour "blue"
//   Ida Miller    f  *12 AUG 1927  †3 MAR 2000    child of Adam and Eva
//   Carl Miller   m  *1930 (1 January)  living    child of Adam and Eva; eye colour without a value
//   Dora Smith    f  *14 JAN 1932  †1990          race "Alpine"
//   Hans Smith    m  no birth       †1950
//   Fred " Miller" m, Gina "miller" f: no dates
//   Adam + Eva married 5 MAY 1925; Carl + Dora married 1955, divorced 1960.
class StatisticsChartBuildTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        UserDefaults::standard().setValue(u"maxPersonAge"_s, 120);
        DateParser::setStandardDateFormatsIfNecessary();
        otto = make(u"Otto"_s, u"Smith"_s, false, u"1850"_s, {});
        adam = make(u"Adam"_s, u"Miller"_s, false, u"15 MAR 1900"_s, u"20 JUN 1970"_s);
        eva = make(u"Eva"_s, u"Miller"_s, true, u"10 JAN 1905"_s, u"1 FEB 1980"_s);
        ida = make(u"Ida"_s, u"Miller"_s, true, u"12 AUG 1927"_s, u"3 MAR 2000"_s);
        carl = make(u"Carl"_s, u"Miller"_s, false, u"1930"_s, {});
        dora = make(u"Dora"_s, u"Smith"_s, true, u"14 JAN 1932"_s, u"1990"_s);
        make(u"Hans"_s, u"Smith"_s, false, {}, u"1950"_s);
        make(u"Fred"_s, u" Miller"_s, false, {}, {});
        make(u"Gina"_s, u"miller"_s, true, {}, {});
        Family *parents = family(adam, eva, {ida, carl});
        addEvent(parents, u"_FamilyEvent_Marriage"_s, u"5 MAY 1925"_s);
        Family *couple = family(carl, dora);
        addEvent(couple, u"_FamilyEvent_Marriage"_s, u"1955"_s);
        addEvent(couple, u"_FamilyEvent_Divorced"_s, u"1960"_s);
        addFact(adam, u"_PersonFact_EyeColor"_s, u"blue"_s);
        addFact(eva, u"_PersonFact_EyeColor"_s, u"blue"_s);
        addFact(carl, u"_PersonFact_EyeColor"_s, {});
        addFact(dora, u"_PersonFact_Race"_s, u"Alpine"_s);
        context().processPendingChanges();
    }

    void TearDown() override
    {
        m_defaults.restore();
        DocumentFixture::TearDown();
    }

    Person *make(const QString &first, const QString &last, bool female, const QString &birth,
                 const QString &death)
    {
        Person *made = person(first, last, female);
        if (!birth.isEmpty())
            made->setBirthDate(birth);
        if (!death.isEmpty())
            made->setDeathDate(death);
        return made;
    }

    static void addEvent(Family *family, const QString &key, const QString &date)
    {
        auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
        ASSERT_NE(event, nullptr);
        event->setType(FamilyEvent::eventTypeForKey(key));
        event->setDate(date);
    }

    static void addFact(Person *person, const QString &key, const QString &value)
    {
        auto *fact = dynamic_cast<PersonFact *>(person->createNewPersonFact());
        ASSERT_NE(fact, nullptr);
        fact->setType(PersonFact::factTypeForKey(key));
        fact->setValue(value);
    }

    StatisticsChart build(int type, float precision = 1.0f, const QString &from = {}, const QString &to = {})
    {
        StatisticsChart chart;
        StatisticsChart::Options options;
        options.type = type;
        options.precision = precision;
        options.fromYearDate = DateParser::dateFromString(from);
        options.toYearDate = DateParser::dateFromString(to);
        options.maxPersonAge = 120;
        chart.build(context(), options);
        return chart;
    }

    Person *otto = nullptr, *adam = nullptr, *eva = nullptr, *ida = nullptr, *carl = nullptr, *dora = nullptr;
    SavedUserDefaults m_defaults;
};

TEST_F(StatisticsChartBuildTest, EveryStatisticCountsTheFamilyAsWorkedOutByHand)
{
    // Carl's present age in 365-day years, from 1 January 1930 to today.
    const int carlsBucket = int(QDate(1930, 1, 1).daysTo(QDate::currentDate()) / 365.0 / 5);
    struct Case {
        int type;
        float precision;
        const char *from;
        const char *to;
        size_t buckets;
        Counts expected;
    };
    const Case cases[] = {
        // Ages at death in 5-year buckets (f = 0.2, 24 buckets over 120 years): Adam 70.3, Ida 72.6,
        // Eva 75.1, Dora 58.0; Hans has no birth date, Otto is older than the limit.
        {1, 1.0f, "", "", 24, {{11, {0, 1}}, {14, {1, 1}}, {15, {0, 1}}}},
        // Born from 1905 on: Adam drops out; Eva (10 JAN 1905) is inside the inclusive limit.
        {1, 1.0f, "1905", "", 24, {{11, {0, 1}}, {14, {0, 1}}, {15, {0, 1}}}},
        // At precision 0, 12 buckets of 10 years.
        {1, 0.0f, "", "", 12, {{5, {0, 1}}, {7, {1, 2}}}},
        // The living: Carl only.
        {0, 1.0f, "", "", 24, {{carlsBucket, {1, 0}}}},
        // Children per family: Adam and Eva 2, Carl and Dora 0; a limit on the representative's
        // birth (the man's) takes Adam's family out.
        {10, 1.0f, "", "", 16, {{0, {1, 0}}, {2, {1, 0}}}},
        {10, 1.0f, "1905", "", 16, {{0, {1, 0}}}},
        // Years of birth 1850 to 1932: R = 82, 25-year buckets make lroundf(3.28) = 3 buckets of 27.3
        // years; Dora's 1932 is the upper bound of the last one and is counted there.
        {20, 1.0f, "", "", 3, {{0, {1, 0}}, {1, {1, 0}}, {2, {1, 3}}}},
        // Born up to 1931: 1850 to 1930 make R = 80, 3 buckets of 26.7: Adam (1900) in [1876.7,
        // 1903.3), Eva, Ida and Carl in the last one.
        {20, 1.0f, "", "31 DEC 1931", 3, {{0, {1, 0}}, {1, {1, 0}}, {2, {1, 2}}}},
        // Born from 1900 on: R = 32 makes one bucket.
        {20, 1.0f, "1900", "", 1, {{0, {2, 3}}}},
        // Precision 0: 75-year buckets, 82 / 75 rounds to 1.
        {20, 0.0f, "", "", 1, {{0, {3, 3}}}},
        // Born within twelve years of each other: no chart.
        {20, 1.0f, "1925", "", 0, {}},
        // Years of death 1950 to 2000: two buckets of 25; Ida's 2000 is counted in the last.
        {21, 1.0f, "", "", 2, {{0, {2, 0}}, {1, {0, 3}}}},
        // Months of birth: Eva's 10 JAN is a full date and counts, Dora's 14 JAN counts, Carl's and
        // Otto's years alone read as 1 January and do not; Adam in March, Ida in August.
        {25, 1.0f, "", "", 12, {{0, {0, 2}}, {2, {1, 0}}, {7, {0, 1}}}},
        // Months of death: Adam June, Eva February, Ida March; the years alone of Hans and Dora do
        // not count.
        {26, 1.0f, "", "", 12, {{1, {0, 1}}, {2, {0, 1}}, {5, {1, 0}}}},
        // Months of marriage: May 1925; 1955 alone does not count.
        {27, 1.0f, "", "", 12, {{4, {1, 0}}}},
        // Ages at marriage in 2-year buckets (50 of them): Adam 25, Eva 20, Carl 25, Dora 23.
        {30, 1.0f, "", "", 50, {{10, {0, 1}}, {11, {0, 1}}, {12, {2, 0}}}},
        // Ages at divorce (1960): Carl 30, Dora 28.
        {31, 1.0f, "", "", 50, {{14, {0, 1}}, {15, {1, 0}}}},
        // Parents' ages at the births of Ida (Adam 27, Eva 22) and Carl (Adam 29, Eva 24).
        {40, 1.0f, "", "", 50, {{11, {0, 1}}, {12, {0, 1}}, {13, {1, 0}}, {14, {1, 0}}}},
        // Children's ages at Adam's death (Ida 42, Carl 40) and Eva's (Ida 52, Carl 50).
        {41, 1.0f, "", "", 50, {{20, {1, 0}}, {21, {1, 0}}, {25, {0, 1}}, {26, {0, 1}}}},
        // Surviving partners: Eva at Adam's death (65), Carl at Dora's (60).
        {42, 1.0f, "", "", 50, {{30, {1, 0}}, {32, {0, 1}}}},
        // Years from marriage (5 MAY 1925) to Ida's birth (2.3) and Carl's (4.7); buckets from -10.
        {50, 1.0f, "", "", 40, {{12, {1, 0}}, {14, {1, 0}}}},
    };
    for (const Case &c : cases) {
        const StatisticsChart chart =
            build(c.type, c.precision, QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        const std::string name = "type " + std::to_string(c.type) + " p " + std::to_string(c.precision) +
                                 " from " + c.from + " to " + c.to;
        EXPECT_EQ(chart.values.size(), c.buckets) << name;
        EXPECT_EQ(countsOf(chart), c.expected) << name << ": " << describe(countsOf(chart));
        EXPECT_EQ(chart.hasPositiveValue(), !c.expected.empty()) << name;
    }
}

TEST_F(StatisticsChartBuildTest, TheAxesFollowTheStatistic)
{
    const StatisticsChart years = build(20);
    EXPECT_EQ(years.minimalValues.x(), 1850);
    EXPECT_EQ(years.maximalValues.x(), 1932);
    EXPECT_EQ(years.dividerCount.x(), 3);
    EXPECT_EQ(years.gridSize.width(), 3 * 82) << "three points per year";
    EXPECT_EQ(years.maximalValues.y(), 5) << "the largest count 3 rounds up to 5";
    EXPECT_EQ(years.dividerCount.y(), 5);
    EXPECT_FALSE(years.centeredXText);

    const StatisticsChart months = build(25);
    EXPECT_TRUE(months.centeredXText);
    EXPECT_EQ(months.minimalValues.x(), 1);
    EXPECT_EQ(months.maximalValues.x(), 13);
    EXPECT_EQ(months.gridSize.width(), 1000);

    const StatisticsChart children = build(10);
    EXPECT_EQ(children.subValuesMaxCount, 1);
    EXPECT_EQ(children.maximalValues.y(), 5);
    EXPECT_EQ(children.dividerCount.y(), 5) << "the smaller of the maximum and 10";

    const StatisticsChart none = build(7);
    EXPECT_EQ(none.subValuesMaxCount, 0) << "a type outside the table builds nothing";
    EXPECT_TRUE(none.values.empty());
}

TEST_F(StatisticsChartBuildTest, NamesAndFactsAreCategoriesWithTheirLabels)
{
    // Miller: Adam, Carl, Fred (with a leading blank) and Eva, Ida; Smith: Otto, Hans and Dora;
    // "miller" in small letters is a name of its own.
    const StatisticsChart names = build(60);
    EXPECT_EQ(names.stringsForVerticalValues, (QStringList{u"Miller"_s, u"Smith"_s, u"miller"_s}));
    EXPECT_EQ(countsOf(names), (Counts{{0, {3, 2}}, {1, {2, 1}}, {2, {0, 1}}}));
    EXPECT_EQ(names.gridSize.width(), 300);
    EXPECT_TRUE(names.centeredXText);

    // Eye colours: "blue" of a man and a woman is one category with two bars; Carl's fact without a
    // value falls into the category of facts without a value.
    const QString withoutValue = localizedString(u"_StatisticsChartPane_FactWithoutValue"_s);
    const StatisticsChart eyes = build(100);
    ASSERT_EQ(eyes.stringsForVerticalValues.size(), 2);
    const int blue = int(eyes.stringsForVerticalValues.indexOf(u"blue"_s));
    const int empty = int(eyes.stringsForVerticalValues.indexOf(withoutValue));
    ASSERT_GE(blue, 0);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(countsOf(eyes), (Counts{{blue, {1, 1}}, {empty, {1, 0}}}));

    const StatisticsChart race = build(102);
    EXPECT_EQ(race.stringsForVerticalValues, QStringList{u"Alpine"_s});
    EXPECT_EQ(countsOf(race), (Counts{{0, {0, 1}}}));

    const StatisticsChart all = build(105);
    EXPECT_EQ(all.stringsForVerticalValues.size(), 3) << "every fact: blue, Alpine and the one without value";
    EXPECT_TRUE(build(103).values.empty()) << "no skin colour recorded";
}

TEST_F(StatisticsChartBuildTest, ThousandsOfLastNamesKeepTheChartWithinItsWidth)
{
    for (int i = 0; i < StatisticsChart::maximumNameColumns + 40; ++i)
        person(u"P"_s, u"Name%1"_s.arg(i, 4, 10, QChar(u'0')));
    context().processPendingChanges();
    const StatisticsChart names = build(60);
    ASSERT_EQ(int(names.values.size()), StatisticsChart::maximumNameColumns);
    EXPECT_EQ(names.gridSize.width(), StatisticsChart::maximumNameColumns * StatisticsChart::nameColumnWidth);
    EXPECT_EQ(names.stringsForVerticalValues.first(), u"Miller"_s) << "the most frequent names are kept";
    EXPECT_EQ(names.stringsForVerticalValues[1], u"Smith"_s);
    EXPECT_EQ(names.stringsForVerticalValues[2], u"Name0000"_s) << "equal totals in name order";
}
