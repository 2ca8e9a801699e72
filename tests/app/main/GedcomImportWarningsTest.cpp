// The report after an import, through the new-document command and the document's merge: what
// it lists of a messy file, when it shows the sheet, the no-data alert or nothing, and that the
// standard labels and the save panel's explanation come with the new document.

#include "tests/support/ShellFixture.h"

#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"
#include "gedcom/views/GedcomImporterWarningSheet.h"
#include "model/DateParser.h"
#include "model/Label.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Takes the key as plain Latin-1 and looks it up in the GedcomStrings table, so the tests compare
// with the same localized text the program shows and not with a copy of the wording.
QString gedcomText(const char *key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("GedcomStrings"));
}

// One person per date text, in the order given; more lines after the persons as they stand.
QByteArray personsWithDates(const QStringList &dates, const QByteArray &more = {})
{
    // The result is a complete file, with HEAD and the character set first and TRLR last. Lines
    // passed as more land between the last person and TRLR, so they must be whole lines that end
    // in a newline and begin at level 0.
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n";
    for (int n = 0; n < dates.size(); ++n) {
        // Record ids count from 1 and names from 0, so the first date belongs to @I1@, Anna0 Berg,
        // and the second to @I2@, Anna1 Berg. Text passed as more may refer to the persons by
        // these ids. The differing names keep the persons apart.
        text +=
            "0 @I" + QByteArray::number(n + 1) + "@ INDI\n1 NAME Anna" + QByteArray::number(n) + " /Berg/\n";
        text += "1 BIRT\n2 DATE " + dates[n].toUtf8() + "\n";
    }
    return text + more + "0 TRLR\n";
}

class GedcomImportWarningsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The standard formats are set before each test, because which dates read, and with which
        // pattern, depends on the format list in force. A list left by another test would change
        // the reports.
        DateParser::setStandardDateFormats();
    }

    // The file <name>.ged in the test's folder; its path.
    QString writeGedcom(const QByteArray &gedcom, const QString &name)
    {
        // The name serves for the .ged file here and for the .arbsql document in runImport, so two
        // imports within one test need different names.
        const QString source = path(name + u".ged"_s);
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed, and its buffer written out, when the local QFile goes out of scope
        // on return. A caller therefore gets a path whose content is complete.
        file.write(gedcom);
        return source;
    }

    // The file imported as a new document <name>.arbsql through the command.
    void runImport(const QByteArray &gedcom, const QString &name)
    {
        const QString source = writeGedcom(gedcom, name);
        // The answer is queued before the command starts, because the import asks during its run
        // where the new document is to be saved.
        fileAnswers.push_back(path(name + u".arbsql"_s));
        controller().importGedcomFileAtPath(source);
    }

    // The same, answering its report, or nullptr.
    std::shared_ptr<GedcomImporterWarningSheet> importAsNewDocument(const QByteArray &gedcom,
                                                                    const QString &name)
    {
        // The size before the import tells this import's report from those of earlier imports in
        // the same test. This works while the fixture's presenter collects the reports; tests that
        // clear the presenter call runImport and look for the dialog in the window.
        const qsizetype before = importWarnings.size();
        runImport(gedcom, name);
        // Exactly one new report is demanded, so a second one fails as well as none. The failure
        // is not fatal here, since a function that returns a value cannot use ASSERT; callers
        // check the pointer before they use it.
        if (importWarnings.size() != before + 1) {
            ADD_FAILURE() << "the import presented no report";
            return nullptr;
        }
        return importWarnings.back();
    }

    // Needs at least one open document, because back() of an empty list is undefined. After
    // several imports it answers the newest document, which the loop over the small files relies
    // on.
    MyDocument *lastDocument() { return controller().documents().back(); }

    // Gives the displayed text of each cell in column order. For the dropped lines these are the
    // line number, the line itself, the count of lines below it, its record and the reason, so
    // index 1 is the line and index 4 the reason.
    static QStringList rowTexts(AquaSelectionInfoTableView *table, int row)
    {
        QStringList texts;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            texts.append(table->model()->index(row, column).data().toString());
        return texts;
    }
};

