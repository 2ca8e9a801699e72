// The report panes, the report editor and the saved reports as a user meets them in the main
// window of a document imported from the sample GEDCOM: the person list with its options, saving
// it as an HTML file, keeping it in the document, editing and printing it, the saved-reports list.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/HelpBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/BaseFloatingWidget.h"
#include "app/ui/ChartOptionWidget.h"
#include "app/ui/CustomSaveSheetController.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "model/ContextOperations.h"
#include "model/Person.h"
#include "model/SavedReport.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "publishing/reports/DataAdditions.h"
#include "publishing/reports/views/ReportEditorWindowController.h"
#include "publishing/reports/views/ReportPanes.h"
#include "publishing/reports/views/ReportView.h"
#include "publishing/reports/views/SavedReportsPane.h"
#include "tests/publishing/reports/views/ReportTestSupport.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/ScopeGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Drives the report panes, the report editor and the saved-reports list through the main window
// and checks the results from outside: in the rendered page, in the document's store, in written
// HTML files and in printed PDFs. The free functions measure the store and the paper, with -1 as
// the count of a failed fetch. The fixture opens the person list, from which every test but the
// last begins, and closes editors through their naming sheet. File and print dialogs are replaced
// by callbacks that answer at once, and these must be taken away again after each test.
int countOf(ObjectContext &context, const QString &entity)
{
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(entity));
    return fetched ? int(fetched->size()) : -1;
}

// The dark pixels of a printed page drawn at half size, every second one counted.
int inkOf(QPdfDocument &pdf, int page)
{
    // An A4 page of 595 by 842 points becomes a picture of 298 by 421 pixels, of which 149 by 211
    // are looked at. That is enough to tell a printed page from a blank one and keeps long reports
    // quick.
    const QImage image =
        pdf.render(page, (pdf.pagePointSize(page) / 2).toSize()).convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    // A pixel that was never painted is transparent and has the colour value 0, which would pass
    // for black; the alpha test leaves it out.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ink += qGray(image.pixel(x, y)) < 128 && qAlpha(image.pixel(x, y)) > 0;
    return ink;
}

// Where a printed page has anything but white, in points from the paper's corner (empty when blank).
QRectF inkBoundsOf(QPdfDocument &pdf, int page)
{
    const QSizeF points = pdf.pagePointSize(page);
    // Drawn at one pixel per point, so that pixel positions are nearly points already.
    const QImage image = pdf.render(page, points.toSize()).convertToFormat(QImage::Format_ARGB32);
    // Starts as a null rectangle, which adds nothing when united with another, so the first inked
    // pixel sets the bounds. The limit of 250 takes in pale grey as well, stricter than in inkOf,
    // because here the faintest trace in a margin matters.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 250)
                ink |= QRect(x, y, 1, 1);
    // The picture has whole pixels while the paper may not: a width of 595.28 points drawn on 595
    // pixels gives a scale slightly above 1. QPoint and QSize round when multiplied, so the bounds
    // come out in whole points and callers must allow for that.
    const double scale = points.width() / image.width();
    return QRectF(ink.topLeft() * scale, ink.size() * scale);
}

// The list is a snapshot, so the tests fetch it again after each step. A failed fetch gives an
// empty list here, unlike the -1 of countOf.
QList<SavedReport *> savedReports(ObjectContext &context)
{
    QList<SavedReport *> reports;
    if (Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(u"SavedReport"_s)))
        for (ManagedObject *object : *fetched)
            if (auto *report = dynamic_cast<SavedReport *>(object))
                reports.append(report);
    return reports;
}

