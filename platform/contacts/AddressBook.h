#pragma once
// The user's contacts, read from vCard files: a ".vcf" file or a folder of them. vCard 2.1, 3.0
// and 4.0 are read: folded lines, backslash escapes, QUOTED-PRINTABLE values (with their soft line
// breaks) in the CHARSET they name, the structured name N and the birthday BDAY in its basic
// (19800314), extended (1980-03-14) and year-less (--0314, --03-14) forms, with or without a time.
//
// Reading is lenient as address books are: a line that is no property is skipped, a card without
// END is taken up to the end of the file. Only an unreadable path is an error.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct AddressBookBirthday {
    int year = 0; // 0: the card gives none
    int month = 0;
    int day = 0;
    bool isValid() const { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
    bool hasYear() const { return year != 0; }
    bool operator==(const AddressBookBirthday &) const = default;
};

struct AddressBookCard {
    QString firstName;    // the given name of N; empty when none
    QString lastName;     // the family name of N
    QString organization; // the first unit of ORG
    AddressBookBirthday birthday;
};

namespace AddressBook {

// The cards of one vCard text, in their order.
QList<AddressBookCard> cardsFromVCardData(const QByteArray &data);
// The cards of a ".vcf" file, or of every ".vcf" file of a folder (by file name, not descending
// into subfolders); an error naming the path when it cannot be read.
Result<QList<AddressBookCard>> cardsAtPath(const QString &path);
// Where the desktop keeps vCard contacts (the contacts folder of the XDG data home); empty when
// there is none.
QString defaultContactsFolder();

} // namespace AddressBook
