// Reading vCard files as address books and phones write them: the three versions, folding,
// escapes, quoted-printable values in their character set, the structured name and the birthday
// forms.

#include "platform/contacts/AddressBook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Uses EXPECT because ASSERT cannot leave a function that returns a value. For an empty list
// value(0) gives a default card, so the caller's checks fail without reading past the end.
AddressBookCard onlyCard(const QByteArray &data)
{
    const QList<AddressBookCard> cards = AddressBook::cardsFromVCardData(data);
    EXPECT_EQ(cards.size(), 1);
    return cards.value(0);
}

struct NameCase {
    const char *description;
    QByteArray data;
    QString first, last;
};

TEST(AddressBookTest, NamesOfEveryVersionAndEncoding)
{
    // N gives the last name first, while the expected values here stand first name, last name.
    // Unfolding drops the line break and one blank, so "Lin" and "den" join to "Linden". An
    // escaped comma or semicolon belongs to the text and does not split it. The same ü is =FC in
    // Latin-1 but =C3=BC in UTF-8, so the bytes must be decoded with the stated character set. A
    // "=" at the end of a quoted-printable line joins the next one, though that does not start
    // with a blank.
    const NameCase cases[] = {
        {"3.0", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berger;Anna;;;\r\nFN:Anna Berger\r\nEND:VCARD\r\n",
         u"Anna"_s, u"Berger"_s},
        {"4.0, LF only", "BEGIN:VCARD\nVERSION:4.0\nN:Weiß;Jürgen;;Dr.;\nEND:VCARD\n", u"Jürgen"_s,
         u"Weiß"_s},
        {"folded line", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Van der Lin\r\n den;Pieter;;;\r\nEND:VCARD\r\n",
         u"Pieter"_s, u"Van der Linden"_s},
        {"escapes", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith\\, Jr.;Ann\\;e;;;\r\nEND:VCARD\r\n", u"Ann;e"_s,
         u"Smith, Jr."_s},
        {"2.1 quoted-printable Latin-1",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;Hans\r\nEND:"
         "VCARD\r\n",
         u"Hans"_s, u"Müller"_s},
        {"2.1 quoted-printable UTF-8, bare parameter, soft break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;QUOTED-PRINTABLE:M=C3=BCl=\r\nler;Gr=C3=A4="
         "\r\nte\r\nEND:VCARD\r\n",
         u"Gräte"_s, u"Müller"_s},
        {"group prefix, lower case", "begin:vcard\r\nversion:3.0\r\nitem1.n:Doe;John\r\nend:vcard\r\n",
         u"John"_s, u"Doe"_s},
        {"last name only", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kowalski;;;;\r\nEND:VCARD\r\n", QString(),
         u"Kowalski"_s},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.description);
        const AddressBookCard card = onlyCard(c.data);
        EXPECT_EQ(card.firstName, c.first);
        EXPECT_EQ(card.lastName, c.last);
    }
}

TEST(AddressBookTest, BirthdayForms)
{
    struct Case {
        const char *value;
        AddressBookBirthday expected;
    };
    // A birthday without a year has year 0: "--0314" gives {0, 3, 14}. A time behind the date is
    // dropped. A day that does not exist, such as 30 February, another notation or an empty value
    // gives the default birthday rather than a partly filled one.
    const Case cases[] = {
        {"19800314", {1980, 3, 14}},
        {"1980-03-14", {1980, 3, 14}},
        {"--0314", {0, 3, 14}},
        {"--03-14", {0, 3, 14}},
        {"1980-03-14T00:00:00Z", {1980, 3, 14}},
        {"1980-02-30", {}},
        {"14.03.1980", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const AddressBookCard card = onlyCard(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;B\r\nBDAY:") +
                                              c.value + "\r\nEND:VCARD\r\n");
        EXPECT_EQ(card.birthday, c.expected);
    }
    const AddressBookCard withParameter =
        onlyCard("BEGIN:VCARD\r\nVERSION:4.0\r\nN:A;B\r\nBDAY;VALUE=date:19991231\r\nEND:VCARD\r\n");
    EXPECT_EQ(withParameter.birthday, (AddressBookBirthday{1999, 12, 31}));
}

TEST(AddressBookTest, CardsInOrderAgentsAndDamage)
{
    // The AGENT value holds a card of its own. Its N line starts with a blank and so is folded
    // into the AGENT line, which keeps "Agent" from becoming the name of the second card; the END
    // that follows closes that card. The line without a colon lies between two cards and adds
    // none.
    const QByteArray data = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:One;A\r\nEND:VCARD\r\n"
                            "garbage line without colon\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Acme Ltd.;Sales\r\nFN:Acme\r\nN:;;;;\r\n"
                            "AGENT:BEGIN:VCARD\r\n N:Agent;Secret\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Three;C\r\n";
    const QList<AddressBookCard> cards = AddressBook::cardsFromVCardData(data);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards.at(0).lastName, u"One"_s);
    // N is present but empty, and the formatted name in FN does not stand in for it; the
    // organization is the part of ORG before the semicolon.
    EXPECT_TRUE(cards.at(1).lastName.isEmpty());
    EXPECT_TRUE(cards.at(1).firstName.isEmpty());
    EXPECT_EQ(cards.at(1).organization, u"Acme Ltd."_s);
    EXPECT_EQ(cards.at(2).lastName, u"Three"_s) << "a card without END is taken to the end";
}

TEST(AddressBookTest, AFolderIsReadFileByFileAndAMissingPathIsAnError)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // ASSERT leaves just this lambda, not the test. The file is closed, and its data written out,
    // when the lambda ends and before the folder is read.
    const auto write = [&folder](const QString &name, const QByteArray &data) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    // Written in the opposite order of the expected result. The ending counts in either case, and
    // notes.txt is left out by its ending although its text is a card.
    write(u"b.vcf"_s, "BEGIN:VCARD\nVERSION:3.0\nN:Bee;B\nEND:VCARD\n");
    write(u"a.VCF"_s, "BEGIN:VCARD\nVERSION:3.0\nN:Ay;A\nEND:VCARD\n");
    write(u"notes.txt"_s, "BEGIN:VCARD\nN:Not;Read\nEND:VCARD\n");
    const Result<QList<AddressBookCard>> cards = AddressBook::cardsAtPath(folder.path());
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 2);
    EXPECT_EQ(cards->at(0).lastName, u"Ay"_s);
    EXPECT_EQ(cards->at(1).lastName, u"Bee"_s);

    const Result<QList<AddressBookCard>> missing = AddressBook::cardsAtPath(folder.filePath(u"gone.vcf"_s));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(u"gone.vcf"_s));
}

} // namespace
