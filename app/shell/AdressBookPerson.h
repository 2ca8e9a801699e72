#pragma once
// One card of the user's address book offered for import: its first and last name, a birthday as
// a date text, and the two choices the user makes in the list (import it, female).
//
// The birthday text is written with the first of the user's date formats that the date parser
// reads back as the same day, so it keeps its day under day-first and month-first lists alike; a
// birthday without year is written with that format's day and month alone.

#include <QString>

#include <memory>

struct AddressBookCard;
class ObjectContext;
class Person;

class AdressBookPerson final {
public:
    // nullptr for a card with neither first nor last name.
    static std::unique_ptr<AdressBookPerson> fromCard(const AddressBookCard &card);

    bool import() const { return m_import; }
    void setImport(bool import) { m_import = import; }
    bool isFemale() const { return m_isFemale; }
    void setIsFemale(bool female) { m_isFemale = female; }
    const QString &firstName() const { return m_firstName; }
    const QString &lastName() const { return m_lastName; }
    // Empty when the card has no birthday.
    const QString &birthDay() const { return m_birthDay; }

    // A new person with the names, the gender and (when there is one) a birth event of the
    // birthday; nullptr when the context refuses it.
    Person *createDatabasePersonInContext(ObjectContext &context) const;

private:
    AdressBookPerson() = default;

    bool m_import = false;
    bool m_isFemale = false;
    QString m_firstName;
    QString m_lastName;
    QString m_birthDay;
};
