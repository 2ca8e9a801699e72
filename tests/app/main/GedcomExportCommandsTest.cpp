// The GEDCOM export commands as a user meets them in the main window of the imported sample: the
// save panel's formats and dates, the partial export sheet, and failures shown with their reason.

#include "tests/support/ShellFixture.h"

#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/ImageHeaderView.h"
#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/views/GedcomSavePanel.h"
#include "gedcom/views/PartialGedcomExport.h"
#include "gedcom/writer/GedcomExportOptions.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Runs the export commands from the menu of a real main window. The save panel is not operated by
// hand: a runner installed with GedcomSavePanel::setRunner() fills it in and gives the user's
// answer.
class GedcomExportCommandsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_window = openImportedSampleWindow();
        ASSERT_NE(m_window, nullptr);
        m_document = controller().documents().front();
        // What was reported while the sample was imported must not count, because the tests
        // compare the list of alerts with empty or with a single entry.
        alerts.clear();
    }
    void TearDown() override
    {
        // The runner is static and may hold a closure over this fixture, so it has to be removed
        // before the fixture is destroyed.
        GedcomSavePanel::setRunner({});
        ShellFixture::TearDown();
    }

    // Answers the next save panel with the format item, the date item and the file.
    void answerPanel(int formatItem, int dateItem, const QString &file, bool ok = true)
    {
        // The arguments are captured by copy because the runner is called later, when the command
        // opens its panel and this method has long returned. It stays installed until another one
        // replaces it.
        GedcomSavePanel::setRunner([=, this](GedcomSavePanel &panel) {
            ++m_panels;
            // Read before the items are changed, so it records the file type with which the panel
            // opens and not the one chosen here.
            m_panelFileType = panel.requiredFileType();
            panel.fileFormatPopUp()->setCurrentIndex(formatItem);
            panel.dateFormatPopUp()->setCurrentIndex(dateItem);
            panel.selectFile(file);
            // One picture per test is enough; the flag belongs to the fixture, and GoogleTest
            // creates a new fixture for each test.
            if (!m_panelShot) {
                panel.resize(760, 520);
                panel.show();
                const auto *sidebar = panel.findChild<QListView *>(u"sidebar"_s);
                // The widest entry of the list must fit into the visible width, which is only
                // known once the panel has been shown and laid out.
                EXPECT_TRUE(sidebar && sidebar->viewport()->width() >= sidebar->sizeHintForColumn(0))
                    << "the side bar cuts its places";
                EXPECT_TRUE(WidgetTest::saveScreenshot(&panel, u"gedcom-export-save-panel"_s).ok());
                panel.hide();
                m_panelShot = true;
            }
            // The return value stands for the button pressed: true for saving, false for
            // cancelling.
            return ok;
        });
    }

    // Menu items are found by their visible title, looked up from the same key the menu uses, so
    // the tests run in whichever language is active. The first match is triggered and ends the
    // search.
    void trigger(const char *key)
    {
        const QString title = localizedString(QString::fromLatin1(key));
        for (QAction *action : m_window->menuBar()->findChildren<QAction *>()) {
            if (action->text() == title) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << key;
    }

    // The partial export's person chooser, opened from the menu.
    QDialog *openPartialExport()
    {
        // The command returns while the sheet is still open, so the dialog can be searched for
        // afterwards among the window's children.
        trigger("_MainWindowMenu_PartialGedcomExport");
        QDialog *dialog = nullptr;
        for (QDialog *candidate : m_window->findChildren<QDialog *>()) {
            // Only a visible dialog with the chooser's table counts, since other or already closed
            // dialogs may also be children of the window. Without a match the result is null,
            // which the callers assert.
            if (candidate->isVisible() &&
                candidate->findChild<QTableWidget *>(u"availablePersonsTableView"_s))
                dialog = candidate;
        }
        return dialog;
    }

    // Sorting removes the influence of the fetch order. Repeated names stay in the list, so
    // comparing two lists compares the number of persons as well.
    static QStringList sortedNames(ObjectContext &context)
    {
        QStringList names;
        for (Person *person : persons(context))
            names.append(person->fullName());
        names.sort();
        return names;
    }

    // The file read into a fresh document.
    std::unique_ptr<ObjectContext> reimport(const QString &file, const QString &storeName)
    {
        // Each call needs its own store name, or two copies would end up in the same store. The
        // checks are non-fatal because a method that returns a value cannot use ASSERT.
        auto context = std::make_unique<ObjectContext>(MyDocument::managedObjectModel());
        EXPECT_TRUE(context->openStore(path(storeName)).ok());
        GedcomImporter importer(*context, nullptr);
        EXPECT_TRUE(importer.importFileAtPath(file).ok());
        // Pending changes are settled first, as the callers fetch the persons right away.
        context->processPendingChanges();
        return context;
    }

    MyDocument *m_document = nullptr;
    MainWindow *m_window = nullptr;
    // Counts the panels answered through answerPanel(), so a test can tell a cancelled panel from
    // one that never opened.
    int m_panels = 0;
    QString m_panelFileType;
    bool m_panelShot = false;
};