// Common ground for the pane tests: default options, the way to the person list, script helpers
// for the page, and the closing of an editor.
class ReportPanesInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal failure in the base SetUp does not stop this function by itself.
        if (HasFatalFailure())
            return;
        setDefault(u"animateFloatingWidgets"_s, 0);
        // Column and order options are handed an invalid QVariant, since the first test counts
        // five columns before it changes anything.
        for (const char *key : {"showBirthDate", "showBirthPlace", "showDeathDate", "showDeathPlace",
                                "showMarriageDate", "showMarriagePlace", "sorting"})
            setDefault(u"PersonListReportPane_"_s + QString::fromLatin1(key), QVariant());
    }
    void TearDown() override
    {
        // Both hooks are static and would outlive the test, while the callbacks set by the tests
        // hold references to local file names. They are emptied here, which also happens after a
        // failed ASSERT.
        ReportView::setSaveFileChooser({});
        ReportView::setPrintPanelRunner({});
        SampleDocumentWindow::TearDown();
    }

    // Clicks the sidebar's "Person List" and waits for the report to load.
    PersonListReportPane *openPersonList()
    {
        // Ends with the pane loaded, or with null and a recorded failure when another pane came
        // up; callers check for null before they go on.
        clickSidebarItem(localizedString(u"_TopLevelList_ReportPersonListPaneName"_s));
        auto *pane = dynamic_cast<PersonListReportPane *>(currentPane());
        EXPECT_NE(pane, nullptr);
        if (pane) {
            EXPECT_TRUE(waitForReport(pane->reportView()));
        }
        return pane;
    }
    static bool waitForReport(ReportView *view)
    {
        // Waits for the load alone, not for pictures or drawing. Tests call it right after
        // changing an option, which relies on the flag falling as soon as the report is made anew;
        // otherwise they would read the old table.
        return WidgetTest::waitUntil([view] { return view->isReportLoaded(); }, 30000);
    }
    static int columns(ReportView *view)
    {
        // Counts the cells of the first row, the header, which has one for each column switched
        // on.
        return ReportTest::evaluate(view, u"document.querySelector('tr').children.length"_s).toInt();
    }
    // Types into the editor's first name cell at its end.
    static void typeIntoFirstCell(ReportView *view, const QString &text)
    {
        // The script focuses the cell and sets a caret: the range spans the cell's content and is
        // collapsed to its end, so typed text follows the name.
        ReportTest::evaluate(
            view, u"(function(){var td=document.querySelector('td');td.focus();"
                  u"var r=document.createRange();r.selectNodeContents(td);r.collapse(false);"
                  u"var s=window.getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"_s);
        // A web view passes its keyboard input to an inner widget, its focus proxy. Keys sent to
        // the view itself would not reach the page.
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        target->setFocus();
        QTest::keyClicks(target, text);
        // The script does nothing but answer. Its round trip to the page gives the keys typed
        // before it time to arrive.
        ReportTest::evaluate(view, u"1"_s);
    }
    // The editor's naming sheet after its close button.
    static CustomSaveSheetController *closeEditor(ReportEditorWindowController *editor)
    {
        // The editor does not close at once: it stays visible and puts up its naming sheet. The
        // sheet is returned for the caller to press save, discard or cancel, and is null when it
        // never came.
        editor->close();
        EXPECT_TRUE(editor->isVisible()) << "closing asks first";
        EXPECT_TRUE(WidgetTest::waitUntil([editor] { return editor->saveSheet() != nullptr; }));
        return editor->saveSheet();
    }
};

