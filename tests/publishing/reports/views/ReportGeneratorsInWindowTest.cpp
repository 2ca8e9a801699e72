// The kinship, person, family group and document-wide reports as a user meets them in the main
// window of the sample document: chosen from the sidebar and the person or family list, read row
// by row, their options changed, each report looked at in a screenshot.

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ChartOptionWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "editing/families/FamilyListPane.h"
#include "editing/persons/PersonListPane.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "publishing/reports/views/ReportPanes.h"
#include "publishing/reports/views/ReportView.h"
#include "tests/publishing/reports/KinshipFamilyTree.h"
#include "tests/publishing/reports/views/ReportTestSupport.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds a family tree with known relatives inside the sample document, then opens report panes
// through the sidebar and reads the rendered page back with scripts. The usual path is a sidebar
// click, a search for the surname the tree's persons share, a double click on the row and a wait
// until the page is loaded, laid out and drawn. Options are changed with real mouse and key events
// in the options bubble, after which the tests poll the page until its content has changed. The
// document-wide reports skip the list and open straight from the sidebar.
class ReportGeneratorsInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A failed ASSERT in the base SetUp ends that function alone, so it has to be asked for
        // here; without the check the lines below would run without a usable document.
        if (HasFatalFailure())
            return;
        setDefault(u"animateFloatingWidgets"_s, 0);
        // The keys join pane name and option, for example KinshipReportPane_maximumLevel. They get
        // an invalid QVariant and not a value, because the tests start from the pane's own
        // defaults and change options from there.
        for (const char *key : {"maximumLevel", "sortMode", "onlyShowBloodRelatedPersons", "showBirthDate",
                                "showBirthPlace", "showDeathDate", "showDeathPlace"})
            setDefault(u"KinshipReportPane_"_s + QString::fromLatin1(key), QVariant());
        // The tree describes who is related to whom and leaves the making of objects to these two
        // callbacks, one for a person and one for a family. Both work on this test's context, so
        // the relatives join the sample's own persons.
        tree = std::make_unique<KinshipFamilyTree>(
            [this](const QString &name, bool female) {
                Person *person = ContextOperations::createNewPerson(context());
                person->setFirstName(name);
                // The surname is the handle for all list searches here: typing it narrows the list
                // to this tree, after which a given name is enough to find the row.
                person->setLastName(u"Kinfolk"_s);
                person->setIsFemale(female);
                return person;
            },
            [this](Person *man, Person *woman, const QList<Person *> &children) {
                const Result<Family *> family =
                    ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context(), man, woman,
                                                                                      children);
                // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used
                // in a lambda that returns a pointer. The failure is noted and null goes back to
                // the tree.
                EXPECT_TRUE(family.ok());
                return family ? *family : nullptr;
            });
    }

    // The page loaded with every picture (the gender icons) and laid out to its whole height, so
    // that a screenshot shows what a user sees.
    static bool waitForReport(ReportView *view)
    {
        // The waits are joined by &&, so the first that times out ends the chain with false and no
        // later script is put to a page that never loaded.
        return WidgetTest::waitUntil([view] { return view->isReportLoaded(); }, 30000) &&
               WidgetTest::waitUntil(
                   [view] {
                       // A picture that failed to load also counts as complete, hence the test for
                       // a natural width. For a page without pictures every() is true at once, so
                       // such a report passes this step.
                       return ReportTest::evaluate(view,
                                                   u"Array.prototype.every.call(document.images,"
                                                   u"function(i){return i.complete&&i.naturalWidth>0;})"_s)
                           .toBool();
                   },
                   20000) &&
               WidgetTest::waitUntil(
                   [view] {
                       const int height =
                           ReportTest::evaluate(view, u"document.documentElement.scrollHeight"_s).toInt();
                       // A height of 0 means that nothing is laid out yet. One pixel of slack
                       // absorbs rounding between the page's whole-number height and the view's
                       // size: for 1200, a contents height of 1199 is enough.
                       return height > 0 && view->page()->contentsSize().height() >= height - 1;
                   },
                   20000) &&
               ReportTest::waitUntilDrawn(view);
    }
    // The text of every table row's cells, "a|b|c", in order.
    static QStringList tableRows(ReportView *view)
    {
        // The page answers with a single string that is split again here. A row whose one cell is
        // empty becomes an empty line and is dropped, while a row of three empty cells stays as
        // "||", so columns keep their positions.
        return ReportTest::evaluate(view,
                                    u"Array.prototype.map.call(document.querySelectorAll('tr'),"
                                    u"function(r){return Array.prototype.map.call(r.children,"
                                    u"function(c){return c.textContent.trim();}).join('|');}).join('\\n')"_s)
            .toString()
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // Chooses the sidebar item, then the person of that given name in the list it shows.
    template <typename Pane> Pane *openForPerson(const char *sidebarKey, const QString &firstName)
    {
        // The sidebar shows translated texts, so the key is translated before the click.
        clickSidebarItem(localizedString(QString::fromLatin1(sidebarKey)));
        auto *list = dynamic_cast<PersonListPane *>(currentPane());
        EXPECT_NE(list, nullptr);
        // The helper returns a pointer, so ASSERT cannot be used; it records the failure and hands
        // back null, which each caller has to check.
        if (!list)
            return nullptr;
        typeInto(list->searchField(), u"Kinfolk"_s);
        int row = -1;
        // The list is filtered after typing, so the rows are read again on each poll. The result
        // of the wait is not needed, as row stays -1 when nobody matched. The loop takes row i of
        // the table for object i of the array controller, so both must have the same order.
        WidgetTest::waitUntil([&] {
            for (int i = 0; i < list->personListTableView()->model()->rowCount(); ++i)
                if (auto *p = dynamic_cast<Person *>(list->personArrayController()->objectAt(i));
                    p && p->firstName() == firstName)
                    row = i;
            return row >= 0;
        });
        EXPECT_GE(row, 0);
        if (row < 0)
            return nullptr;
        doubleClickRow(list->personListTableView(), row, 5);
        // The current pane is asked for again, because the double click has put the report in the
        // place of the list.
        auto *pane = dynamic_cast<Pane *>(currentPane());
        EXPECT_NE(pane, nullptr);
        if (pane) {
            EXPECT_TRUE(waitForReport(pane->reportView()));
        }
        return pane;
    }
    // Call it on a pane that is already on screen, since it clicks the button. The bubble may not
    // exist at first, so a null optionWidget counts as not open yet. A failing ASSERT leaves just
    // this helper; the calling test goes on.
    void openOptions(TabledReportPane *pane)
    {
        QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
        ASSERT_TRUE(
            WidgetTest::waitUntil([pane] { return pane->optionWidget() && pane->optionWidget()->isOpen(); }));
    }

    // Made anew in SetUp for each test, and looked up by given name, as in (*tree)["Ego"].
    std::unique_ptr<KinshipFamilyTree> tree;
};