// Each format is checked twice: by the character set its header names, and by reading the file
// back and comparing the names with those of the open document.
TEST_F(GedcomExportCommandsTest, EveryFormatReimportsWithTheSameCountsAndNames)
{
    ObjectContext &context = *m_document->managedObjectContext();
    const QStringList names = sortedNames(context);
    ASSERT_FALSE(names.isEmpty());
    struct Case {
        int item;
        const char *file;
        QByteArray charset; // as the header line reads in the file's bytes (UTF-16 checked decoded)
    };
    // The item is the position in the format list. The empty character set of the last case means
    // that either of two names is accepted, which is decided in the last branch below.
    const Case cases[] = {
        {0, "Tree.uged", "1 CHAR UTF-8"}, {1, "Tree.uged16", "1 CHAR UNICODE"}, {2, "Tree.ged", ""}};
    for (const Case &c : cases) {
        answerPanel(c.item, 0, path(QString::fromUtf8(c.file)));
        trigger("_MainWindowMenu_ExportGedcom");
        EXPECT_TRUE(alerts.isEmpty()) << c.file;
        QFile written(path(QString::fromUtf8(c.file)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray bytes = written.readAll();
        // In UTF-16 each of these characters takes two bytes, so a search for the plain text would
        // find nothing. The "1" is 31 00 in one byte order and 00 31 in the other, and the header
        // line is spelled out in both.
        if (c.item == 1) {
            // Either byte order.
            const QString header = QString::fromLatin1(c.charset);
            QByteArray little, big;
            for (const QChar ch : header) {
                little.append(char(ch.unicode() & 0xff)).append(char(ch.unicode() >> 8));
                big.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xff));
            }
            EXPECT_TRUE(bytes.contains(little) || bytes.contains(big)) << c.file;
        } else if (!c.charset.isEmpty()) {
            EXPECT_TRUE(bytes.contains(c.charset)) << c.file;
        } else {
            EXPECT_TRUE(bytes.contains("1 CHAR ASCII") || bytes.contains("1 CHAR MACINTOSH")) << c.file;
        }
        // The full file name goes into the store's name, which keeps the three copies apart:
        // Tree.uged.arbsql, Tree.uged16.arbsql and Tree.ged.arbsql.
        const auto copy = reimport(written.fileName(), QString::fromLatin1(c.file) + u".arbsql"_s);
        EXPECT_EQ(sortedNames(*copy), names) << c.file;
    }
    // One panel per format: the command must neither skip the panel nor ask twice.
    EXPECT_EQ(m_panels, 3);
    EXPECT_EQ(m_panelFileType, u"ged"_s); // every panel opens on ".ged" in UTF-8
}