TEST_F(ReportPanesInWindowTest, ThePersonListShowsEveryPersonWithItsIconAndTheColumnsTheOptionsSwitchOn)
{
    // Counted in the store, independently of the report, so the expected number follows the sample
    // document.
    const int persons = countOf(context(), u"Person"_s);
    ASSERT_GT(persons, 10);
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    ReportView *view = pane->reportView();
    // One row for each person and one for the header.
    EXPECT_EQ(ReportTest::evaluate(view, u"document.querySelectorAll('tr').length"_s).toInt(), persons + 1);
    EXPECT_TRUE(WidgetTest::waitUntil(
        [view] {
            // A broken picture is complete too, so the width has to be asked for; the number of
            // pictures is checked separately below.
            return ReportTest::evaluate(view, u"Array.prototype.every.call(document.images,"
                                              u"function(i){return i.complete&&i.naturalWidth>0;})"_s)
                .toBool();
        },
        20000));
    EXPECT_EQ(ReportTest::evaluate(view, u"document.images.length"_s).toInt(), persons);
    EXPECT_EQ(columns(view), 5) << "name, birth date and place, death date and place";
    // The first child is read because the heading may hold more than the title's text.
    EXPECT_EQ(ReportTest::evaluate(view, u"document.querySelector('h1').firstChild.textContent"_s).toString(),
              u"Person List"_s);
    EXPECT_TRUE(ReportTest::waitUntilDrawn(view));
    screenshot(u"person-list-report"_s);

    // The bottom bar: edit, keep, save as HTML, options.
    ASSERT_NE(pane->editReportButton(), nullptr);
    ASSERT_NE(pane->saveReportButton(), nullptr);
    ASSERT_NE(pane->saveAsHTMLReportButton(), nullptr);
    ASSERT_NE(pane->optionsButton(), nullptr);
    EXPECT_TRUE(pane->editReportButton()->isVisible());
    EXPECT_TRUE(pane->saveAsHTMLReportButton()->isVisible());

    // A bubble stays on the screen: the window is placed within the screen's usable part (the
    // offscreen screen is smaller than the window), so that the options button is on it.
    const QRect area = BaseFloatingWidget::usableAreaForPoint(window()->geometry().center());
    // setGeometry places the window without its frame, so 30 pixels stay free at the top for the
    // title bar and 5 at the other edges. The wait then checks the frame as well.
    window()->setGeometry(area.adjusted(5, 30, -5, -5));
    ASSERT_TRUE(WidgetTest::waitUntil([this, area] { return area.contains(window()->frameGeometry()); }));
    QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
    ASSERT_TRUE(
        WidgetTest::waitUntil([pane] { return pane->optionWidget() && pane->optionWidget()->isOpen(); }));
    auto *marriage = pane->optionsView()->findChild<QCheckBox *>(u"showMarriageDate"_s);
    ASSERT_NE(marriage, nullptr);
    EXPECT_EQ(marriage->text(), u"Show marriage dates"_s);
    EXPECT_FALSE(marriage->isChecked());
    // The bubble opens at its button, above it and to its left, inside the window.
    QWidget *bubble = pane->optionWidget()->widgetWindow();
    // The point the bubble should touch, 25 pixels in from the button's left edge and 25 up from
    // its bottom edge, in screen coordinates like the bubble's frame.
    const QPoint anchor =
        pane->optionsButton()->mapToGlobal(QPoint(25, pane->optionsButton()->height() - 25));
    // QRect's bottomRight lies one pixel inside the true corner: a frame at x 100 with a width of
    // 50 ends at 149. Adding (1, 1) gives the real corner, which may be off by two pixels in all,
    // across and down together.
    EXPECT_LE((bubble->frameGeometry().bottomRight() + QPoint(1, 1) - anchor).manhattanLength(), 2)
        << bubble->frameGeometry().x() << ", " << bubble->frameGeometry().y() << " for " << anchor.x() << ", "
        << anchor.y();
    EXPECT_TRUE(window()->frameGeometry().contains(bubble->frameGeometry()));
    screenshotWithSheet(pane->optionWidget()->widgetWindow(), u"person-list-report-options"_s);
    QTest::mouseClick(marriage, Qt::LeftButton);
    ASSERT_TRUE(waitForReport(view));
    // The five columns from before plus the marriage date; taking away the death place below
    // brings the count back to five.
    EXPECT_EQ(columns(view), 6);
    EXPECT_EQ(ReportTest::evaluate(view, u"document.querySelector('tr').lastChild.textContent"_s).toString(),
              u"Marriage"_s);
    auto *death = pane->optionsView()->findChild<QCheckBox *>(u"showDeathPlace"_s);
    ASSERT_NE(death, nullptr);
    QTest::mouseClick(death, Qt::LeftButton);
    ASSERT_TRUE(waitForReport(view));
    EXPECT_EQ(columns(view), 5);
    EXPECT_EQ(pane->valueForKey(u"showDeathPlace"_s), QVariant(false));

    // The order: latest birth first.
    auto *sorting = pane->optionsView()->findChild<QComboBox *>(u"sorting"_s);
    ASSERT_NE(sorting, nullptr);
    // Setting the index sends the same change signal as a choice by the user, without opening the
    // popup.
    sorting->setCurrentIndex(1);
    ASSERT_TRUE(waitForReport(view));
    // slice(1,4) skips the header and takes the first three persons; cell 1 is the birth date,
    // next to the name. Empty dates are kept by the split, so three rows always give three parts.
    const QStringList births =
        ReportTest::evaluate(view, u"Array.prototype.map.call(document.querySelectorAll('tr'),"
                                   u"function(r){return r.children[1].textContent;}).slice(1,4).join('|')"_s)
            .toString()
            .split(u'|');
    ASSERT_EQ(births.size(), 3);
    EXPECT_FALSE(births.front().isEmpty()) << "persons with a birth date come first";
    pane->optionWidget()->close();
}