TEST_F(ReportGeneratorsInWindowTest, TheKinshipReportNamesEveryRelativeAndFollowsTheStepLimit)
{
    auto *pane = openForPerson<KinshipReportPane>("_TopLevelList_ReportKinshipPaneName", u"Ego"_s);
    ASSERT_NE(pane, nullptr);
    ReportView *view = pane->reportView();
    // A copy of the table before any option is touched; later steps read the page again.
    const QStringList rows = tableRows(view);
    // name | relationship | birth date | birth place | death date | death place
    const auto rowOf = [&](const QString &first) {
        // The name cell is cut at spaces and commas and compared by whole words, so both name
        // orders match and "Son" does not hit "Grandson". Sections 1 to 2 are relationship and
        // birth date, for example "Son|1 JAN 1975". An unknown name gives an empty string, which
        // equals none of the expected texts.
        for (const QString &row : rows)
            if (row.section(u'|', 0, 0).split(QRegularExpression(u"[\\s,]+"_s)).contains(first))
                return row.section(u'|', 1, 2);
        return QString();
    };
    // A text that ends in a bar stands for a relative without a birth date: the second cell must
    // be there and be empty.
    const std::pair<const char16_t *, const char16_t *> expected[] = {
        {u"Wife", u"Wife|1 JAN 1951"},
        {u"Sister", u"Sister|1 JAN 1952"},
        {u"HalfBrother", u"Half-brother|1 JAN 1962"},
        {u"StepBrother", u"Stepbrother|1 JAN 1948"},
        {u"Son", u"Son|1 JAN 1975"},
        {u"AdoptedDaughter", u"Adopted daughter|1 JAN 1978"},
        {u"Grandson", u"Grandson|1 JAN 2000"},
        {u"Father", u"Father|1 JAN 1920"},
        {u"Aunt", u"Aunt|1 JAN 1925"},
        {u"StepFather", u"Stepfather|1 JAN 1918"},
        {u"MaternalGreatGrandfather", u"Great-grandfather|"},
        {u"Cousin1_1", u"First cousin|"},
        {u"Cousin2_1", u"First cousin once removed|"},
        {u"Cousin3_3", u"Third cousin|"},
        {u"Cousin4_4", u"Fourth cousin|"},
    };
    for (const auto &[name, cells] : expected)
        EXPECT_EQ(rowOf(QString::fromUtf16(name)).toStdString(), QString::fromUtf16(cells).toStdString());
    EXPECT_FALSE(rows.join(u'\n').contains(u"NOT LOCALIZED"_s));
    // The list compares whole rows, so this asks for a row whose one cell is the group's heading,
    // not for the word somewhere in a name.
    EXPECT_TRUE(rows.contains(u"Parents"_s));
    EXPECT_TRUE(rows.contains(u"First cousins"_s));
    screenshot(u"kinship-report"_s);

    // Two steps at most: the great-grandparents and the cousins go at once.
    openOptions(pane);
    auto *steps = pane->optionsView()->findChild<QSpinBox *>(u"maximumLevel"_s);
    ASSERT_NE(steps, nullptr);
    // Selecting first makes the typed 2 replace the old number instead of being added to it;
    // Return then commits the value.
    steps->selectAll();
    QTest::keyClicks(steps, u"2"_s);
    QTest::keyClick(steps, Qt::Key_Return);
    // A loaded page alone proves nothing here, as the old report may still be showing. The wait
    // therefore asks for the change itself: the cousin has to be gone.
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return waitForReport(view) && !tableRows(view).join(u'\n').contains(u"Cousin1_1"_s); }));
    const QString shorter = tableRows(view).join(u'\n');
    EXPECT_FALSE(shorter.contains(u"MaternalGreatGrandfather"_s));
    // The grandson is exactly two steps away and stays, the great-grandfather is three steps away
    // and goes, which shows that the limit itself is included.
    EXPECT_TRUE(shorter.contains(u"Grandson"_s));
    EXPECT_EQ(pane->valueForKey(u"maximumLevel"_s).toInt(), 2);
    // The bubble's title bar says what it holds, not the program's name.
    EXPECT_EQ(pane->optionWidget()->title(), u"Options"_s);
    screenshotWithSheet(pane->optionWidget()->widgetWindow(), u"kinship-report-options"_s);

    // Blood relatives only: the step brother and the wife leave, the half brother stays.
    auto *blood = pane->optionsView()->findChild<QCheckBox *>(u"onlyShowBloodRelatedPersons"_s);
    ASSERT_NE(blood, nullptr);
    // The click goes to the box at the left edge, since the widget can be wider than its text and
    // a click in its middle could miss.
    QTest::mouseClick(blood, Qt::LeftButton, {}, QPoint(8, blood->height() / 2));
    // The given name is written with a capital B and the relationship as "Stepbrother", so this
    // case-sensitive search looks for the person and not for the label.
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return waitForReport(view) && !tableRows(view).join(u'\n').contains(u"StepBrother"_s); }));
    const QString bloodOnly = tableRows(view).join(u'\n');
    // The surname is part of the search so that the name cell is meant and not the word in some
    // other text; both orders are tried because the name format is a setting of the list.
    EXPECT_FALSE(bloodOnly.contains(u"Kinfolk, Wife"_s) || bloodOnly.contains(u"Wife Kinfolk"_s));
    EXPECT_TRUE(bloodOnly.contains(u"HalfBrother"_s));
    pane->optionWidget()->close();
}

