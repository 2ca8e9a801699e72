/*
 * Turns the stored persons into one HTML list. Persons are fetched from the context, put in order
 * by sortedPersons, and written row by row into the caller's string; the variant that returns a
 * string only wraps this. The description's switches filter allColumns once, and that filtered
 * list then drives the column widths, the headings and the cells, which keeps the three in step. A
 * missing context or a failed fetch gives a list with headings and no rows.
 */
#include "publishing/reports/PersonListReportGenerator.h"

#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "publishing/reports/HtmlEscaping.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A new value here needs an entry in allColumns and a case in the cell switch, or its cells stay
// empty.
enum class Column { BirthDate, BirthPlace, DeathDate, DeathPlace, MarriageDate, MarriagePlace };

// The key is looked up in the description as a switch, headingKey is localised for the heading,
// and isDate gives the column a fixed 100px width.
struct ColumnDescription {
    Column column;
    QString key;
    QString headingKey;
    bool isDate;
};

// The order of the entries is the order of the columns on the page. The keys repeat the strings of
// the header's key functions, so change both together.
const QList<ColumnDescription> &allColumns()
{
    static const QList<ColumnDescription> columns = {
        {Column::BirthDate, u"showBirthDate"_s, u"_PersonListReportPane_HeaderBirthDate"_s, true},
        {Column::BirthPlace, u"showBirthPlace"_s, u"_PersonListReportPane_HeaderBirthPlace"_s, false},
        {Column::DeathDate, u"showDeathDate"_s, u"_PersonListReportPane_HeaderDeathDate"_s, true},
        {Column::DeathPlace, u"showDeathPlace"_s, u"_PersonListReportPane_HeaderDeathPlace"_s, false},
        {Column::MarriageDate, u"showMarriageDate"_s, u"_PersonListReportPane_HeaderMarriageDate"_s, true},
        {Column::MarriagePlace, u"showMarriagePlace"_s, u"_PersonListReportPane_HeaderMarriagePlace"_s,
         false},
    };
    return columns;
}

// Absent values first when ascending, last when descending.
template <typename Key, typename Less>
QList<Person *> sortBy(const QList<Person *> &persons, bool ascending, Key key, Less less)
{
    using Value = decltype(key(persons.front()));
    // Each key is computed once here, so the sort compares stored values instead of asking the
    // person again at every comparison.
    std::vector<std::pair<Value, Person *>> keyed;
    keyed.reserve(persons.size());
    for (Person *person : persons)
        keyed.emplace_back(key(person), person);
    // Stable, so persons with equal keys keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        const bool hasA = bool(a.first), hasB = bool(b.first);
        // If only b has a value, ascending yields true and a goes first; descending yields false
        // and a goes last.
        if (hasA != hasB)
            return ascending ? !hasA : hasA;
        // Two absent values count as equal; going on would dereference empty optionals.
        if (!hasA)
            return false;
        // Descending swaps the arguments rather than negating the result: a negation would call
        // equal keys "less" both ways, which a sort must not be given.
        return ascending ? less(*a.first, *b.first) : less(*b.first, *a.first);
    });
    QList<Person *> sorted;
    sorted.reserve(persons.size());
    for (const auto &entry : keyed)
        sorted.append(entry.second);
    return sorted;
}