// A name made of markup must come out as characters. If it went into the page unescaped, the tags
// would become elements.
TEST_F(ReportPanesInWindowTest, NamesShowAsTheTextTheyAre)
{
    Person *eve = ContextOperations::createNewPerson(context());
    ASSERT_NE(eve, nullptr);
    eve->setFirstName(u"<b>Eve</b> & \"Adam\""_s);
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    // textContent is read after parsing, so a tag taken as markup would be missing from it, while
    // correctly escaped text comes back as it was typed.
    const QString cell =
        ReportTest::evaluate(pane->reportView(),
                             u"Array.prototype.filter.call(document.querySelectorAll('td'),"
                             u"function(t){return t.textContent.indexOf('Eve')>=0;})[0].textContent"_s)
            .toString();
    EXPECT_EQ(cell.trimmed(), eve->fullName());
    EXPECT_TRUE(cell.contains(u"<b>Eve</b> & \"Adam\""_s)) << cell.toStdString();
    // The counterpart of the text check: no bold element may have been made from the name.
    EXPECT_EQ(ReportTest::evaluate(pane->reportView(), u"document.querySelectorAll('b').length"_s).toInt(),
              0);
}

TEST_F(ReportPanesInWindowTest, SavedAsHTMLTheReportShowsItsPicturesInAnyBrowser)
{
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    const QString file = QDir(QDir::tempPath()).filePath(u"arborly-person-list.html"_s);
    // A file left by an earlier run would let the test read old content.
    QFile::remove(file);
    // Stands in for the file dialog and answers within the call. It refers to the local file name
    // and is therefore emptied in TearDown.
    ReportView::setSaveFileChooser(
        [&file](QWidget *, std::function<void(const QString &)> chosen) { chosen(file); });
    // The spy has to exist before the click, because the signal may come while the click is still
    // being handled.
    QSignalSpy saved(pane->reportView(), &ReportView::savedAsHTML);
    QTest::mouseClick(pane->saveAsHTMLReportButton(), Qt::LeftButton);
    // wait() notices just those signals that come after it starts, so the count is asked first;
    // without that, a save finished during the click would end in a timeout.
    ASSERT_TRUE(saved.count() || saved.wait(10000));
    EXPECT_TRUE(saved.front().at(1).toBool());

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE HTML PUBLIC "
                                u"\"-//W3C//DTD HTML 4.01 Transitional//EN\""_s));
    // Addresses of this scheme mean something inside the program alone. In the file each picture
    // must be contained in the page itself.
    EXPECT_FALSE(text.contains(u"arbreportview:"_s, Qt::CaseInsensitive));
    const QRegularExpression source(u"src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""_s);
    int pictures = 0;
    // The loop's own step counts the matches. Each one is decoded and must begin with the PNG
    // signature, so a wrong or empty picture is noticed and not just a missing one.
    for (auto it = source.globalMatch(text); it.hasNext(); ++pictures)
        EXPECT_TRUE(DataAdditions::dataWithBase64EncodedString(it.next().captured(1)).startsWith("\x89PNG"));
    EXPECT_EQ(pictures, countOf(context(), u"Person"_s));

    // Opened from its file in a plain web view, with nothing of the program behind it.
    QWebEngineView browser;
    browser.resize(900, 600);
    browser.show();
    QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
    browser.load(QUrl::fromLocalFile(file));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(WidgetTest::waitUntil(
        [&browser] {
            // The length is asked first, since every() is true for an empty list and a page
            // without pictures would pass.
            return ReportTest::evaluate(&browser, u"document.images.length>0&&Array.prototype.every.call("
                                                  u"document.images,function(i){return i.naturalWidth>0;})"_s)
                .toBool();
        },
        20000));
    // Once the engine has drawn the page, which comes after its load.
    EXPECT_TRUE(WidgetTest::waitUntilDrawn(&browser));
    const Result<QString> shot = WidgetTest::saveScreenshot(&browser, u"person-list-report-file"_s);
    EXPECT_TRUE(shot) << shot.error().toStdString();
}