TEST_F(GedcomImportWarningsTest, AMessyFileShowsItsDroppedLinesUnreadableDatesAndCountsOverTheNewWindow)
{
    const QByteArray messy = "0 HEAD\n"                    // 1
                             "1 CHAR UTF-8\n"              // 2
                             "0 @I1@ INDI\n"               // 3
                             "1 NAME John /Smith/\n"       // 4
                             "1 BIRT\n"                    // 5
                             "2 DATE 12 MAR 1850\n"        // 6
                             "1 _MILT service\n"           // 7
                             "2 DATE 1870\n"               // 8
                             "2 PLAC Somewhere\n"          // 9
                             "1 DEAT\n"                    // 10
                             "2 DATE when the snow came\n" // 11
                             "0 @I2@ INDI\n"               // 12
                             "1 NAME Mary /Smith/\n"       // 13
                             "0 @R1@ REPO\n"               // 14
                             "1 NAME Town archive\n"       // 15
                             "0 @F1@ FAM\n"                // 16
                             "1 HUSB @I1@\n"               // 17
                             "1 WIFE @I2@\n"               // 18
                             "0 TRLR\n";
    controller().setImportWarningsPresenter({}); // shown as a user sees it
    runImport(messy, u"Messy"_s);
    // Checked before lastDocument() is called, which must not run on an empty list.
    ASSERT_EQ(controller().documents().size(), 1);
    MainWindow *window = lastDocument()->mainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 700);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    EXPECT_EQ(fileRequests.back().kind, MyDocumentController::FileDialogKind::SaveImportedGedcom);
    EXPECT_EQ(fileRequests.back().explanation, gedcomText("_GedcomImporter_SavePanelExplanation"));

    // The sheet is the window-modal dialog over the new document's window.
    QDialog *sheet = nullptr;
    // findChildren also answers hidden dialogs and those nested deeper, so the report is
    // recognised by being visible and by holding the table of dropped lines.
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (dialog->isVisible() && dialog->findChild<QWidget *>(u"droppedLinesTableView"_s))
            sheet = dialog;
    ASSERT_NE(sheet, nullptr) << "the report opens on the new window";
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(sheet));

    auto *dropped = sheet->findChild<AquaSelectionInfoTableView *>(u"droppedLinesTableView"_s);
    ASSERT_NE(dropped, nullptr);
    QList<QStringList> rows;
    for (int row = 0; row < dropped->model()->rowCount(); ++row)
        rows.append(rowTexts(dropped, row));
    // The expected reasons come from the sheet's own reasonText, so the rows are tested for the
    // right reason and not for its wording.
    const QString notUnderstood =
        GedcomImporterWarningSheet::reasonText(GedcomDroppedLine::Reason::NotUnderstood);
    const QString notImported =
        GedcomImporterWarningSheet::reasonText(GedcomDroppedLine::Reason::RecordNotImported);
    EXPECT_TRUE(
        rows.contains((QStringList{u"7"_s, u"1 _MILT service"_s, u"2"_s, u"@I1@ INDI"_s, notUnderstood})))
        << "the unknown tag with its line number and its two lines below";
    EXPECT_TRUE(rows.contains((QStringList{u"14"_s, u"0 @R1@ REPO"_s, u"1"_s, QString(), notImported})))
        << "the repository record, which is not imported";
    for (const QStringList &row : rows)
        EXPECT_FALSE(row[1].contains(u"DATE 1870"_s)) << "a line below a reported one is not listed apart";

    auto *dates = sheet->findChild<AquaSelectionInfoTableView *>(u"invalidDatesTableView"_s);
    ASSERT_NE(dates, nullptr);
    // One row, although the file has three DATE lines: 12 MAR 1850 reads, and 1870 was dropped
    // together with the unknown tag above it.
    ASSERT_EQ(dates->model()->rowCount(), 1);
    EXPECT_EQ(dates->model()->index(0, 0).data().toString(), u"when the snow came"_s);
    EXPECT_FALSE(dates->model()->index(0, 1).data().toString().isEmpty()) << "the event is described";

    const QStringList fileCounts{u"2"_s, u"1"_s, u"0"_s, u"0"_s};
    for (int column = 0; column < 4; ++column) {
        auto *file = sheet->findChild<QLabel *>(u"fileCount%1"_s.arg(column));
        auto *imported = sheet->findChild<QLabel *>(u"importedCount%1"_s.arg(column));
        ASSERT_TRUE(file && imported);
        EXPECT_EQ(file->text(), fileCounts[column]);
        EXPECT_EQ(imported->text(), fileCounts[column]) << "both persons and their family became data";
    }
    // 12 MAR 1850 is the one full date that was read, so there is no second format to warn about.
    // The notice exists in the sheet but stays hidden.
    EXPECT_FALSE(sheet->findChild<QLabel *>(u"moreThanOneDateUsedWarningView"_s)->isVisible());
    EXPECT_TRUE(WidgetTest::saveScreenshot(sheet, u"gedcom-import-warnings-sheet"_s).ok());

    auto *ok = sheet->findChild<QPushButton *>(u"okButton"_s);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
}

