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
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

QString gedcomText(const char *key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("GedcomStrings"));
}

// One person per date text, in the order given; more lines after the persons as they stand.
QByteArray personsWithDates(const QStringList &dates, const QByteArray &more = {})
{
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n";
    for (int n = 0; n < dates.size(); ++n) {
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
        DateParser::setStandardDateFormats();
    }

    // The file <name>.ged in the test's folder; its path.
    QString writeGedcom(const QByteArray &gedcom, const QString &name)
    {
        const QString source = path(name + str(".ged"));
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gedcom);
        return source;
    }

    // The file imported as a new document <name>.arbsql through the command.
    void runImport(const QByteArray &gedcom, const QString &name)
    {
        const QString source = writeGedcom(gedcom, name);
        fileAnswers.push_back(path(name + str(".arbsql")));
        controller().importGedcomFileAtPath(source);
    }

    // The same, answering its report, or nullptr.
    std::shared_ptr<GedcomImporterWarningSheet> importAsNewDocument(const QByteArray &gedcom,
                                                                    const QString &name)
    {
        const qsizetype before = importWarnings.size();
        runImport(gedcom, name);
        if (importWarnings.size() != before + 1) {
            ADD_FAILURE() << "the import presented no report";
            return nullptr;
        }
        return importWarnings.back();
    }

    MyDocument *lastDocument() { return controller().documents().back(); }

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
    runImport(messy, str("Messy"));
    ASSERT_EQ(controller().documents().size(), 1);
    MainWindow *window = lastDocument()->mainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 700);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    EXPECT_EQ(fileRequests.back().kind, MyDocumentController::FileDialogKind::SaveImportedGedcom);
    EXPECT_EQ(fileRequests.back().explanation, gedcomText("_GedcomImporter_SavePanelExplanation"));

    // The sheet is the window-modal dialog over the new document's window.
    QDialog *sheet = nullptr;
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (dialog->isVisible() && dialog->findChild<QWidget *>(str("droppedLinesTableView")))
            sheet = dialog;
    ASSERT_NE(sheet, nullptr) << "the report opens on the new window";
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(sheet));

    auto *dropped = sheet->findChild<AquaSelectionInfoTableView *>(str("droppedLinesTableView"));
    ASSERT_NE(dropped, nullptr);
    QList<QStringList> rows;
    for (int row = 0; row < dropped->model()->rowCount(); ++row)
        rows.append(rowTexts(dropped, row));
    const QString notUnderstood =
        GedcomImporterWarningSheet::reasonText(GedcomDroppedLine::Reason::NotUnderstood);
    const QString notImported =
        GedcomImporterWarningSheet::reasonText(GedcomDroppedLine::Reason::RecordNotImported);
    EXPECT_TRUE(rows.contains(
        (QStringList{str("7"), str("1 _MILT service"), str("2"), str("@I1@ INDI"), notUnderstood})))
        << "the unknown tag with its line number and its two lines below";
    EXPECT_TRUE(rows.contains((QStringList{str("14"), str("0 @R1@ REPO"), str("1"), QString(), notImported})))
        << "the repository record, which is not imported";
    for (const QStringList &row : rows)
        EXPECT_FALSE(row[1].contains(str("DATE 1870"))) << "a line below a reported one is not listed apart";

    auto *dates = sheet->findChild<AquaSelectionInfoTableView *>(str("invalidDatesTableView"));
    ASSERT_NE(dates, nullptr);
    ASSERT_EQ(dates->model()->rowCount(), 1);
    EXPECT_EQ(dates->model()->index(0, 0).data().toString(), str("when the snow came"));
    EXPECT_FALSE(dates->model()->index(0, 1).data().toString().isEmpty()) << "the event is described";

    const QStringList fileCounts{str("2"), str("1"), str("0"), str("0")};
    for (int column = 0; column < 4; ++column) {
        auto *file = sheet->findChild<QLabel *>(str("fileCount%1").arg(column));
        auto *imported = sheet->findChild<QLabel *>(str("importedCount%1").arg(column));
        ASSERT_TRUE(file && imported);
        EXPECT_EQ(file->text(), fileCounts[column]);
        EXPECT_EQ(imported->text(), fileCounts[column]) << "both persons and their family became data";
    }
    EXPECT_FALSE(sheet->findChild<QLabel *>(str("moreThanOneDateUsedWarningView"))->isVisible());
    EXPECT_TRUE(WidgetTest::saveScreenshot(sheet, str("gedcom-import-warnings-sheet")).ok());

    auto *ok = sheet->findChild<QPushButton *>(str("okButton"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
}

// What the report shows for small files, decided when it is prepared.
TEST_F(GedcomImportWarningsTest, TheReportShowsTheSheetTheAlertOrNothing)
{
    enum class Shows { Nothing, Sheet, Alert };
    struct Case {
        const char *name;
        QByteArray gedcom;
        bool moreThanOneFormat;
        int invalidDates;
        Shows shows;
    };
    const QByteArray source = "0 @S1@ SOUR\n1 TITL Parish book\n";
    const QByteArray repository = "0 @R1@ REPO\n1 NAME Archive\n";
    const Case cases[] = {
        {"Clean", personsWithDates({str("12 MAR 1850"), str("3 JUN 1852")}), false, 0, Shows::Nothing},
        {"TwoFormats", personsWithDates({str("12 MAR 1850"), str("MAR 14 1852")}), true, 0, Shows::Sheet},
        {"YearAloneNotCompared", personsWithDates({str("1850"), str("12 MAR 1852")}), false, 0,
         Shows::Nothing},
        // A range counts with the pattern of its last end, and only when every end is a full date.
        {"RangeByItsLastEnd", personsWithDates({str("12 MAR 1850"), str("BET 12 MAR 1850 AND 14.03.1852")}),
         true, 0, Shows::Sheet},
        {"RangeWithAYearAlone", personsWithDates({str("14.03.1850"), str("BET 1850 AND 12 MAR 1852")}), false,
         0, Shows::Nothing},
        {"Unreadable", personsWithDates({str("12 MAR 1850"), str("Easter time")}), false, 1, Shows::Sheet},
        {"OnlySources", "0 HEAD\n1 CHAR UTF-8\n" + source + "0 TRLR\n", false, 0, Shows::Nothing},
        {"NoData", "0 HEAD\n1 CHAR UTF-8\n" + repository + "0 TRLR\n", false, 0, Shows::Alert},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<GedcomImporterWarningSheet> report = importAsNewDocument(c.gedcom, str(c.name));
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->windowForSheet(), nullptr) << "attached to the new window";
        EXPECT_EQ(report->windowForSheet()->window(), static_cast<QWidget *>(lastDocument()->mainWindow()));
        EXPECT_EQ(report->moreThanOneFormatUsed(), c.moreThanOneFormat);
        EXPECT_EQ(report->invalidDates().size(), c.invalidDates);
        EXPECT_EQ(report->noDataImported(), c.shows == Shows::Alert);
        EXPECT_EQ(report->openSheetIfNeccessary(), c.shows != Shows::Nothing);
        EXPECT_EQ(report->sheet() && report->sheet()->isVisible(), c.shows == Shows::Sheet);
        EXPECT_EQ(report->noDataAlert() != nullptr, c.shows == Shows::Alert);
        if (QWidget *notice = report->outlet<QLabel>(str("moreThanOneDateUsedWarningView")))
            EXPECT_EQ(notice->isVisibleTo(notice->window()), c.moreThanOneFormat);
        if (c.shows == Shows::Sheet)
            report->close();
        if (c.shows == Shows::Alert)
            report->noDataAlert()->done(0);
    }
}