TEST_F(ReportPanesInWindowTest, AReportKeptInTheDocumentSurvivesSavingAndReopening)
{
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane->saveReportButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([pane] { return pane->saveSheet() != nullptr; }));
    CustomSaveSheetController *sheet = pane->saveSheet();
    EXPECT_EQ(sheet->saveNameField()->text(), u"Person List"_s);
    // The pane's sheet has nothing to throw away, in contrast to the sheet of an editor that made
    // its own report.
    EXPECT_FALSE(sheet->discardButton()->isVisible());
    sheet->saveNameField()->selectAll();
    QTest::keyClicks(sheet->saveNameField(), u"All of us"_s);
    screenshotWithSheet(sheet->saveSheet(), u"person-list-report-keep-sheet"_s);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([this] { return savedReports(context()).size() == 1; }));

    // Edit: type into a cell, close, name it in the sheet.
    QTest::mouseClick(pane->editReportButton(), Qt::LeftButton);
    auto *editor = qobject_cast<ReportEditorWindowController *>(QApplication::activeWindow());
    // The editor is searched for among all top-level windows, as it need not be the active one.
    // The pointer is reset on each poll so that it never keeps a window from an earlier pass.
    ASSERT_TRUE(WidgetTest::waitUntil([&editor] {
        editor = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<ReportEditorWindowController *>(top); found && found->isVisible())
                editor = found;
        return editor != nullptr;
    }));
    // One report was kept from the pane, the other was made by opening the editor. This is why the
    // editor has to delete its report when it is discarded.
    ASSERT_EQ(savedReports(context()).size(), 2) << "the editor's report exists from the start";
    EXPECT_TRUE(editor->deletesSavedChartIfDiscarded());
    ASSERT_TRUE(waitForReport(editor->reportView()));
    typeIntoFirstCell(editor->reportView(), u" edited"_s);
    const Result<QString> editorShot = WidgetTest::saveScreenshot(editor, u"report-editor"_s);
    EXPECT_TRUE(editorShot) << editorShot.error().toStdString();
    CustomSaveSheetController *naming = closeEditor(editor);
    ASSERT_NE(naming, nullptr);
    EXPECT_EQ(naming->saveNameField()->text(), u"Person List"_s);
    naming->saveNameField()->selectAll();
    QTest::keyClicks(naming->saveNameField(), u"Edited list"_s);
    // Set up before the click for the same reason as the count before the wait: saving may finish
    // at once.
    QSignalSpy editorSaved(editor, &ReportEditorWindowController::reportSaved);
    QTest::mouseClick(naming->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(editorSaved.count() || editorSaved.wait(20000));

    QStringList titles;
    QString editedHtml;
    for (SavedReport *report : savedReports(context())) {
        titles.append(report->title());
        if (report->title() == u"Edited list"_s)
            editedHtml = report->htmlString();
    }
    // Sorted because the fetch asks for no order.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{u"All of us"_s, u"Edited list"_s}));
    // The closing tag right after the typed text shows that it was added at the end of the cell
    // and that the edited page was stored, not the one first generated.
    EXPECT_TRUE(editedHtml.contains(u" edited</td>"_s)) << editedHtml.left(2000).toStdString();

    // Saved, the file opened as another document holds both with their pictures.
    ASSERT_TRUE(document()->saveDocument(nullptr));
    const QString copy = QDir(QDir::tempPath()).filePath(u"arborly-reports-reopened.arbsql"_s);
    // The store file with its write-ahead log, as the open document leaves it.
    for (const QString &suffix : {QString(), u"-wal"_s}) {
        // QFile::copy does not overwrite, so an old copy has to go first. The log is removed even
        // when there is no new one, because a log from an earlier run must not lie beside the new
        // store.
        QFile::remove(copy + suffix);
        if (QFile::exists(document()->fileURL() + suffix)) {
            ASSERT_TRUE(QFile::copy(document()->fileURL() + suffix, copy + suffix));
        }
    }
    // The copy has its own path, so its content is read from the file and not from the document
    // still open.
    MyDocument *reopened = document()->documentController()->openDocumentWithContentsOfURL(copy, false);
    ASSERT_NE(reopened, nullptr);
    const QList<SavedReport *> read = savedReports(*reopened->managedObjectContext());
    ASSERT_EQ(read.size(), 2);
    for (SavedReport *report : read) {
        EXPECT_TRUE(report->htmlString().contains(u"formattedtable"_s));
        // Checked for both reports, since the edited one needs its own picture data as well.
        EXPECT_FALSE(report->dataProviderData().isEmpty());
        if (report->title() == u"Edited list"_s) {
            EXPECT_TRUE(report->htmlString().contains(u" edited</td>"_s));
        }
    }
}