// What the report shows for small files, decided when it is prepared.
TEST_F(GedcomImportWarningsTest, TheReportShowsTheSheetTheAlertOrNothing)
{
    // The three outcomes exclude each other: each case below expects a sheet, an alert or neither,
    // and the checks in the loop derive their expected values from this one entry.
    enum class Shows { Nothing, Sheet, Alert };
    struct Case {
        const char *name;
        QByteArray gedcom;
        bool moreThanOneFormat;
        int invalidDates;
        Shows shows;
    };
    // These two are bare records, so the cases that use them add the head and the trailer
    // themselves.
    const QByteArray source = "0 @S1@ SOUR\n1 TITL Parish book\n";
    const QByteArray repository = "0 @R1@ REPO\n1 NAME Archive\n";
    // In RangeByItsLastEnd the range ends in 14.03.1852, which differs from 12 MAR 1850; judged by
    // its first end it would match and give no warning. In RangeWithAYearAlone the last end does
    // differ from 14.03.1850, but the range starts with the year 1850 alone and so is left out.
    // The last two cases show that a source counts as imported data and a repository does not.
    const Case cases[] = {
        {"Clean", personsWithDates({u"12 MAR 1850"_s, u"3 JUN 1852"_s}), false, 0, Shows::Nothing},
        {"TwoFormats", personsWithDates({u"12 MAR 1850"_s, u"MAR 14 1852"_s}), true, 0, Shows::Sheet},
        {"YearAloneNotCompared", personsWithDates({u"1850"_s, u"12 MAR 1852"_s}), false, 0, Shows::Nothing},
        // A range counts with the pattern of its last end, and only when every end is a full date.
        {"RangeByItsLastEnd", personsWithDates({u"12 MAR 1850"_s, u"BET 12 MAR 1850 AND 14.03.1852"_s}), true,
         0, Shows::Sheet},
        {"RangeWithAYearAlone", personsWithDates({u"14.03.1850"_s, u"BET 1850 AND 12 MAR 1852"_s}), false, 0,
         Shows::Nothing},
        {"Unreadable", personsWithDates({u"12 MAR 1850"_s, u"Easter time"_s}), false, 1, Shows::Sheet},
        {"OnlySources", "0 HEAD\n1 CHAR UTF-8\n" + source + "0 TRLR\n", false, 0, Shows::Nothing},
        {"NoData", "0 HEAD\n1 CHAR UTF-8\n" + repository + "0 TRLR\n", false, 0, Shows::Alert},
    };
    // Each case opens one more document and leaves it open. The case name also names its files, so
    // the names must differ.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<GedcomImporterWarningSheet> report =
            importAsNewDocument(c.gedcom, QString::fromUtf8(c.name));
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->windowForSheet(), nullptr) << "attached to the new window";
        EXPECT_EQ(report->windowForSheet()->window(), static_cast<QWidget *>(lastDocument()->mainWindow()));
        EXPECT_EQ(report->moreThanOneFormatUsed(), c.moreThanOneFormat);
        EXPECT_EQ(report->invalidDates().size(), c.invalidDates);
        // This and the checks just above read what was settled while the report was prepared, so
        // they stand before the call that opens it.
        EXPECT_EQ(report->noDataImported(), c.shows == Shows::Alert);
        // Answers true for the alert as well as for the sheet. The visibility checks below depend
        // on this call having run.
        EXPECT_EQ(report->openSheetIfNeccessary(), c.shows != Shows::Nothing);
        // The sheet may be null, so it is tested before its visibility.
        EXPECT_EQ(report->sheet() && report->sheet()->isVisible(), c.shows == Shows::Sheet);
        EXPECT_EQ(report->noDataAlert() != nullptr, c.shows == Shows::Alert);
        // The outlet may be null, and then there is nothing to check. isVisibleTo asks whether the
        // notice would show if its window did, which gives an answer even for a report whose sheet
        // stays closed.
        if (QWidget *notice = report->outlet<QLabel>(u"moreThanOneDateUsedWarningView"_s)) {
            EXPECT_EQ(notice->isVisibleTo(notice->window()), c.moreThanOneFormat);
        }
        // Whatever was opened is closed before the next case imports its file.
        if (c.shows == Shows::Sheet)
            report->close();
        if (c.shows == Shows::Alert)
            report->noDataAlert()->done(0);
    }
}

