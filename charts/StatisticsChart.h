#pragma once
// The numbers behind the statistics chart: the buckets along the X axis with one count per series,
// the axis ranges and grid divisions, and one builder per statistic that counts the document's
// records into the buckets. Widget-free: the chart pane reads the fields back and draws the grid
// and the series on its layer.

#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

class ObjectContext;

// One bucket: a half-open range of X values and one count per series.
class StatisticsChartValue {
public:
    StatisticsChartValue(float rangeStart, float rangeLength)
        : m_rangeStart(rangeStart), m_rangeLength(rangeLength)
    {
    }

    float rangeStart() const { return m_rangeStart; }
    float rangeLength() const { return m_rangeLength; }
    bool isNumberInsideRange(float x) const { return m_rangeStart <= x && x < m_rangeStart + m_rangeLength; }
    // 0 for a series without an entry.
    float valueAtSubValue(int index) const;
    void setValueAtSubValueIndex(float value, int index);
    // Never below 0.
    float largestSubValue() const;

private:
    std::vector<float> m_subValues;
    float m_rangeStart;
    float m_rangeLength;
};

namespace StatisticsTypes {

// How the series are coloured: men and women, the children's colour, or one colour for all.
enum class Colours { Black, Gender, Child, Single };

struct Type {
    int type;
    QString titleKey;
    QString xAxisLabelKey; // empty: no label
    QString yAxisLabelKey;
    Colours colours;
};

// The statistics the type pop-up offers, in its order.
const std::vector<Type> &offeredTypes();
// The row of the type table for the type number; nullptr for a number outside it.
const Type *typeFor(int type);

} // namespace StatisticsTypes

class StatisticsChart {
public:
    // The option values a build reads.
    struct Options {
        int type = 1;
        float precision = 1.0f;
        QDateTime fromYearDate; // invalid: no limit
        QDateTime toYearDate;
        int maxPersonAge = 120;
    };

    // The most last names the names statistic shows (the most frequent ones), so that the chart of
    // a tree with thousands of names keeps a width a layer can hold.
    static constexpr int maximumNameColumns = 250;
    // The points per column of the names statistic.
    static constexpr float nameColumnWidth = 100;

    // Resets the grid fields and the labels, then runs the builder of the type (none for a type
    // outside the table), then halves the Y divisions until the rows are at least 25 points high.
    void build(ObjectContext &context, const Options &options);

    // Buckets.
    void allocateValues(int count, int start, int length);
    StatisticsChartValue *statisticsChartValueForRangeValue(int value);
    // Adds the amount to the series of the bucket holding x truncated toward zero; dropped when no
    // bucket holds it.
    void add(float amount, float x, int series);
    // The largest count rounded up to a step of 5, 25 or 250.
    float largestValue() const;
    bool hasPositiveValue() const;

    // While the rows are lower than 25 points, halve the number of Y divisions.
    void prepareChartValues();
    // A data point in layer points, y pointing down.
    QPointF absolutePoint(float x, float y) const;

    int subValuesMaxCount = 0;
    std::vector<StatisticsChartValue> values;
    QStringList stringsForVerticalValues;
    bool centeredXText = false;
    QSizeF gridSize{1000, 700};
    QPointF gridOrigin{50, 50};
    QPointF minimalValues;
    QPointF maximalValues;
    QPointF dividerCount;

private:
    bool passesLimits(const QDateTime &date) const;
    void setYRange();
    // The series, whether the X labels stand centred, and the buckets with the X axis over them.
    void setBuckets(int series, bool centred, int count, int start, int length);
    void setMarriageAgeBuckets();

    void buildChartForPersonDeadAge(ObjectContext &context);
    void buildChartForChildPerFamily(ObjectContext &context);
    void buildChartForBirthOrDeathYear(ObjectContext &context);
    void buildChartForBirthOrDeathMonth(ObjectContext &context);
    void buildChartForMarriageMonth(ObjectContext &context);
    void buildChartForMarriageAge(ObjectContext &context);
    void buildChartForAgeOfParentsAtBirth(ObjectContext &context);
    void buildChartForAgeOfChildAtParentsDeath(ObjectContext &context);
    void buildChartForAgeOfPartnerAtDeathOfPartner(ObjectContext &context);
    void buildChartForTimeBetweenMarriageAndBirthOfChild(ObjectContext &context);
    void buildChartForFacts(ObjectContext &context);
    void buildChartForNames(ObjectContext &context);

    Options m_options;
};