TEST_F(ReportPanesInWindowTest, DiscardingAPanesNewEditorKeepsNoSavedReport)
{
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    // Called directly instead of through the button, so the editor and its new report are there on
    // the next line.
    pane->editReport();
    ASSERT_EQ(savedReports(context()).size(), 1);
    auto *editor = ReportEditorWindowController::editorForSavedReport(savedReports(context()).front());
    ASSERT_NE(editor, nullptr);
    CustomSaveSheetController *naming = closeEditor(editor);
    ASSERT_NE(naming, nullptr);
    EXPECT_TRUE(naming->discardButton()->isVisible());
    // Cancel leaves the editor open.
    QTest::mouseClick(naming->cancelButton(), Qt::LeftButton);
    // The sheet pointer must become null first, as closeEditor waits for a sheet and would
    // otherwise take the cancelled one for the new.
    EXPECT_TRUE(WidgetTest::waitUntil([editor] { return editor->saveSheet() == nullptr; }));
    EXPECT_TRUE(editor->isVisible());
    naming = closeEditor(editor);
    ASSERT_NE(naming, nullptr);
    QTest::mouseClick(naming->discardButton(), Qt::LeftButton);
    // The report was made for this editor, so discarding leaves none behind. The deletion may
    // follow the click, hence the wait.
    EXPECT_TRUE(WidgetTest::waitUntil([this] { return savedReports(context()).isEmpty(); }));
}

TEST_F(ReportPanesInWindowTest, TheEditorPrintsTheWholeReportToPaper)
{
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    pane->editReport();
    auto *editor = ReportEditorWindowController::editorForSavedReport(savedReports(context()).front());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitForReport(editor->reportView()));
    EXPECT_EQ(ReportEditorWindowController::toolbarItemIdentifiers(),
              (QStringList{u"OpenFontPanel"_s, u"OpenColorPanel"_s, QString(), u"SaveAsHTML"_s, QString(),
                           u"Print"_s}));
    const QString pdf = QDir(QDir::tempPath()).filePath(u"arborly-person-list.pdf"_s);
    QFile::remove(pdf);
    // Takes the place of the print panel: it sends the printer to a PDF file and reports
    // acceptance through done, without which the view would not know that it may print.
    ReportView::setPrintPanelRunner([&pdf](QPrinter &printer, QWidget *, std::function<void(bool)> done) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        done(true);
    });
    QSignalSpy printed(editor->reportView(), &ReportView::reportPrinted);
    editor->toolbarAction(u"Print"_s)->trigger();
    ASSERT_TRUE(printed.count() || printed.wait(60000));
    EXPECT_TRUE(printed.front().front().toBool());
    QPdfDocument read;
    ASSERT_EQ(read.load(pdf), QPdfDocument::Error::None);
    ASSERT_GE(read.pageCount(), 1);
    // Every row is on paper, not only what the window shows: as many pages as the page is tall.
    const double pageHeight = read.pagePointSize(0).height() - 72; // less the page setup's margins
    // The page measures in CSS pixels of 1/96 inch, paper in points of 1/72, hence the factor
    // 0.75. A report 4000 pixels high has 3000 points; with 770 points to a page that is 3.9, and
    // at least 3 pages are asked for.
    const double reportHeight =
        ReportTest::evaluate(editor->reportView(), u"document.documentElement.scrollHeight"_s).toDouble() *
        0.75;
    EXPECT_GE(read.pageCount(), int(reportHeight / pageHeight)) << reportHeight << " points of report";
    EXPECT_GT(read.pageCount(), 1);
    // A page could be present and yet empty, so each is drawn and has to show some dark pixels.
    for (int page = 0; page < read.pageCount(); ++page)
        EXPECT_GT(inkOf(read, page), 50) << "page " << page;
    read.render(0, (read.pagePointSize(0)).toSize())
        .save(WidgetTest::screensDirectory() + u"/person-list-report-printed.png"_s);
    editor->discardChanges();
}