TEST_F(ReportGeneratorsInWindowTest, ThePersonReportShowsItsSectionsAndTheirSwitches)
{
    // SetUp clears the keys of the kinship pane; this one belongs to another pane, and the test
    // below expects the box to be checked at first.
    setDefault(u"PersonReportPane_showKinship"_s, QVariant());
    auto *pane = openForPerson<PersonReportPane>("_TopLevelList_ReportPersonPaneName", u"Son"_s);
    ASSERT_NE(pane, nullptr);
    ReportView *view = pane->reportView();
    const QString headings =
        ReportTest::evaluate(view, u"Array.prototype.map.call(document.querySelectorAll('h2'),"
                                   u"function(h){return h.textContent;}).join('|')"_s)
            .toString();
    // The joined text is split again so that a heading has to match as a whole.
    for (const QString &heading :
         {u"Name"_s, u"Events"_s, u"Parents and siblings"_s, u"Partners and children"_s, u"Ancestors"_s,
          u"Descendants"_s, u"Relatives"_s})
        EXPECT_TRUE(headings.split(u'|').contains(heading))
            << heading.toStdString() << " in " << headings.toStdString();
    const QString rows = tableRows(view).join(u'\n');
    // Seen from Son the father is Ego, born in 1950, where the first test had Ego's own father of
    // 1920. The leading bar ties the word to the start of its cell, so "Grandfather" would not
    // match.
    EXPECT_TRUE(rows.contains(u"|Father|1 JAN 1950"_s)) << "the kinship table within";
    screenshot(u"person-report"_s);

    openOptions(pane);
    auto *kinship = pane->optionsView()->findChild<QCheckBox *>(u"showKinship"_s);
    ASSERT_NE(kinship, nullptr);
    EXPECT_TRUE(kinship->isChecked());
    // The history categories beside the event kinds.
    ASSERT_NE(pane->historyCategorySelectorView(), nullptr);
    EXPECT_TRUE(
        pane->optionsView()->findChild<QWidget *>(u"HistoryDatabaseCategorySelectorView"_s)->isVisible());
    screenshotWithSheet(pane->optionWidget()->widgetWindow(), u"person-report-options"_s);
    QTest::mouseClick(kinship, Qt::LeftButton, {}, QPoint(8, kinship->height() / 2));
    EXPECT_FALSE(kinship->isChecked());
    // The result is kept in a variable so that the check below can print the end of the page's
    // text when the section has not left.
    const bool gone = WidgetTest::waitUntil(
        [&] {
            return waitForReport(view) && !ReportTest::evaluate(view, u"document.body.textContent"_s)
                                               .toString()
                                               .contains(u"Relatives"_s);
        },
        20000);
    EXPECT_TRUE(gone)
        << ReportTest::evaluate(view, u"document.body.textContent"_s).toString().right(400).toStdString();
    EXPECT_EQ(pane->valueForKey(u"showKinship"_s), QVariant(false));
    pane->optionWidget()->close();
}

