/*
 * Turns the records of a database into the columns of one statistics chart. A build clears the
 * previous result, picks one builder by the type number and finally thins out the horizontal
 * dividers. A builder lays equal buckets along the x axis, adds its records to them in one or two
 * series and then derives the y range from the fullest bucket. That order is binding: an amount
 * added before the buckets exist is lost, and a y range taken too early misses what follows.
 * Drawing code can then map values to points through the stored ranges and the grid rectangle.
 */
#include "charts/StatisticsChart.h"

#include "model/ChildRelation.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonFact.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

// A bucket stores sub values only up to the highest series set so far, so an index beyond them
// reads as 0, the same as a series nothing was counted in.
float StatisticsChartValue::valueAtSubValue(int index) const
{
    return index >= 0 && size_t(index) < m_subValues.size() ? m_subValues[size_t(index)] : 0.0f;
}

void StatisticsChartValue::setValueAtSubValueIndex(float value, int index)
{
    if (index < 0)
        return;
    // Grows the list on demand and fills the gap with zeros: setting series 1 in an empty bucket
    // leaves 0 for series 0. A negative index is ignored.
    if (size_t(index) >= m_subValues.size())
        m_subValues.resize(size_t(index) + 1, 0.0f);
    m_subValues[size_t(index)] = value;
}

float StatisticsChartValue::largestSubValue() const
{
    // Starting from 0 means that an empty bucket gives 0 and negative values do not show.
    float largest = 0;
    for (const float value : m_subValues)
        largest = std::max(largest, value);
    return largest;
}

namespace StatisticsTypes {

namespace {

// The title key is built from the number, so a new type needs a matching text. A null axis name
// gives an empty key instead of the bare prefix.
Type row(int type, const char *x, const char *y, Colours colours)
{
    return {type, u"_StatisticsChartPane_Type%1"_s.arg(type),
            x ? u"_StatisticsChartPane_"_s + QLatin1StringView(x) : QString(),
            y ? u"_StatisticsChartPane_"_s + QLatin1StringView(y) : QString(), colours};
}

} // namespace

const std::vector<Type> &offeredTypes()
{
    // Built once at the first call and not changed afterwards, which is what lets typeFor() hand
    // out pointers into it.
    static const std::vector<Type> types = [] {
        std::vector<Type> rows = {
            row(0, "PersonsDeadAgeXAxisLabel", "PersonsDeadAgeYAxisLabel", Colours::Gender),
            row(1, "PersonsDeadAgeXAxisLabel", "PersonsDeadAgeYAxisLabel", Colours::Gender),
            row(10, "ChildPerFamilyXAxisLabel", "ChildPerFamilyYAxisLabel", Colours::Child),
            row(20, "BirthOrDeathYearXAxisLabel", "BirthOrDeathYearYAxisLabel", Colours::Gender),
            row(21, "BirthOrDeathYearXAxisLabel", "BirthOrDeathYearYAxisLabel", Colours::Gender),
            row(25, "BirthOrDeathMonthXAxisLabel", "BirthOrDeathMonthYAxisLabel", Colours::Gender),
            row(26, "BirthOrDeathMonthXAxisLabel", "BirthOrDeathMonthYAxisLabel", Colours::Gender),
            row(27, "BirthOrDeathMonthXAxisLabel", "BirthOrDeathMonthYAxisLabel", Colours::Single),
            row(30, "MarriageAgeXAxisLabel", "MarriageAgeYAxisLabel", Colours::Gender),
            row(31, "MarriageAgeXAxisLabel", "MarriageAgeYAxisLabel", Colours::Gender),
            row(40, "AgeOfParentsAtBirthXAxisLabel", "AgeOfParentsAtBirthYAxisLabel", Colours::Gender),
            row(41, "AgeOfChildsAtParentsDeathXAxisLabel", "AgeOfChildsAtParentsDeathYAxisLabel",
                Colours::Gender),
            row(42, "AgeOfPartnerAtPartnersDeathXAxisLabel", "AgeOfPartnerAtPartnersDeathYAxisLabel",
                Colours::Gender),
            row(50, "TimeBetweenMarriageAndBirthOfChildXAxisLabel",
                "TimeBetweenMarriageAndBirthOfChildYAxisLabel", Colours::Single),
            row(60, "NamesXAxisLabel", "NamesYAxisLabel", Colours::Gender),
        };
        // 100 to 104 one kind of fact each; 105 every fact.
        for (int type = 100; type <= 105; ++type)
            rows.push_back(row(type, "FactsYAxisLabel", nullptr, Colours::Gender));
        return rows;
    }();
    return types;
}

// Answers null for a number without a row. The pointer stays valid for the rest of the run, as it
// leads into one of two static objects.
const Type *typeFor(int type)
{
    const std::vector<Type> &types = offeredTypes();
    for (const Type &row : types) {
        if (row.type == type)
            return &row;
    }
    // 106 to 119 count every fact, as 105 does.
    if (type >= 106 && type <= 119) {
        // The inner call for 105 returns from the loop above and never gets to this static, so its
        // initialization does not re-enter itself. The row keeps type 105, whichever number from
        // 106 to 119 was asked for.
        static const Type allFacts = [] {
            Type row = *typeFor(105);
            row.titleKey = u"_StatisticsChartPane_Type105"_s;
            return row;
        }();
        return &allFacts;
    }
    return nullptr;
}

} // namespace StatisticsTypes

