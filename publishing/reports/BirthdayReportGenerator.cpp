/*
 * Builds the birthday list in one pass over all persons, ordered by the sorting number each person
 * gives for its birthday. Persons first pass tests on the date text and the number, then the parse
 * of the full date; those left are written under a heading that opens when the month changes. The
 * grouping depends on the sort: if it did not bring equal months together, a month would get
 * several headings.
 */
#include "publishing/reports/BirthdayReportGenerator.h"

#include "model/DateParser.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportData.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

QString BirthdayReportGenerator::titleStringWithDescription(const QVariantMap &) const
{
    return escapedHTML(localizedString(u"_BirthdaysReportPaneName"_s));
}

QString BirthdayReportGenerator::innerGeneratePageWithDescription(const QVariantMap &description)
{
    std::vector<std::pair<double, Person *>> persons;
    for (Person *person : ReportData::allPersons(context()))
        persons.emplace_back(person->birthdaySorting(), person);
    // Only the number is compared, so persons with equal numbers keep the order of allPersons; the
    // pair's own comparison would go on to the pointers.
    std::stable_sort(persons.begin(), persons.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const bool onlyLiving = description.value(u"showOnlyLivingPersons"_s).toBool();
    const QLocale locale;
    QString html;
    // No valid date has month 0, so 0 also means that no div is open yet.
    int previousMonth = 0;
    for (const auto &[sorting, person] : persons) {
        const std::optional<QString> text = person->birthDate();
        if (!text || text->size() <= 3 || sorting < 1.0 || (onlyLiving && !person->isLiving()))
            continue;
        const QDateTime date = DateParser::dateFromStringOnlyParseFullDates(*text, true);
        if (!date.isValid())
            continue;
        const int month = date.date().month();
        if (month != previousMonth) {
            if (previousMonth)
                html += u"</div>"_s;
            html +=
                u"<h2>"_s + escapedHTML(locale.standaloneMonthName(month)) + u"</h2><div contentEditable>"_s;
            previousMonth = month;
        } else {
            html += u"<br>"_s;
        }
        html += u"<span style=\"display:inline-block;width:250px\">"_s +
                escapedHTML(locale.toString(date.date(), QLocale::LongFormat)) + u"</span>"_s;
        appendFullNameIncludingGenderIconForPerson(html, person);
    }
    if (previousMonth)
        html += u"</div>"_s;
    return html;
}