std::optional<QDateTime> dateOrNone(const QDateTime &date)
{
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

// A missing or empty text is no value.
std::optional<QString> textOrNone(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

bool stringLess(const QString &a, const QString &b)
{
    // Compares character codes, not by locale: "Zoe" comes before "adam", since Z is 90 and a is
    // 97.
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

bool dateLess(const QDateTime &a, const QDateTime &b)
{
    return a < b;
}

// A split list puts each table in a block of its own: the engine can skip laying out a block,
// but not a table.
QString openTable(const QList<ColumnDescription> &columns, bool last, bool split)
{
    QString open = split ? u"<div class=\""_s + BaseReportGenerator::reportPartClass() + u"\">"_s : QString();
    // Every table but the last drops its bottom border.
    open += last ? u"<table cellspacing=\"0\" cellpadding=\"5\" class=\"formattedtable\" "
                   u"style=\"width:100%;table-layout:fixed;\">"_s
                 : u"<table cellspacing=\"0\" cellpadding=\"5\" class=\"formattedtable\" "
                   u"style=\"width:100%;table-layout:fixed;border-bottom-width:0;\">"_s;
    // The first column, without a width, is the name. As the layout is fixed, these widths also
    // hold in later tables, which have no heading row.
    open += u"<colgroup><col>"_s;
    for (const ColumnDescription &column : columns)
        open += column.isDate ? u"<col style=\"width:100px;\">"_s : u"<col>"_s;
    open += u"</colgroup>"_s;
    return open;
}

} // namespace

QString PersonListReportGenerator::titleStringWithDescription(const QVariantMap &) const
{
    return escapedHTML(localizedString(u"_PersonListReportPaneName"_s));
}

QList<Person *> PersonListReportGenerator::sortedPersons(QList<Person *> persons, int sorting)
{
    // A missing order converts to 0, the name order. Places sort ascending, so persons without one
    // lead; dates sort descending, so undated persons come at the end.
    switch (sorting) {
    case 0:
        return sortBy(
            persons, true, [](Person *p) { return std::optional<QString>(p->fullName()); }, stringLess);
    case 1:
        return sortBy(
            persons, false, [](Person *p) { return dateOrNone(p->birthDateAsDate()); }, dateLess);
    case 2:
        return sortBy(
            persons, true, [](Person *p) { return textOrNone(p->birthLocation()); }, stringLess);
    case 3:
        return sortBy(
            persons, false, [](Person *p) { return dateOrNone(p->deathDateAsDate()); }, dateLess);
    case 4:
        return sortBy(
            persons, true, [](Person *p) { return textOrNone(p->deathLocation()); }, stringLess);
    default:
        return persons;
    }
}

QString PersonListReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    QString html;
    appendInnerPageWithDescription(html, description);
    return html;
}

void PersonListReportGenerator::appendInnerPageWithDescription(QString &html, const QVariantMap &description)
{
    QList<Person *> persons;
    if (ObjectContext *objects = context()) {
        if (Result<QList<ManagedObject *>> fetched =
                objects->executeFetchRequest(FetchRequest(u"Person"_s))) {
            persons.reserve(fetched->size());
            for (ManagedObject *object : *fetched)
                if (auto *person = dynamic_cast<Person *>(object))
                    persons.append(person);
        }
    }
    persons = sortedPersons(std::move(persons), description.value(sortingKey()).toInt());

    QList<ColumnDescription> columns;
    for (const ColumnDescription &column : allColumns())
        if (description.value(column.key).toBool())
            columns.append(column);
    const bool needsMarriage = std::any_of(columns.cbegin(), columns.cend(), [](const ColumnDescription &c) {
        return c.column == Column::MarriageDate || c.column == Column::MarriagePlace;
    });

    // Rounds up: 1000 persons give 1499 / 500 = 2 tables, 1001 give 3. No persons would give 0,
    // hence the minimum of 1, which still carries the headings.
    const qsizetype tables = std::max<qsizetype>(1, (persons.size() + rowsPerTable - 1) / rowsPerTable);
    // An estimate to avoid repeated regrowth: 1000 persons with 6 columns reserve 256 + 1000 * 360
    // characters beyond the present length.
    html.reserve(html.size() + 256 + persons.size() * (120 + 40 * columns.size()));
    const bool split = tables > 1;
    const QString closeTable = split ? u"</table></div>"_s : u"</table>"_s;
    html += openTable(columns, tables == 1, split);
    html += u"<tr><th contenteditable>"_s +
            escapedHTML(localizedString(u"_PersonListReportPane_HeaderName"_s)) + u"</th>"_s;
    for (const ColumnDescription &column : columns) {
        html += column.isDate ? u"<th contenteditable style=\"width:100px;\">"_s : u"<th contenteditable>"_s;
        html += escapedHTML(localizedString(column.headingKey)) + u"</th>"_s;
    }
    html += u"</tr>"_s;

    for (qsizetype row = 0; row < persons.size(); ++row) {
        // With 1200 persons, rows 500 and 1000 start new tables; 1000 / 500 = 2 equals tables - 1,
        // so that one is opened as the last.
        if (row > 0 && row % rowsPerTable == 0)
            html += closeTable + openTable(columns, row / rowsPerTable == tables - 1, split);
        const Person *person = persons.at(row);
        html += u"<tr><td contenteditable style=\"font-weight:bold;\">"_s;
        appendFullNameIncludingGenderIconForPerson(html, person);
        html += u"</td>"_s;
        // Looked up once per row and only if a marriage column is shown; date and place thus come
        // from the same event.
        const FamilyEvent *marriage =
            needsMarriage ? person->findFirstFamilyEventOfType(FamilyEvent::marriageType) : nullptr;
        for (const ColumnDescription &column : columns) {
            std::optional<QString> value;
            switch (column.column) {
            case Column::BirthDate:
                value = person->birthDate();
                break;
            case Column::BirthPlace:
                value = person->birthLocation();
                break;
            case Column::DeathDate:
                value = person->deathDate();
                break;
            case Column::DeathPlace:
                value = person->deathLocation();
                break;
            case Column::MarriageDate:
                if (marriage)
                    value = marriage->date();
                break;
            case Column::MarriagePlace:
                if (marriage)
                    value = marriage->locationString();
                break;
            }
            // The cell is written even without a value, or later values would slip into the wrong
            // column.
            html += u"<td contenteditable>"_s;
            if (value)
                appendEscapedHTML(html, *value);
            html += u"</td>"_s;
        }
        html += u"</tr>"_s;
    }
    html += closeTable;
}