// The main window's Print on the person list: every person on paper, over as many pages as the
// report is long, not the part the window shows.
TEST_F(ReportPanesInWindowTest, TheMainWindowPrintsTheWholeReportOfAPane)
{
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    ReportView *view = pane->reportView();
    const QString pdf = QDir(QDir::tempPath()).filePath(u"arborly-person-list-window.pdf"_s);
    QFile::remove(pdf);
    // The document controller's runner returns its answer directly, where the one of ReportView
    // calls back.
    document()->documentController()->setPrintPanelRunner([&pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    // TearDown does not empty this hook. The guard does so when the test ends, even through a
    // failed ASSERT, and as it is declared after pdf it runs while that name still exists.
    const ScopeGuard runner([this] { document()->documentController()->setPrintPanelRunner({}); });
    QSignalSpy printed(view, &ReportView::reportPrinted);
    ASSERT_TRUE(window()->printToolbarItem()->isEnabled());
    window()->printToolbarItem()->trigger();
    ASSERT_TRUE(printed.count() || printed.wait(60000));
    EXPECT_TRUE(printed.front().front().toBool());

    QPdfDocument read;
    ASSERT_EQ(read.load(pdf), QPdfDocument::Error::None);
    // As many pages as the rows need at their height within the page setup's margins (the engine
    // hands the pages over as pictures, so their text cannot be read back), none of them blank.
    const int rows = ReportTest::evaluate(view, u"document.querySelectorAll('tr').length"_s).toInt();
    // Row 0 is the header, so the first person's row is measured, from pixels to points.
    const double rowPoints =
        ReportTest::evaluate(view, u"document.querySelectorAll('tr')[1].getBoundingClientRect().height"_s)
            .toDouble() *
        0.75;
    ASSERT_GT(rows, 10);
    ASSERT_GT(rowPoints, 5);
    const double pagePoints = document()->printInfo().pageLayout.paintRect(QPageLayout::Point).height();
    // For example 200 rows of 18 points on pages of 770 need 4.7 pages. The checks below then
    // accept 3 to 8, which leaves room for scaling to the paper and for rows of different height,
    // but not for a single printed window.
    const double needed = rows * rowPoints / pagePoints;
    EXPECT_GT(read.pageCount(), 1);
    EXPECT_GE(read.pageCount(), int(needed * 0.7)) << rows << " rows of " << rowPoints << " points";
    EXPECT_LE(read.pageCount(), int(needed * 1.5) + 1) << rows << " rows of " << rowPoints << " points";
    for (int page = 0; page < read.pageCount(); ++page)
        EXPECT_GT(inkOf(read, page), 50) << "page " << page;
    // The page setup's margins stay white on every sheet of paper; the rows start at the top one.
    const QPageLayout &layout = document()->printInfo().pageLayout;
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    // The check that ink stays within the margins says little when there are hardly any margins,
    // so their size is made sure of first.
    ASSERT_GE(std::min({margins.left(), margins.top(), margins.right(), margins.bottom()}), 18.0);
    // One point wider on each side, because inkBoundsOf gives rounded values.
    const QRectF paintRect = layout.paintRect(QPageLayout::Point).adjusted(-1, -1, 1, 1);
    for (int page = 0; page < read.pageCount(); ++page) {
        EXPECT_EQ(read.pagePointSize(page).toSize(), layout.fullRect(QPageLayout::Point).size().toSize());
        const QRectF ink = inkBoundsOf(read, page);
        EXPECT_TRUE(paintRect.contains(ink)) << "page " << page << ": ink at " << ink.x() << ", " << ink.y()
                                             << " to " << ink.right() << ", " << ink.bottom();
        if (page == 0) {
            // The upper bound catches a first page that is pushed down; 36 points leave room for
            // the space above the heading.
            EXPECT_LT(ink.top(), margins.top() + 36) << "the first rows start at the top margin";
        }
    }
    // The last page is kept as a picture, since a wrong page break shows there most easily.
    read.render(read.pageCount() - 1, read.pagePointSize(0).toSize())
        .save(WidgetTest::screensDirectory() + u"/person-list-report-window-printed-last-page.png"_s);
}

TEST_F(ReportPanesInWindowTest, TheSavedReportsListOpensAndRemovesReports)
{
    PersonListReportPane *pane = openPersonList();
    ASSERT_NE(pane, nullptr);
    pane->saveReport();
    ASSERT_NE(pane->saveSheet(), nullptr);
    QTest::mouseClick(pane->saveSheet()->saveButton(), Qt::LeftButton);
    // Asked without a wait, so the report must be in the context when the click returns.
    ASSERT_EQ(savedReports(context()).size(), 1);

    clickSidebarItem(localizedString(u"_TopLevelList_SavedReportsPaneName"_s));
    auto *list = dynamic_cast<SavedReportsPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    QTableView *table = list->savedReportsTableView();
    ASSERT_TRUE(WidgetTest::waitUntil([table] { return table->model()->rowCount() == 1; }));
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), u"Person List"_s);
    EXPECT_FALSE(table->model()->index(0, 1).data().toString().isEmpty());
    // Nothing is selected yet, and removing needs a selected row.
    EXPECT_FALSE(list->removeButton()->isEnabled());
    EXPECT_FALSE(list->emptyListLabel()->isVisible());
    clickRow(table, 0);
    EXPECT_TRUE(list->removeButton()->isEnabled());
    EXPECT_TRUE(list->editButton()->isEnabled());
    // The help bar's text slides in and then stays.
    HelpBar *help = nullptr;
    // The window may hold help bars of several panes; the visible one belongs to the list.
    for (HelpBar *bar : window()->findChildren<HelpBar *>())
        if (bar->isVisible())
            help = bar;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->helpString(), u"Reports you saved. Double-click one to open it again."_s);
    ASSERT_TRUE(WidgetTest::waitUntil([help] { return help->animationProgress() >= 1; }, 10000));
    screenshot(u"saved-reports-list"_s);

    // Double-click opens the editor; a second opening brings the same one forward.
    doubleClickRow(table, 0);
    SavedReport *report = savedReports(context()).front();
    ReportEditorWindowController *editor = ReportEditorWindowController::editorForSavedReport(report);
    ASSERT_NE(editor, nullptr);
    // This editor works on a report that existed before, so discarding must not delete it, unlike
    // the editor opened from a pane.
    EXPECT_FALSE(editor->deletesSavedChartIfDiscarded());
    EXPECT_EQ(editor->windowTitle(), u"Person List"_s);
    // Asks for the same report again while its editor is open. Looking up the editor and counting
    // the visible ones together show that no second window was made.
    list->editReport();
    EXPECT_EQ(ReportEditorWindowController::editorForSavedReport(report), editor);
    int editors = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        editors += qobject_cast<ReportEditorWindowController *>(top) && top->isVisible();
    EXPECT_EQ(editors, 1);
    // Discarding an editor opened from the list keeps the report.
    CustomSaveSheetController *naming = closeEditor(editor);
    ASSERT_NE(naming, nullptr);
    QTest::mouseClick(naming->discardButton(), Qt::LeftButton);
    EXPECT_EQ(savedReports(context()).size(), 1);

    // Removing asks first: cancel keeps, OK removes.
    alertAnswers = {1};
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_TRUE(alertMessages.front().contains(u"Person List"_s));
    EXPECT_EQ(savedReports(context()).size(), 1);
    alertAnswers = {0};
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(savedReports(context()).isEmpty());
    EXPECT_TRUE(WidgetTest::waitUntil([list] { return list->emptyListLabel()->isVisible(); }));
    screenshot(u"saved-reports-list-empty"_s);
}

