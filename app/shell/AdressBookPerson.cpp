#include "app/shell/AdressBookPerson.h"

#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Person.h"
#include "platform/contacts/AddressBook.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

QStringList userPatterns()
{
    QStringList patterns;
    for (const QVariant &format : DateParser::dateFormats()) {
        const QString pattern = format.toMap().value(DateParser::formatStringKey()).toString();
        if (!pattern.isEmpty())
            patterns.append(pattern);
    }
    return patterns;
}

// The first pattern of the list with day, month and year that reads back as the same day.
QString fullDateText(const QDate &date)
{
    const QDateTime noon(date, QTime(12, 0));
    for (const QString &pattern : userPatterns()) {
        if (!pattern.contains(u'd') || !pattern.contains(u'M') || !pattern.contains(u'y'))
            continue;
        const QString text = DateParser::stringFromDate(noon, pattern);
        if (DateParser::dateFromString(text).date() == date)
            return text;
    }
    // No user pattern fits: the parser's standard list reads this one.
    return DateParser::stringFromDate(noon, QStringLiteral("yyyy-MM-dd"));
}

// Day and month as the first full pattern writes them, the year and its separator left out.
QString dayAndMonthText(int month, int day)
{
    QString pattern = QStringLiteral("dd.MM.");
    for (const QString &candidate : userPatterns()) {
        if (candidate.contains(u'd') && candidate.contains(u'M') && candidate.contains(u'y')) {
            pattern = candidate;
            pattern.remove(QRegularExpression(QStringLiteral("[^dM]*y+[^dM]*$")));
            pattern.remove(QRegularExpression(QStringLiteral("^y+[^dM]*")));
            break;
        }
    }
    // A leap year, so that 29 February can be written.
    return DateParser::stringFromDate(QDateTime(QDate(2000, month, day), QTime(12, 0)), pattern);
}

} // namespace

std::unique_ptr<AdressBookPerson> AdressBookPerson::fromCard(const AddressBookCard &card)
{
    if (card.firstName.isEmpty() && card.lastName.isEmpty())
        return nullptr;
    std::unique_ptr<AdressBookPerson> person(new AdressBookPerson);
    person->m_firstName = card.firstName;
    person->m_lastName = card.lastName;
    const AddressBookBirthday &birthday = card.birthday;
    if (birthday.isValid()) {
        person->m_birthDay = birthday.hasYear()
                                 ? fullDateText(QDate(birthday.year, birthday.month, birthday.day))
                                 : dayAndMonthText(birthday.month, birthday.day);
    }
    return person;
}

Person *AdressBookPerson::createDatabasePersonInContext(ObjectContext &context) const
{
    Person *person = ContextOperations::createNewPerson(context);
    if (!person)
        return nullptr;
    person->setFirstName(m_firstName);
    person->setLastName(m_lastName);
    person->setIsFemale(m_isFemale);
    if (!m_birthDay.isEmpty())
        person->setBirthDate(m_birthDay);
    return person;
}