TEST_F(GedcomImportWarningsTest, AFileWithoutPersonsOrSourcesGivesTheAlertAndTheStandardLabels)
{
    controller().setImportWarningsPresenter({});
    const QByteArray gedcom = "0 HEAD\n1 CHAR UTF-8\n0 @R1@ REPO\n1 NAME Archive\n2 _ODD x\n0 TRLR\n";
    runImport(gedcom, str("Empty"));
    ASSERT_EQ(controller().documents().size(), 1);
    MainWindow *window = lastDocument()->mainWindow();
    ASSERT_NE(window, nullptr);

    QMessageBox *alert = window->findChild<QMessageBox *>(str("noDataImportedAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), gedcomText("_GedcomImporterWarningSheet_NoDataImportedHeadline"));
    EXPECT_EQ(alert->informativeText(), gedcomText("_GedcomImporterWarningSheet_NoDataImportedInformative"));
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), str("Ok"));
    for (QDialog *dialog : window->findChildren<QDialog *>())
        EXPECT_FALSE(dialog->isVisible() && dialog->findChild<QWidget *>(str("droppedLinesTableView")))
            << "only the alert, although a record was dropped";

    ObjectContext &context = *lastDocument()->managedObjectContext();
    const Result<qint64> labels = context.countForFetchRequest(FetchRequest(str("Label")));
    ASSERT_TRUE(labels.ok());
    EXPECT_EQ(*labels, 3) << "the standard labels";
    const Result<qint64> persons = context.countForFetchRequest(FetchRequest(str("Person")));
    ASSERT_TRUE(persons.ok());
    EXPECT_EQ(*persons, 0);

    QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<QMessageBox *>(str("noDataImportedAlert")), nullptr) << "the alert went";
}