TEST_F(ReportPanesInWindowTest, EveryOtherReportPaneOpensWithItsOptionsAndBottomBar)
{
    // A null option marks the pane that is recognised by its event selector instead of by a named
    // control.
    const struct {
        const char *sidebarKey;
        const char *pane;
        const char *option;
    } panes[] = {
        {"_TopLevelList_ReportPlacesPaneName", "PlacesReportPane", nullptr},
        {"_TopLevelList_ReportEventsPaneName", "EventsReportPane", "dateSpan"},
        {"_TopLevelList_ReportDistinctivePersonsName", "DistinctivePersonReportPane", "showOldPersons"},
        {"_TopLevelList_ReportBirthdaysName", "BirthdaysReportPane", "showOnlyLivingPersons"},
    };
    for (const auto &entry : panes) {
        SCOPED_TRACE(entry.pane);
        clickSidebarItem(localizedString(QString::fromLatin1(entry.sidebarKey)));
        auto *pane = dynamic_cast<TabledReportPane *>(currentPane());
        ASSERT_NE(pane, nullptr);
        // This name is the front part of the keys under which options are kept, as in
        // PersonListReportPane_showBirthDate, so a change would lose the users' settings.
        EXPECT_EQ(pane->nameForSavingPreferences(), QString::fromLatin1(entry.pane));
        ASSERT_NE(pane->optionsButton(), nullptr);
        ASSERT_NE(pane->editReportButton(), nullptr);
        ASSERT_NE(pane->saveReportButton(), nullptr);
        ASSERT_NE(pane->saveAsHTMLReportButton(), nullptr);
        if (entry.option)
            EXPECT_NE(pane->optionsView()->findChild<QWidget *>(QString::fromLatin1(entry.option)), nullptr);
        else
            EXPECT_NE(pane->eventSelectorView(), nullptr);
        // Each report renders in its pane: the sample's content, not an empty page.
        ASSERT_TRUE(waitForReport(pane->reportView()));
        EXPECT_FALSE(ReportTest::evaluate(pane->reportView(), u"document.body.innerText.trim()"_s)
                         .toString()
                         .isEmpty());
    }
    screenshot(u"birthdays-report-pane"_s);
}

} // namespace
