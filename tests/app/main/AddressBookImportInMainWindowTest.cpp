// The address-book import as a user meets it in the main window of the sample document: the menu
// command opens the sheet, a vCard file is chosen, its cards with a name are listed, and the ticked
// ones become persons born on their birthday under the user's date formats.

#include "app/shell/AdressBookImportDialog.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "model/DateParser.h"
#include "model/Person.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Four cards, each for one case: a company with an empty N, a last name alone, a version 4.0 card
// with a dashed birthday, and a version 2.1 card with a compact birthday and a quoted-printable
// name, where =FC is the Latin-1 byte for ü.
const QByteArray contacts =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Hofmann Bau GmbH\r\nN:;;;;\r\nORG:Hofmann Bau GmbH\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kowalski\r\nN:Kowalski;;;;\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ida Brandt\r\nN:Brandt;Ida;;;\r\nBDAY:1980-03-14\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;"
    "Hans\r\nBDAY:19800314\r\nEND:VCARD\r\n";

// Writes the cards to a temporary file for each test and offers lookups for persons and menu
// commands in the sample document's window.
class AddressBookImportInMainWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal failure in the base only leaves the base's SetUp, so it has to be asked for here
        // before going on.
        if (HasFatalFailure())
            return;
        setDefault(DateParser::dateFormatsKey(),
                   UserDefaults::standard().value(DateParser::dateFormatsKey()));
        ASSERT_TRUE(m_folder.isValid());
        m_file = m_folder.filePath(u"contacts.vcf"_s);
        // The file object closes at the end of SetUp, so the cards are on disk before a test body
        // reads them.
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contacts);
    }
    void TearDown() override
    {
        // The chooser set by a test captures the fixture, so it must not outlive it. The date
        // cache is dropped last because the tests change the formats it was filled under.
        AdressBookImportDialog::setSourceChooser({});
        SampleDocumentWindow::TearDown();
        DateParser::resetDateCache();
    }

    QList<Person *> personsNamed(const QString &lastName)
    {
        QList<Person *> found;
        // A failed fetch counts as no persons. The cast below relies on the Person entity yielding
        // Person objects only.
        const Result<QList<ManagedObject *>> persons =
            context().executeFetchRequest(FetchRequest(u"Person"_s));
        for (ManagedObject *object : persons ? *persons : QList<ManagedObject *>()) {
            auto *person = static_cast<Person *>(object);
            if (person->lastName() == lastName)
                found.append(person);
        }
        return found;
    }

    // Searches the direct entries of each menu, not submenus, and compares the whole text,
    // including the single ellipsis character. Gives null when nothing matches.
    QAction *menuItem(const QString &text) const
    {
        for (QAction *menu : window()->menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction *item : menu->menu()->actions()) {
                if (item->text() == text)
                    return item;
            }
        }
        return nullptr;
    }

    QTemporaryDir m_folder;
    QString m_file;
};