namespace {

// Reads all objects of the entity that really are a T. A failed fetch gives an empty list, so a
// builder cannot tell it from a database without such records.
template <typename T> QList<T *> fetchAll(ObjectContext &context, const QString &entity)
{
    QList<T *> found;
    if (const auto fetched = context.executeFetchRequest(FetchRequest(entity))) {
        found.reserve(fetched->size());
        for (ManagedObject *object : *fetched) {
            if (auto *typed = dynamic_cast<T *>(object))
                found.push_back(typed);
        }
    }
    return found;
}

// The families with the persons and child relations they reach, read kind by kind in one go: one
// query per kind, where reaching them through the families would read each row alone. With
// events, the family events too.
QList<Family *> fetchFamiliesWithMembers(ObjectContext &context, bool events)
{
    // Family has to stay the first request, because only the front result is turned into the
    // answer; the others are there to load the related objects.
    QList<FetchRequest> requests = {FetchRequest(u"Family"_s), FetchRequest(u"Person"_s),
                                    FetchRequest(u"ChildRelation"_s)};
    if (events)
        requests.append(FetchRequest(u"FamilyEvent"_s));
    QList<Family *> found;
    if (const auto fetched = context.executeFetchRequests(requests)) {
        found.reserve(fetched->front().size());
        for (ManagedObject *object : fetched->front()) {
            if (auto *family = dynamic_cast<Family *>(object))
                found.push_back(family);
        }
    }
    return found;
}

// Cuts spaces and tabs only; unlike QString::trimmed(), it leaves line breaks and other white
// space in place. A text of blanks alone becomes empty.
QString trimmedBlanksAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Can be called again on the same object: everything a builder writes is reset first, so nothing
// of the previous type shows through. The grid size is part of this, as some builders change its
// width.
void StatisticsChart::build(ObjectContext &context, const Options &options)
{
    m_options = options;
    stringsForVerticalValues.clear();
    centeredXText = false;
    subValuesMaxCount = 0;
    gridOrigin = QPointF(50, 50);
    gridSize = QSizeF(1000, 700);
    values.clear();
    minimalValues = maximalValues = dividerCount = QPointF();

    const int type = options.type;
    // The cast makes one comparison test both ends of the range: a type of -1 becomes a huge
    // unsigned number and fails. A number that no branch takes leaves the chart without buckets.
    if (unsigned(type) <= 1)
        buildChartForPersonDeadAge(context);
    else if (type == 10)
        buildChartForChildPerFamily(context);
    else if (unsigned(type - 20) <= 1)
        buildChartForBirthOrDeathYear(context);
    else if (unsigned(type - 25) <= 1)
        buildChartForBirthOrDeathMonth(context);
    else if (type == 27)
        buildChartForMarriageMonth(context);
    else if (unsigned(type - 30) <= 1)
        buildChartForMarriageAge(context);
    else if (type == 40)
        buildChartForAgeOfParentsAtBirth(context);
    else if (type == 41)
        buildChartForAgeOfChildAtParentsDeath(context);
    else if (type == 42)
        buildChartForAgeOfPartnerAtDeathOfPartner(context);
    else if (type == 50)
        buildChartForTimeBetweenMarriageAndBirthOfChild(context);
    else if (type == 60)
        buildChartForNames(context);
    else if (unsigned(type - 100) <= 19)
        buildChartForFacts(context);
    // Must follow the builder, which sets the divider count that is reduced here.
    prepareChartValues();
}

// Replaces the buckets with count ranges of equal width that cover length units from start.
// Without a positive count and length there are none, and every later add() then has no effect.
void StatisticsChart::allocateValues(int count, int start, int length)
{
    values.clear();
    if (length < 1 || count < 1)
        return;
    const float step = float(length) / float(count);
    values.reserve(size_t(count));
    // Each start is computed from the index rather than by adding up steps, so rounding errors do
    // not pile up. A length of 100 in 50 buckets gives starts 0, 2, 4 and so on.
    for (int i = 0; i < count; ++i)
        values.emplace_back(float(start) + float(i) * step, step);
}

// Answers null for a value outside all buckets. The pointer is good only until the buckets are
// allocated again.
StatisticsChartValue *StatisticsChart::statisticsChartValueForRangeValue(int value)
{
    // The buckets are in X order and of one width: the candidate is found by division, then its
    // neighbours settle what rounding left open.
    if (values.empty())
        return nullptr;
    const float x = float(value);
    const float start = values.front().rangeStart();
    const float step = values.front().rangeLength();
    // With start 0 and a width of 2, the value 37 gives guess 18, and buckets 17 to 19 are tested;
    // 18, which begins at 36, takes it.
    const long guess = step > 0 ? long(std::floor((x - start) / step)) : 0;
    for (long i = std::max(0L, guess - 1); i <= guess + 1 && i < long(values.size()); ++i) {
        if (values[size_t(i)].isNumberInsideRange(x))
            return &values[size_t(i)];
    }
    return nullptr;
}

// Counts by reading the old sum and writing it back increased. x is cut to a whole number first,
// so an age of 36.9 is looked up as 36. A value no bucket covers is dropped silently, and several
// builders rely on that instead of checking the range themselves.
void StatisticsChart::add(float amount, float x, int series)
{
    if (StatisticsChartValue *bucket = statisticsChartValueForRangeValue(int(x)))
        bucket->setValueAtSubValueIndex(bucket->valueAtSubValue(series) + amount, series);
}

// Rounds the highest column up to a step that grows with it, so that the axis ends on an even
// number: 7 gives 10, 130 gives 150, 1200 gives 1250. It compares single series, not the sum of a
// bucket's series. With nothing counted it is 0.
float StatisticsChart::largestValue() const
{
    float largest = 0;
    for (const StatisticsChartValue &value : values)
        largest = std::max(largest, value.largestSubValue());
    const float step = largest > 1000 ? 250 : largest > 100 ? 25 : 5;
    return std::ceil(largest / step) * step;
}

// Looks only at the series the current type uses; a series a bucket never received reads as 0.
bool StatisticsChart::hasPositiveValue() const
{
    for (const StatisticsChartValue &value : values) {
        for (int series = 0; series < subValuesMaxCount; ++series) {
            if (value.valueAtSubValue(series) > 0)
                return true;
        }
    }
    return false;
}

void StatisticsChart::prepareChartValues()
{
    // Halves the number of dividers until they are at least 25 units apart: 150 on a height of 700
    // goes to 75, 37.5 and then 18.75, about 37 units each. The count may therefore end up
    // fractional. The test for a positive count comes first to avoid dividing by zero.
    while (dividerCount.y() > 0 && gridSize.height() / dividerCount.y() < 25)
        dividerCount.setY(dividerCount.y() / 2);
}

// Maps a chart value to a point of the grid, with y turned round because drawing coordinates grow
// downwards. In a grid 700 high from y 50 with a range of 0 to 100, the value 25 lies at 50 + 700
// - 175 = 575. An empty range puts the point on the left or the bottom edge instead of dividing by
// zero.
QPointF StatisticsChart::absolutePoint(float x, float y) const
{
    const double spanX = maximalValues.x() - minimalValues.x();
    const double spanY = maximalValues.y() - minimalValues.y();
    const double px = gridOrigin.x() + (spanX != 0 ? (x - minimalValues.x()) * gridSize.width() / spanX : 0);
    const double py = gridOrigin.y() + gridSize.height() -
                      (spanY != 0 ? (y - minimalValues.y()) * gridSize.height() / spanY : 0);
    return {px, py};
}

// A record without the date does not pass while a limit is set: nothing says it lies inside.
bool StatisticsChart::passesLimits(const QDateTime &date) const
{
    const bool from = m_options.fromYearDate.isValid();
    const bool to = m_options.toYearDate.isValid();
    if (!from && !to)
        return true;
    if (!date.isValid())
        return false;
    // Both limits are inclusive, and a limit that is not set does not restrict its side.
    return (!from || m_options.fromYearDate <= date) && (!to || date <= m_options.toYearDate);
}

// Call it after the last add(). The lower end stays at the 0 that build() set. One divider per
// unit is asked for here; prepareChartValues() reduces that to what fits.
void StatisticsChart::setYRange()
{
    const float largest = largestValue();
    maximalValues.setY(largest);
    dividerCount.setY(std::ceil(largest));
}

// Prepares the x axis and has to run before the first add(), as it throws away the existing
// buckets. The series count is only noted; the buckets grow their sub values as amounts arrive. A
// call with count 12, start 1 and length 12 gives buckets one unit wide on an axis from 1 to 13.
void StatisticsChart::setBuckets(int series, bool centred, int count, int start, int length)
{
    subValuesMaxCount = series;
    centeredXText = centred;
    allocateValues(count, start, length);
    minimalValues.setX(start);
    maximalValues.setX(start + length);
    dividerCount.setX(count);
}

void StatisticsChart::setMarriageAgeBuckets()
{
    // Covers the ages from 0 up to 100: precision 0 gives 5 buckets of 20 years, precision 1 gives
    // 50 buckets of 2 years.
    setBuckets(2, false, int(std::roundf(45 * m_options.precision + 5)), 0, 100);
}

// Serves two types: 0 counts the living and 1 the dead. The year limits are applied to the birth
// date in both cases.
void StatisticsChart::buildChartForPersonDeadAge(ObjectContext &context)
{
    // For a highest age of 100, precision 0 gives 10 buckets of ten years and precision 1 gives 20
    // buckets of five.
    const float f = 0.1f * m_options.precision + 0.1f;
    const int A = m_options.maxPersonAge;
    setBuckets(2, false, int(lroundf(f * float(A))), 0, A);
    const bool living = m_options.type == 0;
    for (const Person *person : fetchAll<Person>(context, u"Person"_s)) {
        if (!passesLimits(person->birthDateAsDate()) || person->isLiving() != living)
            continue;
        bool capped = false;
        const double age = person->getPersonsAge(&capped);
        // An age of 0 is not counted, nor is one reported as capped. Ages from A upwards need no
        // test, as they find no bucket.
        if (age == 0 || capped)
            continue;
        add(1, float(age), person->isFemale() ? 1 : 0);
    }
    setYRange();
}

void StatisticsChart::buildChartForChildPerFamily(ObjectContext &context)
{
    // One bucket for each number of children from 0 to 15; a larger family finds none.
    setBuckets(1, true, 16, 0, 16);
    for (const Family *family : fetchFamiliesWithMembers(context, false)) {
        const Person *representative = family->representativePerson();
        // The limits apply to the birth of the representative person. A family without one passes
        // an invalid date, which is accepted only while no limit is set.
        if (!passesLimits(representative ? representative->birthDateAsDate() : QDateTime()))
            continue;
        add(1, float(family->childRelations().size()), 0);
    }
    const float largest = largestValue();
    maximalValues.setY(largest);
    // Sets its own y range to allow at most 10 dividers: a highest column of 25 gets 10 of them,
    // where setYRange() would ask for 25.
    dividerCount.setY(std::min(largest, 10.0f));
}

// Collects the years before it makes any bucket, because the x range runs from the earliest to the
// latest year found. The limits apply to the date being counted, so the death chart tests the date
// of death.
void StatisticsChart::buildChartForBirthOrDeathYear(ObjectContext &context)
{
    subValuesMaxCount = 2;
    const bool births = m_options.type == 20;
    struct Counted {
        int year;
        int series;
    };
    std::vector<Counted> counted;
    int first = 0;
    int last = 0;
    for (const Person *person : fetchAll<Person>(context, u"Person"_s)) {
        const QDateTime date = births ? person->birthDateAsDate() : person->deathDateAsDate();
        if (!date.isValid() || !passesLimits(date))
            continue;
        const int year = date.toLocalTime().date().year();
        // The first record sets both ends, so that the initial 0 does not count as a year.
        if (counted.empty())
            first = last = year;
        first = std::min(first, year);
        last = std::max(last, year);
        counted.push_back({year, person->isFemale() ? 1 : 0});
    }
    if (counted.empty())
        return;
    const int span = last - first;
    // A bucket is meant to span 75 years at precision 0 and 25 at precision 1. For 1800 to 1950 at
    // precision 1 that makes 150 / 25 = 6 buckets.
    const float bucketYears = (1 - m_options.precision) * 50 + 25;
    setBuckets(2, false, int(lroundf(float(span) / bucketYears)), first, span);
    // Replaces the default width by 3 units per year, so 150 years take 450 units and a longer
    // period gives a wider chart.
    gridSize.setWidth(3.0 * span);
    for (const Counted &record : counted) {
        // The last year found lies on the upper bound of the half-open last bucket; it belongs to it.
        if (record.year == last && !values.empty()) {
            StatisticsChartValue &bucket = values.back();
            bucket.setValueAtSubValueIndex(bucket.valueAtSubValue(record.series) + 1, record.series);
        } else {
            add(1, float(record.year), record.series);
        }
    }
    setYRange();
}

namespace {

// The month of a dated record, or 0 when it does not count: a date within the first 13 days of a
// year may be a year alone read as 1 January (or a month alone), so it counts only when its text
// names a full date; the first day of the year never counts.
int monthToCount(const QDateTime &date, const std::optional<QString> &text)
{
    const QDate local = date.toLocalTime().date();
    const int day = local.dayOfYear();
    if (day <= 1)
        return 0;
    // From day 14 on the text is not parsed at all: 20 January counts by its date alone, while 5
    // January counts only if its text holds up as a full date.
    if (day < 14 && !DateParser::dateFromStringOnlyParseFullDates(text.value_or(QString()), true).isValid())
        return 0;
    return local.month();
}

} // namespace

void StatisticsChart::buildChartForBirthOrDeathMonth(ObjectContext &context)
{
    // The buckets start at 1, so the month number itself is the x value: March falls into the
    // bucket from 3 to 4.
    setBuckets(2, true, 12, 1, 12);
    const bool births = m_options.type == 25;
    for (const Person *person : fetchAll<Person>(context, u"Person"_s)) {
        const QDateTime date = births ? person->birthDateAsDate() : person->deathDateAsDate();
        if (!date.isValid() || !passesLimits(date))
            continue;
        // The 0 that stands for a date not to be counted ends here, before it can reach add().
        if (const int month = monthToCount(date, births ? person->birthDate() : person->deathDate()))
            add(1, float(month), person->isFemale() ? 1 : 0);
    }
    setYRange();
}

// Counts each family once, in a single series, by the month of its marriage. The limits apply to
// the marriage date, not to a birth.
void StatisticsChart::buildChartForMarriageMonth(ObjectContext &context)
{
    setBuckets(1, true, 12, 1, 12);
    for (const Family *family : fetchAll<Family>(context, u"Family"_s)) {
        const QDateTime date = family->marriageDateAsDate();
        if (!date.isValid() || !passesLimits(date))
            continue;
        if (const int month = monthToCount(date, family->marriageDate()))
            add(1, float(month), 0);
    }
    setYRange();
}

// Handles marriages for type 30 and divorces for the other type. Only the first event of that kind
// in a family is looked at, and each partner is then counted separately, the man in series 0 and
// the woman in series 1.
void StatisticsChart::buildChartForMarriageAge(ObjectContext &context)
{
    setMarriageAgeBuckets();
    const int eventType = FamilyEvent::eventTypeForKey(m_options.type == 30 ? u"_FamilyEvent_Marriage"_s
                                                                            : u"_FamilyEvent_Divorced"_s);
    for (const Family *family : fetchFamiliesWithMembers(context, true)) {
        const auto *event = dynamic_cast<const Event *>(family->firstEventOfType(eventType));
        if (!event)
            continue;
        const Person *partners[2] = {family->man(), family->woman()};
        for (int series = 0; series < 2; ++series) {
            const Person *partner = partners[series];
            // The limits concern the partner's birth, so one partner may be counted while the
            // other is left out.
            if (!partner || !passesLimits(partner->birthDateAsDate()))
                continue;
            // Rounded to the nearest year, not cut: 24.6 counts as 25. The test below drops what
            // rounds to 0 or less and to 100 or more.
            const long age = lroundf(float(partner->ageAtEvent(event)));
            if (age >= 1 && age <= 99)
                add(1, float(age), series);
        }
    }
    setYRange();
}

// The parents' dates are read and converted once per family and each child's birth once, not once
// per pair: a date in local time costs a time-zone lookup at each conversion.
void StatisticsChart::buildChartForAgeOfParentsAtBirth(ObjectContext &context)
{
    setMarriageAgeBuckets();
    for (const Family *family : fetchFamiliesWithMembers(context, false)) {
        const Person *parents[2] = {family->man(), family->woman()};
        // An empty entry stands for a parent who is missing, has no birth date or lies outside the
        // limits. The rest of the method needs to test only that.
        std::optional<qint64> parentBirths[2];
        for (int series = 0; series < 2; ++series) {
            const QDateTime birth = parents[series] ? parents[series]->birthDateAsDate() : QDateTime();
            if (birth.isValid() && passesLimits(birth))
                parentBirths[series] = birth.toMSecsSinceEpoch();
        }
        // Without a usable parent the children's dates would be converted for nothing.
        if (!parentBirths[0] && !parentBirths[1])
            continue;
        for (const Person *child : family->allChildsInFamily()) {
            const QDateTime birth = child->birthDateAsDate();
            if (!birth.isValid())
                continue;
            const qint64 born = birth.toMSecsSinceEpoch();
            for (int series = 0; series < 2; ++series) {
                if (!parentBirths[series])
                    continue;
                const int age = int(Person::yearsBetweenInstants(*parentBirths[series], born));
                // A parent is counted once per dated child, so three children add three ages. Ages
                // outside 1 to 99 are left out, among them those of a child dated before its
                // parent.
                if (age >= 1 && age <= 99)
                    add(1, float(age), series);
            }
        }
    }
    setYRange();
}

// Counts how old each child was when a parent died, in series 0 for the man's death and series 1
// for the woman's. A child with both deaths known is counted twice, once in each series.
void StatisticsChart::buildChartForAgeOfChildAtParentsDeath(ObjectContext &context)
{
    setMarriageAgeBuckets();
    for (const Family *family : fetchFamiliesWithMembers(context, false)) {
        const Person *parents[2] = {family->man(), family->woman()};
        std::optional<qint64> parentDeaths[2];
        for (int series = 0; series < 2; ++series) {
            const Person *parent = parents[series];
            // The limits test the parent's birth date, although the age is taken at the parent's
            // death. A parent outside them leaves an empty entry, as one without a date of death
            // does.
            if (!parent || !passesLimits(parent->birthDateAsDate()))
                continue;
            const QDateTime death = parent->deathDateAsDate();
            if (death.isValid())
                parentDeaths[series] = death.toMSecsSinceEpoch();
        }
        if (!parentDeaths[0] && !parentDeaths[1])
            continue;
        for (const Person *child : family->allChildsInFamily()) {
            const QDateTime birth = child->birthDateAsDate();
            if (!birth.isValid())
                continue;
            const qint64 born = birth.toMSecsSinceEpoch();
            for (int series = 0; series < 2; ++series) {
                // Unlike the chart of the parents' ages, this one has no test for 1 to 99: age 0
                // counts here, and 100 or more finds no bucket.
                if (parentDeaths[series])
                    add(1, float(Person::yearsBetweenInstants(born, *parentDeaths[series])), series);
            }
        }
    }
    setYRange();
}

// Each couple is tried both ways round, with the series belonging to the one who lived on: series
// 0 is the man's age at the woman's death.
void StatisticsChart::buildChartForAgeOfPartnerAtDeathOfPartner(ObjectContext &context)
{
    setMarriageAgeBuckets();
    for (const Family *family : fetchFamiliesWithMembers(context, false)) {
        const Person *partners[2] = {family->man(), family->woman()};
        for (int series = 0; series < 2; ++series) {
            const Person *survivor = partners[series];
            const Person *deceased = partners[1 - series];
            if (!survivor || !deceased)
                continue;
            const QDateTime birth = survivor->birthDateAsDate();
            const QDateTime partnersDeath = deceased->deathDateAsDate();
            if (!birth.isValid() || !partnersDeath.isValid() || !passesLimits(birth))
                continue;
            const QDateTime ownDeath = survivor->deathDateAsDate();
            // A partner who died earlier or at the same instant did not survive the other and is
            // skipped, so at most one of the two is counted if both dates are known. Without a
            // date of death of their own, the partner is taken as surviving.
            if (ownDeath.isValid() && !(ownDeath > partnersDeath))
                continue;
            add(1, float(survivor->ageAtDate(partnersDeath)), series);
        }
    }
    setYRange();
}

void StatisticsChart::buildChartForTimeBetweenMarriageAndBirthOfChild(ObjectContext &context)
{
    // One bucket per year from 10 years before the marriage to 30 after it; the range starts below
    // zero because a child may be born before the marriage.
    setBuckets(1, false, 40, -10, 40);
    for (const Family *family : fetchFamiliesWithMembers(context, false)) {
        const QDateTime marriage = family->marriageDateAsDate();
        if (!marriage.isValid() || !passesLimits(marriage))
            continue;
        for (const ChildRelation *relation : family->childRelations()) {
            const Person *child = relation->child();
            // Only relations of type 0 count, and only with a dated child.
            if (relation->relationType() != 0 || !child || !child->birthDateAsDate().isValid())
                continue;
            // Measured in years of 365 days, so 730 days give 2. A birth before the marriage makes
            // the number negative.
            const double years = double(marriage.secsTo(child->birthDateAsDate())) / 60 / 60 / 24 / 365;
            add(1, float(years), 0);
        }
    }
    setYRange();
}

// Makes one column per distinct value text. The columns are known only after all facts have been
// read, so the counts are gathered in a map first and moved into buckets at the end.
void StatisticsChart::buildChartForFacts(ObjectContext &context)
{
    // The order is fixed by the type numbers: type 100 uses the first key and type 104 the last.
    static const char *const kinds[] = {"_PersonFact_EyeColor", "_PersonFact_NationalOrTribalOrigin",
                                        "_PersonFact_Race", "_PersonFact_SkinColor", "_PersonFact_CasteName"};
    const int index = m_options.type - 100;
    // From type 105 on there is no key; -1 switches off the filter below, and every fact counts.
    const int factType = index < 5 ? PersonFact::factTypeForKey(QLatin1StringView(kinds[index])) : -1;
    // Categories by value text in its own sort order, so that the columns keep their places from
    // one rebuild to the next; facts without a value text share one category.
    const QString withoutValue = localizedString(u"_StatisticsChartPane_FactWithoutValue"_s);
    QMap<QString, std::pair<int, int>> counts; // male, female
    for (const PersonFact *fact : fetchAll<PersonFact>(context, u"PersonFact"_s)) {
        if (factType >= 0 && fact->type() != factType)
            continue;
        const QString value = fact->value().isEmpty() ? withoutValue : fact->value();
        auto &count = counts[value];
        const Person *person = fact->person();
        // Only a fact of a female person goes into the second count. All others go into the first,
        // a fact without a person included.
        if (person && person->isFemale())
            ++count.second;
        else
            ++count.first;
    }
    const int k = int(counts.size());
    // The column's index is its x value: bucket i runs from i to i + 1. Without any fact k is 0
    // and no bucket is made.
    setBuckets(2, true, k, 0, k);
    int i = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it, ++i) {
        // The finished counts are added in one go, and the label is appended in the same pass, so
        // label i belongs to bucket i.
        add(float(it->first), float(i), 0);
        add(float(it->second), float(i), 1);
        stringsForVerticalValues.push_back(it.key());
    }
    setYRange();
}