TEST_F(ReportGeneratorsInWindowTest, TheFamilyGroupSheetListsTheCoupleAndTheirChildren)
{
    clickSidebarItem(localizedString(u"_TopLevelList_FamilyGroupReportPaneName"_s));
    auto *list = dynamic_cast<FamilyListPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    typeInto(list->searchField(), u"Kinfolk"_s);
    int row = -1;
    ASSERT_TRUE(WidgetTest::waitUntil([&] {
        // The family is found by identity, since several families share the surname. value(0)
        // gives null when Ego has no family as a parent, and then the wait runs out instead of
        // reading past the end.
        for (int i = 0; i < list->familyListTableView()->model()->rowCount(); ++i)
            if (list->familyArrayController()->objectAt(i) ==
                (*tree)[u"Ego"_s]->familiesWithPersonAsParent().value(0))
                row = i;
        return row >= 0;
    }));
    doubleClickRow(list->familyListTableView(), row, 3);
    auto *pane = dynamic_cast<FamilyGroupReportPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitForReport(pane->reportView()));
    const QString text = ReportTest::evaluate(pane->reportView(), u"document.body.innerText"_s).toString();
    EXPECT_TRUE(text.contains(u"Husband"_s) && text.contains(u"Wife"_s) && text.contains(u"Children"_s));
    EXPECT_TRUE(text.contains(u"#1"_s) && text.contains(u"#2"_s));
    // The search for Son begins at the children's heading, so an earlier match does not count.
    // Born in 1975, he has to stand before the daughter of 1978.
    EXPECT_LT(text.indexOf(u"Son"_s, text.indexOf(u"Children"_s)), text.indexOf(u"AdoptedDaughter"_s));
    screenshot(u"family-group-report"_s);
}