// A new document's report looks only at the events the import gave a date that does not read: it
// lists what a search of every event of the document lists, in the same order.
TEST_F(GedcomImportWarningsTest, ANewDocumentsReportListsTheUnreadDatesASearchOfEveryEventFinds)
{
    // The marriage adds a third unreadable date outside the persons' own events. HUSB and WIFE
    // refer to the first two persons made by personsWithDates.
    const QByteArray family = "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE when the snow came\n";
    const std::shared_ptr<GedcomImporterWarningSheet> report = importAsNewDocument(
        personsWithDates({u"Easter time"_s, u"12 MAR 1850"_s, u"after the war"_s, u"1871"_s}, family),
        u"Unread"_s);
    ASSERT_NE(report, nullptr);
    // Held in a variable of its own, because collectDates below fills the report's list again and
    // the two results are then compared.
    const QList<GedcomImporterWarningSheet::InvalidDate> listed = report->invalidDates();
    QStringList dates;
    for (const auto &row : listed)
        dates.append(row.date);
    // The order is that of the persons and then the family. 12 MAR 1850 reads, and so does 1871,
    // since a year alone is a valid date.
    EXPECT_EQ(dates, (QStringList{u"Easter time"_s, u"after the war"_s, u"when the snow came"_s}));

    report->collectDates(*lastDocument()->managedObjectContext(), {}, {});
    // Comparing whole lists covers order and number too: had the second search added to the first
    // result, there would be six rows instead of three.
    EXPECT_EQ(report->invalidDates(), listed) << "the search of every event";
    report->close();
}

TEST_F(GedcomImportWarningsTest, AFileWithoutPersonsOrSourcesGivesTheAlertAndTheStandardLabels)
{
    controller().setImportWarningsPresenter({});
    // The odd line below the repository gives the report something it could list, so the test
    // shows that the alert wins over the sheet when no data came in.
    const QByteArray gedcom = "0 HEAD\n1 CHAR UTF-8\n0 @R1@ REPO\n1 NAME Archive\n2 _ODD x\n0 TRLR\n";
    runImport(gedcom, u"Empty"_s);
    ASSERT_EQ(controller().documents().size(), 1);
    MainWindow *window = lastDocument()->mainWindow();
    ASSERT_NE(window, nullptr);

    // Found as a child of the new window, which ties the alert to the document it is about.
    QMessageBox *alert = window->findChild<QMessageBox *>(u"noDataImportedAlert"_s);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), gedcomText("_GedcomImporterWarningSheet_NoDataImportedHeadline"));
    EXPECT_EQ(alert->informativeText(), gedcomText("_GedcomImporterWarningSheet_NoDataImportedInformative"));
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), u"Ok"_s);
    for (QDialog *dialog : window->findChildren<QDialog *>())
        EXPECT_FALSE(dialog->isVisible() && dialog->findChild<QWidget *>(u"droppedLinesTableView"_s))
            << "only the alert, although a record was dropped";

    ObjectContext &context = *lastDocument()->managedObjectContext();
    const Result<qint64> labels = context.countForFetchRequest(FetchRequest(u"Label"_s));
    ASSERT_TRUE(labels.ok());
    // The file holds no label record, so the three can only be those given to a new document. A
    // file with labels of its own is covered by the next test.
    EXPECT_EQ(*labels, 3) << "the standard labels";
    const Result<qint64> persons = context.countForFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(persons.ok());
    EXPECT_EQ(*persons, 0);

    QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
    // The closed alert is deleted through a posted event. Sending the deferred deletions by hand
    // carries that out now, so the search below tests that the alert is gone and not merely
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<QMessageBox *>(u"noDataImportedAlert"_s), nullptr) << "the alert went";
}