// Fails before the fix: "tree.ged" with UTF-8 chosen became "tree.ged.uged", and only Mac OS Roman
// (which has no Cyrillic or Polish letters) wrote ".ged".
TEST_F(GedcomExportCommandsTest, TheTypedNameIsKeptAndThePanelStartsOnAFormatOtherProgramsReadWhole)
{
    // The Polish and Cyrillic letters make the encoding matter; plain ASCII names would look the
    // same in UTF-8 and in Mac OS Roman.
    Person *someone = persons(*m_document->managedObjectContext()).front();
    someone->setFirstName(u"Zofia Łucja Жанна"_s);
    struct Case {
        int item; // -1: the panel's own first choice
        const char *typed;
        const char *written;
        const char *charset;
    };
    // An ending that was typed is kept even if the format usually has another: format 2 with
    // "tree.uged" stays "tree.uged". Only a name without an ending gets one, so "old" becomes
    // "old.ged".
    const Case cases[] = {
        {-1, "tree.ged", "tree.ged", "1 CHAR UTF-8"}, {-1, "family", "family.ged", "1 CHAR UTF-8"},
        {0, "tree.ged", "tree.ged", "1 CHAR UTF-8"},  {2, "tree.uged", "tree.uged", "1 CHAR MACINTOSH"},
        {2, "old", "old.ged", "1 CHAR MACINTOSH"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = path(QString::fromUtf8(c.typed));
        // Capturing by reference works here because the command runs the panel within the same
        // pass of the loop, while the case and the typed path still exist.
        GedcomSavePanel::setRunner([&](GedcomSavePanel &panel) {
            // Checked before a format is picked, so every case also shows that the choice made in
            // the case before it is not remembered.
            EXPECT_EQ(panel.fileFormatPopUp()->currentData().toInt(),
                      GedcomExportFormats::defaultFileFormatTag);
            if (c.item >= 0)
                panel.fileFormatPopUp()->setCurrentIndex(c.item);
            panel.selectFile(typed);
            return true;
        });
        trigger("_MainWindowMenu_ExportGedcom");
        EXPECT_TRUE(alerts.isEmpty());
        QFile written(path(QString::fromUtf8(c.written)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_TRUE(bytes.contains(c.charset));
        // The name is looked for only in UTF-8 files, as the other character set cannot hold all
        // of its letters.
        if (QByteArray(c.charset).contains("UTF-8")) {
            EXPECT_TRUE(bytes.contains(u"Zofia Łucja Жанна"_s.toUtf8()));
        }
        // A second ending must not be added: "tree.ged" may not turn into "tree.ged.uged".
        EXPECT_FALSE(QFile::exists(path(QString::fromUtf8(c.written)) + u".uged"_s));
        written.close();
        // Two cases write "tree.ged". Removing the file makes sure that the later one reads its
        // own output and not what the earlier one left.
        QFile::remove(written.fileName());
    }
}

TEST_F(GedcomExportCommandsTest, FailedExportIsShownWithItsReason)
{
    // An ordinary file stands where the path needs a folder, so the export cannot create its file,
    // whatever rights the user running the test has.
    QFile blocker(path(u"NotAFolder"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answerPanel(0, 0, path(u"NotAFolder/Tree.uged"_s));
    trigger("_MainWindowMenu_ExportGedcom");
    ASSERT_EQ(alerts.size(), 1);
    // The key is compared and not the translated text, which keeps the check independent of the
    // language. The detail only has to be present, because its wording may come from the system.
    EXPECT_EQ(alerts[0].messageKey, u"_MyDocument_GedcomExportFailedMessageText"_s);
    EXPECT_FALSE(alerts[0].detail.isEmpty());
}

// The runner selects a file and then cancels, so the name alone must not be enough to start the
// export.
TEST_F(GedcomExportCommandsTest, CancelledPanelWritesNothing)
{
    answerPanel(0, 0, path(u"Cancelled.uged"_s), false);
    trigger("_MainWindowMenu_ExportGedcom");
    // Without this count the test would also pass if the command had never opened a panel.
    EXPECT_EQ(m_panels, 1);
    EXPECT_FALSE(QFile::exists(path(u"Cancelled.uged"_s)));
    EXPECT_TRUE(alerts.isEmpty());
}

// Follows a partial export from choosing two persons to reading the file back. Both parents bring
// their family along, so each child is reached by two ways but may be written only once.
TEST_F(GedcomExportCommandsTest, PartialExportOfACoupleWithFamiliesWritesTheChildrenOnce)
{
    ObjectContext &context = *m_document->managedObjectContext();
    const Result<QList<ManagedObject *>> families = context.executeFetchRequest(FetchRequest(u"Family"_s));
    ASSERT_TRUE(families.ok());
    // A couple whose names no one else has, so the user can tell them apart in the list.
    QStringList names;
    for (Person *person : persons(context))
        names.append(person->fullName());
    Family *couple = nullptr;
    for (ManagedObject *object : *families) {
        auto *family = static_cast<Family *>(object);
        // Each partner must have this family only, as a second one would bring further persons
        // into the file and spoil the expected number. At least one child is needed for the test
        // to show anything about children.
        if (family->man() && family->woman() && !family->allChildsInFamily().isEmpty() &&
            family->man()->familiesWithPersonAsParent().size() == 1 &&
            family->woman()->familiesWithPersonAsParent().size() == 1 &&
            names.count(family->man()->fullName()) == 1 && names.count(family->woman()->fullName()) == 1) {
            couple = family;
            break;
        }
    }
    ASSERT_NE(couple, nullptr);
    const qsizetype children = couple->allChildsInFamily().size();

    QDialog *dialog = openPartialExport();
    ASSERT_NE(dialog, nullptr);
    auto *available = dialog->findChild<QTableWidget *>(u"availablePersonsTableView"_s);
    auto *selected = dialog->findChild<QTableWidget *>(u"selectedPersonsTableView"_s);
    ASSERT_TRUE(available && selected);
    // The gender and label headers are images drawn by a header that fits them in 24 points.
    for (QTableWidget *table : {available, selected}) {
        EXPECT_NE(qobject_cast<ImageHeaderView *>(table->horizontalHeader()), nullptr);
        for (int column : {0, 1})
            EXPECT_FALSE(table->model()
                             ->headerData(column, Qt::Horizontal, Qt::DecorationRole)
                             .value<QImage>()
                             .isNull());
    }
    // Taken before persons move over, to compare with what remains in the left list.
    const int total = available->rowCount();
    // Choose the man and the woman with the mouse (Ctrl adds to the selection).
    bool first = true;
    for (int row = 0; row < available->rowCount(); ++row) {
        const QString name = available->item(row, 2)->text();
        if (name != couple->man()->fullName() && name != couple->woman()->fullName())
            continue;
        // A row outside the visible part has a rectangle outside the viewport, and a click there
        // would miss it, so the row is scrolled into view before its position is asked for.
        available->scrollToItem(available->item(row, 2));
        const QRect cell = available->visualItemRect(available->item(row, 2));
        // The first click has no modifier and replaces any earlier selection; the second holds
        // Ctrl and keeps the first person selected.
        QTest::mouseClick(available->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                          cell.center());
        first = false;
    }
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"addButton"_s), Qt::LeftButton);
    ASSERT_EQ(selected->rowCount(), 2);
    // Persons are moved and not copied: the two that appear on the right are gone on the left.
    EXPECT_EQ(available->rowCount(), total - 2);
    for (int row = 0; row < 2; ++row) {
        // The fourth column holds a list of modes for each person. The second entry is set for
        // both parents, and the expected count of two plus the children rests on it.
        auto *mode = qobject_cast<QComboBox *>(selected->cellWidget(row, 3));
        ASSERT_NE(mode, nullptr);
        mode->setCurrentIndex(1);
    }
    EXPECT_TRUE(WidgetTest::saveScreenshot(dialog, u"gedcom-partial-export-sheet"_s).ok());

    // A cancelled panel keeps the sheet and its lists.
    answerPanel(0, 0, path(u"Couple.uged"_s), false);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"exportButton"_s), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(selected->rowCount(), 2);

    // Installs a new runner that confirms, in place of the one that cancelled. The selection made
    // above is used again unchanged.
    answerPanel(0, 0, path(u"Couple.uged"_s));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"exportButton"_s), Qt::LeftButton);
    EXPECT_TRUE(alerts.isEmpty());
    QFile written(path(u"Couple.uged"_s));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Counts the lines that open a person's record, such as "0 @I1@ INDI"; references to a person
    // lack the tag after the identifier. A couple with three children has to give 5.
    EXPECT_EQ(bytes.count("@ INDI"), 2 + children);
    const auto copy = reimport(written.fileName(), u"Couple.arbsql"_s);
    // The importer has to arrive at the same number, which also shows that the file can be read on
    // its own without the rest of the tree.
    EXPECT_EQ(persons(*copy).size(), 2 + children);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace

namespace {

// Merging the sample into the document imported from it: every person of the file is offered with
// its twin, and a merge keeps the twin's events.
TEST_F(GedcomExportCommandsTest, MergingTheFileAgainOffersItsTwins)
{
    ObjectContext &context = *m_document->managedObjectContext();
    const qsizetype before = persons(context).size();
    // Queued before the merge command, which asks for its file while it runs.
    fileAnswers.push_back(path(u"Sample.ged"_s));
    FoundSimilarPersonsMergeSheet::MergeAnswer answer = FoundSimilarPersonsMergeSheet::MergeAnswer::Merge;
    // Replaces the question to the user with a fixed answer, so no dialog waits for a click.
    FoundSimilarPersonsMergeSheet::setMergeQuestion([&answer](QWidget *) { return answer; });
    std::shared_ptr<FoundSimilarPersonsMergeSheet> sheet =
        std::dynamic_pointer_cast<FoundSimilarPersonsMergeSheet>(m_document->mergeGedcomFile());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(fileRequests.back().kind, MyDocumentController::FileDialogKind::MergeGedcom);
    // The file's persons are added before any merging is decided, so with the sheet open everybody
    // is there twice.
    EXPECT_EQ(persons(context).size(), 2 * before);
    EXPECT_TRUE(m_document->isDocumentEdited());
    ASSERT_TRUE(sheet->isOpen());
    const QList<DuplicatePersonDictionary> &found = sheet->personDictionaries();
    ASSERT_FALSE(found.isEmpty());
    for (const DuplicatePersonDictionary &entry : found) {
        // Further matches may be listed beside the twin, so it is enough that one of them agrees
        // in both the full name and the birth date.
        const bool twin =
            std::any_of(entry.matches->begin(), entry.matches->end(), [&entry](const DuplicateMatch &m) {
                return m.person->fullName() == entry.personToSearch->fullName() &&
                       m.person->birthDate() == entry.personToSearch->birthDate();
            });
        EXPECT_TRUE(twin) << qPrintable(entry.personToSearch->fullName());
    }
    EXPECT_TRUE(WidgetTest::saveScreenshot(sheet->sheet(), u"gedcom-merge-sheet"_s).ok());
    sheet->close();
    // The closure refers to a local variable of this test, so it must be taken out before the test
    // returns.
    FoundSimilarPersonsMergeSheet::setMergeQuestion({});
}

// Needs no window or document, since the filter is a static function of the kind of dialog.
TEST(GedcomMergeFileTypes, UnicodeSixteenIsNotOfferedForMerging)
{
    const QString merge =
        MyDocumentController::nameFilterForKind(MyDocumentController::FileDialogKind::MergeGedcom);
    // The blank after the pattern matters: "*.uged" alone would also be found inside "*.uged16",
    // and the check could not tell the two apart.
    EXPECT_TRUE(merge.contains(u"*.ged "_s));
    EXPECT_TRUE(merge.contains(u"*.uged "_s));
    EXPECT_FALSE(merge.contains(u"uged16"_s));
    // The same ending is still offered for adding a file, so its absence above belongs to merging
    // alone.
    EXPECT_TRUE(MyDocumentController::nameFilterForKind(MyDocumentController::FileDialogKind::AddGedcom)
                    .contains(u"*.uged16"_s));
}

// Fails before the fix: the chooser listed every person in fetch order, with no search and no sort.
TEST_F(GedcomExportCommandsTest, ThePartialExportChooserSearchesAndSortsLikeThePersonList)
{
    QDialog *dialog = openPartialExport();
    ASSERT_NE(dialog, nullptr);
    auto *available = dialog->findChild<QTableWidget *>(u"availablePersonsTableView"_s);
    auto *search = dialog->findChild<QLineEdit *>(u"searchField"_s);
    ASSERT_TRUE(available && search);
    // The search hides rows without removing them, so rowCount() does not change with the filter.
    // Only the rows still shown are collected, in the order of the table.
    const auto shownNames = [available] {
        QStringList names;
        for (int row = 0; row < available->rowCount(); ++row)
            if (!available->isRowHidden(row))
                names.append(available->item(row, 2)->text());
        return names;
    };
    // Sorted by name from the start, like the person list.
    const QStringList all = shownNames();
    // A list of one or two names could be in order by chance.
    ASSERT_GT(all.size(), 10);
    QStringList byName = all;
    // Compared by the rules of the locale, as the operator < of QString goes by character codes
    // and would put accented letters after "z".
    std::sort(byName.begin(), byName.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(all, byName);

    // Typing filters word by word, whatever the letter case.
    search->setFocus();
    // The words are given in upper and lower case and with the surname first, so neither the case
    // nor the order of the words may matter.
    QTest::keyClicks(search, u"SMITH ann"_s);
    const QStringList found = shownNames();
    // With an empty result the loop below would check nothing and still pass.
    ASSERT_FALSE(found.isEmpty());
    EXPECT_LT(found.size(), all.size());
    for (const QString &name : found)
        EXPECT_TRUE(name.contains(u"Smith"_s, Qt::CaseInsensitive) &&
                    name.contains(u"ann"_s, Qt::CaseInsensitive))
            << qPrintable(name);
    EXPECT_TRUE(WidgetTest::saveScreenshot(dialog, u"gedcom-partial-export-search"_s).ok());
    // What the filter hides is not taken, even when it was selected before.
    available->selectAll();
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"addButton"_s), Qt::LeftButton);
    auto *selected = dialog->findChild<QTableWidget *>(u"selectedPersonsTableView"_s);
    ASSERT_EQ(selected->rowCount(), found.size());
    // Brings the hidden rows back, so the sorting is checked on everybody who was not moved.
    search->clear();

    // A click on the birth column's header sorts by the day of birth, persons without one last.
    const QRect header = available->horizontalHeader()->geometry();
    const int birthColumn = 3;
    // The header takes its clicks on its viewport. Five pixels into the section, the click hits
    // the section itself and not its border, where dragging would resize it.
    QTest::mouseClick(
        available->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(available->horizontalHeader()->sectionViewportPosition(birthColumn) + 5, header.height() / 2));
    EXPECT_EQ(available->horizontalHeader()->sortIndicatorSection(), birthColumn);
    // The smallest possible value lets the first dated row pass, whatever its date, including
    // dates before 1970, which are negative here.
    qint64 previous = std::numeric_limits<qint64>::min();
    // Once a row without a date has been seen, no dated one may follow.
    bool undatedSeen = false;
    for (int row = 0; row < available->rowCount(); ++row) {
        const QString date = available->item(row, birthColumn)->text();
        // The row's person, as the chooser holds it beside the name (names repeat in the sample).
        const auto *person =
            static_cast<const Person *>(available->item(row, 2)->data(Qt::UserRole + 2).value<void *>());
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->fullName(), available->item(row, 2)->text());
        if (!person->birthDateAsDate().isValid()) {
            undatedSeen = true;
            continue;
        }
        EXPECT_FALSE(undatedSeen) << "a dated person after an undated one: " << qPrintable(date);
        // Equal values are allowed, since two persons may be born on the same day.
        EXPECT_GE(person->birthDateAsDate().toMSecsSinceEpoch(), previous) << qPrintable(date);
        previous = person->birthDateAsDate().toMSecsSinceEpoch();
    }
    EXPECT_TRUE(WidgetTest::saveScreenshot(dialog, u"gedcom-partial-export-sorted"_s).ok());
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
}

} // namespace