TEST_F(GedcomImportWarningsTest, AFileWithLabelsGetsNoStandardLabels)
{
    const QByteArray gedcom = personsWithDates({str("12 MAR 1850")}, "0 @L1@ LABL\n1 TITL Checked\n");
    ASSERT_NE(importAsNewDocument(gedcom, str("Labelled")), nullptr);
    ObjectContext &context = *lastDocument()->managedObjectContext();
    const Result<QList<ManagedObject *>> labels = context.executeFetchRequest(FetchRequest(str("Label")));
    ASSERT_TRUE(labels.ok());
    ASSERT_EQ(labels->size(), 1);
    auto *label = dynamic_cast<Label *>(labels->front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->title(), str("Checked"));
}

// A merge shows what the file did not bring first, and its duplicates once that report is closed.
TEST_F(GedcomImportWarningsTest, AMergeShowsTheReportBeforeTheDuplicates)
{
    ASSERT_NE(openImportedSampleWindow(), nullptr);
    MyDocument *document = controller().documents().front();
    controller().setImportWarningsPresenter({});
    fileAnswers.push_back(
        writeGedcom(personsWithDates({str("12 MAR 1850"), str("Easter time")}), str("Twins")));
    const std::shared_ptr<FoundSimilarPersonsMergeSheet> merge =
        std::dynamic_pointer_cast<FoundSimilarPersonsMergeSheet>(document->mergeGedcomFile());
    ASSERT_NE(merge, nullptr);
    EXPECT_FALSE(merge->isOpen()) << "the duplicates wait for the report";
    QDialog *report = nullptr;
    for (QDialog *dialog : document->mainWindow()->findChildren<QDialog *>())
        if (dialog->isVisible() && dialog->findChild<QWidget *>(str("droppedLinesTableView")))
            report = dialog;
    ASSERT_NE(report, nullptr);
    QTest::mouseClick(report->findChild<QPushButton *>(str("okButton")), Qt::LeftButton);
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
    runImport(file, str("Ordered"));
    ASSERT_EQ(controller().documents().size(), 1);
    MainWindow *window = lastDocument()->mainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 700);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window));
    QDialog *sheet = nullptr;
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (dialog->isVisible() && dialog->findChild<QWidget *>(str("droppedLinesTableView")))
            sheet = dialog;
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(sheet));

    auto *dropped = sheet->findChild<AquaSelectionInfoTableView *>(str("droppedLinesTableView"));
    ASSERT_NE(dropped, nullptr);
    QStringList numbers;
    QString fileReason;
    for (int row = 0; row < dropped->model()->rowCount(); ++row) {
        const QStringList texts = rowTexts(dropped, row);
        numbers.append(texts[0]);
        if (texts[1].contains(str("portrait-1870.jpg")) || texts[1].startsWith(str("1 OBJE")))
            fileReason = texts[4];
    }
    // The source's line was found in an earlier pass than the persons' lines; it stands in its place.
    EXPECT_EQ(numbers, (QStringList{str("5"), str("6"), str("11"), str("14"), str("15")}));
    EXPECT_EQ(fileReason, str("File not found: portrait-1870.jpg"));
    auto *summary = sheet->findChild<QLabel *>(str("droppedLinesSummaryView"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->text(), str("5 lines in all. By kind of line: REFN 2, OBJE 1, SEX 1, XYZ 1"));
    EXPECT_TRUE(WidgetTest::saveScreenshot(sheet, str("gedcom-import-warnings-ordered")).ok());
    QTest::mouseClick(sheet->findChild<QPushButton *>(str("okButton")), Qt::LeftButton);
}