TEST_F(AddressBookImportInMainWindowTest, CardsWithANameAreListedAndTickedOnesImportedWithTheirBirthday)
{
    // Day first: a month-first text of 14 March would not be read back.
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(),
                                      dateFormatList({u"dd/MM/yyyy"_s, u"MM/dd/yyyy"_s, u"yyyy"_s}));
    DateParser::resetDateCache();
    // Answers the file question with the prepared path and the folder question with an empty one,
    // so no chooser opens and the source label shows which was asked.
    AdressBookImportDialog::setSourceChooser(
        [this](QWidget *, bool folder) { return folder ? QString() : m_file; });

    QAction *command = menuItem(u"Import from Address Book…"_s);
    ASSERT_NE(command, nullptr);
    // The sample has persons of its own, so the import is judged by the difference.
    const int personsBefore = int(context().executeFetchRequest(FetchRequest(u"Person"_s))->size());
    std::shared_ptr<AdressBookImportDialog> dialog = document()->openAdressBookImport();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(dialog->sheet()));
    auto *chooseFile = dialog->outlet<QPushButton>(u"chooseFileButton"_s);
    ASSERT_NE(chooseFile, nullptr);
    QTest::mouseClick(chooseFile, Qt::LeftButton);
    EXPECT_EQ(dialog->sourceLabel()->text(), m_file);

    QAbstractItemModel *rows = dialog->personsList()->model();
    ASSERT_EQ(rows->rowCount(), 3) << "the company card is not listed";
    // Picks first name, last name and birthday. Column 0 is the import tick and column 3 the
    // female mark, both set by clickCheckBox further down.
    const auto row = [rows](int r) {
        return QStringList{rows->index(r, 1).data().toString(), rows->index(r, 2).data().toString(),
                           rows->index(r, 4).data().toString()};
    };
    // The rows keep the order of the file; sorted by last name, the second would come first. Both
    // spellings of the birthday, 1980-03-14 and 19800314, show as the same text.
    EXPECT_EQ(row(0), (QStringList{QString(), u"Kowalski"_s, QString()}));
    EXPECT_EQ(row(1), (QStringList{u"Ida"_s, u"Brandt"_s, u"14/03/1980"_s}));
    EXPECT_EQ(row(2), (QStringList{u"Hans"_s, u"Müller"_s, u"14/03/1980"_s}));
    screenshotWithSheet(dialog->sheet(), u"address-book-import"_s);

    // Tick Ida (and mark her female) and Hans in their check boxes.
    const auto clickCheckBox = [&](int r, int column) {
        QTableView *table = dialog->personsList();
        const QRect cell = table->visualRect(rows->index(r, column));
        ASSERT_TRUE(cell.isValid());
        // Make the cell current, then toggle its check box with the space bar.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
        // Space toggles, so it is pressed only if the click has not already ticked the box.
        if (rows->index(r, column).data(Qt::CheckStateRole).toInt() != Qt::Checked)
            QTest::keyClick(table->viewport(), Qt::Key_Space);
        EXPECT_EQ(rows->index(r, column).data(Qt::CheckStateRole).toInt(), Qt::Checked)
            << r << ", " << column;
    };
    clickCheckBox(1, 0);
    clickCheckBox(1, 3);
    clickCheckBox(2, 0);
    // Looked at again after the other clicks: setting the female mark and moving to another row
    // must leave the import tick alone.
    EXPECT_EQ(rows->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isOpen());

    EXPECT_EQ(int(context().executeFetchRequest(FetchRequest(u"Person"_s))->size()), personsBefore + 2);
    EXPECT_TRUE(personsNamed(u"Kowalski"_s).isEmpty()) << "not ticked";
    const QList<Person *> ida = personsNamed(u"Brandt"_s);
    const QList<Person *> hans = personsNamed(u"Müller"_s);
    ASSERT_EQ(ida.size(), 1);
    ASSERT_EQ(hans.size(), 1);
    EXPECT_TRUE(ida.front()->isFemale());
    EXPECT_FALSE(hans.front()->isFemale());
    for (Person *person : {ida.front(), hans.front()}) {
        SCOPED_TRACE(person->firstName().toStdString());
        // Compares the parsed date instead of the text. A person without a birth date gives an
        // empty string here and fails the comparison, rather than reading an empty optional.
        EXPECT_EQ(DateParser::dateFromString(person->birthDate().value_or(QString())).date(),
                  QDate(1980, 3, 14));
    }

    // The same card again makes a second person: nothing checks for those already there.
    dialog = document()->openAdressBookImport();
    ASSERT_NE(dialog, nullptr);
    // Uses the dialog's methods directly instead of the mouse. Row 0 is the card with a last name
    // only, left unticked in the first run, so exactly one person of that name is expected
    // afterwards.
    dialog->collectPersonsFromAdressBook(m_file);
    dialog->setImport(0, true);
    dialog->import();
    EXPECT_EQ(personsNamed(u"Kowalski"_s).size(), 1);
    EXPECT_TRUE(personsNamed(u"Kowalski"_s).front()->firstName().isEmpty());
    EXPECT_FALSE(personsNamed(u"Kowalski"_s).front()->birthDate().has_value())
        << "no birthday, no birth event";

    // The File menu's command opens the sheet over the window.
    command->trigger();
    QWidget *sheet = nullptr;
    ASSERT_TRUE(WidgetTest::waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The sheet is a child of the main window, which therefore holds its widgets too.
            if (top->isVisible() && top != window() && top->findChild<QWidget *>(u"personsList"_s))
                sheet = top;
        }
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto *cancel = sheet->findChild<QPushButton *>(u"cancelButton"_s);
    ASSERT_NE(cancel, nullptr);
    // The sheet may be hidden or deleted when cancelled; the guarded pointer turns null on
    // deletion, so the wait below accepts either.
    const QPointer<QWidget> shown(sheet);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !shown || !shown->isVisible(); }));
}

TEST_F(AddressBookImportInMainWindowTest, BirthdayTextsReadBackUnderEitherOrder)
{
    // The user's date formats in order of preference, and the text expected for 4 March 1980.
    struct Case {
        QStringList formats;
        QString expected;
    };
    // Day and month are both 12 or less, so a text read in the wrong order would still be a valid
    // date, 3 April, and only the comparison shows the mistake.
    const Case cases[] = {
        {{u"MM/dd/yyyy"_s, u"dd/MM/yyyy"_s}, u"03/04/1980"_s},
        {{u"dd/MM/yyyy"_s, u"MM/dd/yyyy"_s}, u"04/03/1980"_s},
        {{u"yyyy"_s, u"dd.MM.yyyy"_s}, u"04.03.1980"_s}, // the year alone would lose the day
    };
    AddressBookCard card;
    card.lastName = u"Lang"_s;
    card.birthday = {1980, 3, 4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formats.join(u' ').toStdString());
        UserDefaults::standard().setValue(DateParser::dateFormatsKey(), dateFormatList(c.formats));
        // Dropped for each case so that nothing cached under the previous order of formats is used
        // for this one.
        DateParser::resetDateCache();
        const std::unique_ptr<AdressBookPerson> person = AdressBookPerson::fromCard(card);
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->birthDay(), c.expected);
        EXPECT_EQ(DateParser::dateFromString(person->birthDay()).date(), QDate(1980, 3, 4));
    }
    // Year 0 stands for a birthday without a year: under dd.MM.yyyy the text is 14.03, with the
    // year and the dot before it left out.
    card.birthday = {0, 3, 14};
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(), dateFormatList({u"dd.MM.yyyy"_s}));
    EXPECT_EQ(AdressBookPerson::fromCard(card)->birthDay(), u"14.03"_s);
    // The card never had a first name, so now it has no name at all and fromCard gives null.
    card.lastName.clear();
    EXPECT_EQ(AdressBookPerson::fromCard(card), nullptr);
}

} // namespace