TEST_F(GedcomImportWarningsTest, AFileWithLabelsGetsNoStandardLabels)
{
    const QByteArray gedcom = personsWithDates({u"12 MAR 1850"_s}, "0 @L1@ LABL\n1 TITL Checked\n");
    // The report itself is not looked at; a null result would mean that the import did not run
    // through.
    ASSERT_NE(importAsNewDocument(gedcom, u"Labelled"_s), nullptr);
    ObjectContext &context = *lastDocument()->managedObjectContext();
    const Result<QList<ManagedObject *>> labels = context.executeFetchRequest(FetchRequest(u"Label"_s));
    ASSERT_TRUE(labels.ok());
    // One label means just the one from the file. With the three standard labels added there would
    // be four.
    ASSERT_EQ(labels->size(), 1);
    auto *label = dynamic_cast<Label *>(labels->front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->title(), u"Checked"_s);
}

// A merge shows what the file did not bring first, and its duplicates once that report is closed.
TEST_F(GedcomImportWarningsTest, AMergeShowsTheReportBeforeTheDuplicates)
{
    ASSERT_NE(openImportedSampleWindow(), nullptr);
    // The sample is the first document, and the merge works on it, so front() is used here and not
    // lastDocument().
    MyDocument *document = controller().documents().front();
    controller().setImportWarningsPresenter({});
    // The unreadable second date is what makes the report worth showing. Without it there would be
    // no dialog for the duplicates to wait for.
    fileAnswers.push_back(writeGedcom(personsWithDates({u"12 MAR 1850"_s, u"Easter time"_s}), u"Twins"_s));
    // Holding the shared pointer lets the test look at the merge sheet while it is still closed
    // and again after the report has gone.
    const std::shared_ptr<FoundSimilarPersonsMergeSheet> merge =
        std::dynamic_pointer_cast<FoundSimilarPersonsMergeSheet>(document->mergeGedcomFile());
    ASSERT_NE(merge, nullptr);
    EXPECT_FALSE(merge->isOpen()) << "the duplicates wait for the report";
    QDialog *report = nullptr;
    for (QDialog *dialog : document->mainWindow()->findChildren<QDialog *>())
        if (dialog->isVisible() && dialog->findChild<QWidget *>(u"droppedLinesTableView"_s))
            report = dialog;
    ASSERT_NE(report, nullptr);
    // Pressing Ok is the trigger: closing the report is what lets the duplicates open, as the next
    // check shows.
    QTest::mouseClick(report->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
    EXPECT_TRUE(merge->isOpen()) << "then the duplicates";
    merge->close();
}

} // namespace