TEST_F(ReportGeneratorsInWindowTest, TheDocumentReportsShowTheSampleTree)
{
    const struct {
        const char *sidebarKey;
        const char *screen;
    } reports[] = {
        {"_TopLevelList_ReportPlacesPaneName", "places-report"},
        {"_TopLevelList_ReportEventsPaneName", "events-report"},
        {"_TopLevelList_ReportDistinctivePersonsName", "distinctive-persons-report"},
        {"_TopLevelList_ReportBirthdaysName", "birthdays-report"},
    };
    for (const auto &report : reports) {
        // The loop runs the same checks for four reports; the trace tells which one failed.
        SCOPED_TRACE(report.screen);
        clickSidebarItem(localizedString(QString::fromLatin1(report.sidebarKey)));
        auto *pane = dynamic_cast<TabledReportPane *>(currentPane());
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(waitForReport(pane->reportView()));
        EXPECT_GT(
            ReportTest::evaluate(pane->reportView(), u"document.querySelectorAll('h2').length"_s).toInt(), 3);
        // A percent sign in the text would point to a placeholder such as %1 that was never filled
        // in.
        EXPECT_FALSE(ReportTest::evaluate(pane->reportView(), u"document.body.innerText"_s)
                         .toString()
                         .contains(u"%"_s));
        screenshot(QString::fromLatin1(report.screen));
    }
    // The events report regenerates with another span.
    auto *events = [&] {
        clickSidebarItem(localizedString(u"_TopLevelList_ReportEventsPaneName"_s));
        return dynamic_cast<TabledReportPane *>(currentPane());
    }();
    ASSERT_NE(events, nullptr);
    ASSERT_TRUE(waitForReport(events->reportView()));
    // Each span of years has its heading, so their number tells how finely the report is divided.
    // A wider span merges groups: ten headings for the decades from 1900 to 1990 shrink to one or
    // two with a span of 100.
    const int decades =
        ReportTest::evaluate(events->reportView(), u"document.querySelectorAll('h2').length"_s).toInt();
    openOptions(events);
    auto *span = events->optionsView()->findChild<QSpinBox *>(u"dateSpan"_s);
    ASSERT_NE(span, nullptr);
    span->selectAll();
    QTest::keyClicks(span, u"100"_s);
    QTest::keyClick(span, Qt::Key_Return);
    // The count has to fall below the first one; the old page can still answer for a while after
    // the new value is committed.
    ASSERT_TRUE(WidgetTest::waitUntil([&] {
        return waitForReport(events->reportView()) &&
               ReportTest::evaluate(events->reportView(), u"document.querySelectorAll('h2').length"_s)
                       .toInt() < decades;
    }));
    events->optionWidget()->close();
}

} // namespace