// Counts persons by last name and shows the most frequent names, one column each. Names differing
// only in case are separate columns, as the text is compared exactly.
void StatisticsChart::buildChartForNames(ObjectContext &context)
{
    struct Name {
        QString lastName;
        int male = 0;
        int female = 0;
        int total() const { return male + female; }
    };
    QHash<QString, Name> names;
    for (const Person *person : fetchAll<Person>(context, u"Person"_s)) {
        const QString lastName = trimmedBlanksAndTabs(person->lastName());
        if (lastName.isEmpty())
            continue;
        // Creates an entry with zero counts when the name comes up for the first time.
        Name &name = names[lastName];
        name.lastName = lastName;
        ++(person->isFemale() ? name.female : name.male);
    }
    // Iterating over a QHash yields its values in no fixed order, hence the copy to a vector that
    // can be sorted.
    std::vector<Name> sorted(names.cbegin(), names.cend());
    // Largest totals first; equal totals by name, so that the order is the same every time.
    std::sort(sorted.begin(), sorted.end(), [](const Name &a, const Name &b) {
        return a.total() != b.total() ? a.total() > b.total() : a.lastName < b.lastName;
    });
    // Cut only after sorting, so that the names dropped are the rarest ones.
    if (sorted.size() > size_t(maximumNameColumns))
        sorted.resize(size_t(maximumNameColumns));
    const int k = int(sorted.size());
    setBuckets(2, true, k, 0, k);
    // Gives every column the same width, so the chart grows with the number of names instead of
    // squeezing them into the default width.
    gridSize.setWidth(nameColumnWidth * float(k));
    for (int i = 0; i < k; ++i) {
        add(float(sorted[size_t(i)].male), float(i), 0);
        add(float(sorted[size_t(i)].female), float(i), 1);
        // Appended in bucket order, so that label i names column i.
        stringsForVerticalValues.push_back(sorted[size_t(i)].lastName);
    }
    setYRange();
}