// Fails before the fix: the rows came in the order of the import's passes, without a total or a
// count per kind, and a "file not found" row did not say which file.
TEST_F(GedcomImportWarningsTest, TheDroppedLinesComeInFileOrderWithTotalsAndTheMissingFileNamed)
{
    const QByteArray file = "0 HEAD\n"                   // 1
                            "1 CHAR UTF-8\n"             // 2
                            "0 @I1@ INDI\n"              // 3
                            "1 NAME John /Smith/\n"      // 4
                            "1 REFN 101\n"               // 5
                            "1 OBJE\n"                   // 6
                            "2 FILE portrait-1870.jpg\n" // 7
                            "2 FORM jpg\n"               // 8
                            "0 @S1@ SOUR\n"              // 9
                            "1 TITL Register\n"          // 10
                            "1 XYZ odd\n"                // 11
                            "0 @I2@ INDI\n"              // 12
                            "1 NAME Mary /Smith/\n"      // 13
                            "1 REFN 102\n"               // 14
                            "1 SEX U\n"                  // 15
                            "0 TRLR\n";
    controller().setImportWarningsPresenter({});
    runImport(file, u"Ordered"_s);
    ASSERT_EQ(controller().documents().size(), 1);
    MainWindow *window = lastDocument()->mainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 700);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    QDialog *sheet = nullptr;
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (dialog->isVisible() && dialog->findChild<QWidget *>(u"droppedLinesTableView"_s))
            sheet = dialog;
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(sheet));

    auto *dropped = sheet->findChild<AquaSelectionInfoTableView *>(u"droppedLinesTableView"_s);
    ASSERT_NE(dropped, nullptr);
    QStringList numbers;
    QString fileReason;
    for (int row = 0; row < dropped->model()->rowCount(); ++row) {
        const QStringList texts = rowTexts(dropped, row);
        numbers.append(texts[0]);
        // Accepts the row whether it shows the OBJE line or the FILE line below it, since the
        // check is about the reason naming the missing file.
        if (texts[1].contains(u"portrait-1870.jpg"_s) || texts[1].startsWith(u"1 OBJE"_s))
            fileReason = texts[4];
    }
    // The source's line was found in an earlier pass than the persons' lines; it stands in its place.
    EXPECT_EQ(numbers, (QStringList{u"5"_s, u"6"_s, u"11"_s, u"14"_s, u"15"_s}));
    EXPECT_EQ(fileReason, u"File not found: portrait-1870.jpg"_s);
    // Every text of the list keeps clear of its column's edges.
    const QFontMetrics metrics(dropped->font());
    // Collects the texts that do not fit with 12 pixels to spare: a text 100 pixels wide needs a
    // column of at least 112. It measures anew on each call, so it can be polled while the columns
    // take their widths.
    const auto crowded = [&] {
        QStringList texts;
        for (int row = 0; row < dropped->model()->rowCount(); ++row)
            for (int column = 0; column < dropped->model()->columnCount(); ++column) {
                const QString text = dropped->model()->index(row, column).data().toString();
                if (metrics.horizontalAdvance(text) + 12 > dropped->columnWidth(column))
                    texts.append(text);
            }
        return texts;
    };
    WidgetTest::waitUntil([&] { return crowded().isEmpty(); });
    // Repeats the check after the wait, so that a failure prints the very texts that are too wide.
    EXPECT_EQ(crowded(), QStringList());
    auto *summary = sheet->findChild<QLabel *>(u"droppedLinesSummaryView"_s);
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisible());
    // 2 + 1 + 1 + 1 makes the 5, so lines below a dropped line are not counted. The most frequent
    // kind comes first; SEX stands before XYZ although it comes later in the file, so equal counts
    // do not follow file order.
    EXPECT_EQ(summary->text(), u"5 lines in all. By kind of line: REFN 2, OBJE 1, SEX 1, XYZ 1"_s);
    // No date failed: the empty table says so, readable once its fade-in has run.
    auto *dates = sheet->findChild<AquaSelectionInfoTableView *>(u"invalidDatesTableView"_s);
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->model()->rowCount(), 0);
    EXPECT_EQ(dates->emptyListInformativeString(), u"Every date could be read."_s);
    // The fade must have ended before the alpha is read, since a value taken on the way would lie
    // below 1.
    EXPECT_TRUE(WidgetTest::waitUntil([dates] { return !dates->textFadeRunning(); }));
    EXPECT_EQ(dates->textFadeAlpha(), 1.0f);
    EXPECT_FALSE(dates->helpTextRect().isEmpty()) << "the text fits and is drawn";
    EXPECT_TRUE(WidgetTest::saveScreenshot(sheet, u"gedcom-import-warnings-ordered"_s).ok());
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
}
