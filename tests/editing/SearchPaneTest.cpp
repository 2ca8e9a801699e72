// The search pane as a user meets it in the main window of the imported sample with a few persons
// added: modes, typed criteria found half a second later, opening a result and coming back to the
// same criteria, labels kept by identity, hostile text that finds nothing unexpected, the criteria
// area's resize animation and the result columns the user arranged.

#include "editing/search/SearchPane.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "model/ContextOperations.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

// Drives the search pane through its real widgets in a main window and compares what it lists with
// counts taken from the store. SetUp adds known persons to the sample and opens the pane; the
// tests then choose a mode, type into that mode's rows and read the result table. Typing starts a
// delayed search, so it needs a wait, whereas a mode change has searched by the time the click
// returns. The helpers look up rows and fields afresh on each call, and the pane pointer has to be
// fetched again after navigation. Some tests depend on remembered state, such as mode, criteria
// and column order, so SetUp resets the stored settings first.
class SearchPaneTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // Set before the window is built, so that height checks straight after a mode change see
        // the final layout. The switch is static and outlives the fixture, which is why TearDown
        // turns it off again.
        SearchPane::setAnimatesInstantly(true);
        SampleDocumentWindow::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // These three settings hold state from earlier use: the mode, the array controller's
        // preferences and the table's columns. They have to be reset before openPane, because the
        // tests expect the all mode and the default column order.
        setDefault(u"SearchPane_searchMode"_s, QVariant());
        setDefault(u"(null)_SearchPane_ArrayControllerPreferences"_s, QVariant());
        setDefault(SearchPane::tableAutosaveName(), QVariant());
        // Generated persons beside the sample's.
        for (int i = 0; i < 5; ++i) {
            // Gives Generated0 to Generated4, all surnamed Testerson. Tests rely on exactly five
            // hits for the surname and one hit for a full first name such as Generated3.
            Person *added = ContextOperations::createNewPerson(context());
            added->setFirstName(u"Generated%1"_s.arg(i));
            added->setLastName(u"Testerson"_s);
        }
        context().processPendingChanges();
        openPane();
    }

    void TearDown() override
    {
        SampleDocumentWindow::TearDown();
        SearchPane::setAnimatesInstantly(false);
    }

    void openPane()
    {
        // Also called in the middle of a test to visit the pane again, in which case it replaces
        // the stored pane pointer.
        clickSidebarItem(u"Search"_s);
        pane = dynamic_cast<SearchPane *>(currentPane());
        ASSERT_NE(pane, nullptr);
        // The first mode change runs on the next pass of the event loop.
        QSignalSpy searched(pane, &SearchPane::searchFinished);
        // The spy is made after the click that opens the pane. That works because the first search
        // waits for the event loop; a search finished inside the click would go unnoticed and this
        // wait would run out.
        ASSERT_TRUE(searched.wait(5000));
    }

    // Answers null when the current mode has no row with this identifier, when the row has fewer
    // value fields than the index asks for, or when the field is not a line edit. With the default
    // index it gives the first field of the row.
    QLineEdit *field(const char *identifier, int index = 0) const
    {
        for (SearchPaneSearchOptionsViewRow *row : pane->topView()->rows()) {
            if (row->identifier() == QString::fromUtf8(identifier))
                return qobject_cast<QLineEdit *>(row->valueFields().value(index));
        }
        return nullptr;
    }
    // The same lookup for a row whose first value field is a combo box. Fetch it again after a
    // mode change, since the rows are made anew and an older pointer belongs to the previous ones.
    QComboBox *labelPopUp(const char *identifier) const
    {
        for (SearchPaneSearchOptionsViewRow *row : pane->topView()->rows()) {
            if (row->identifier() == QString::fromUtf8(identifier))
                return qobject_cast<QComboBox *>(row->valueFields().value(0));
        }
        return nullptr;
    }
    // Types as a user does and waits for the delayed search.
    int typeAndSearch(QLineEdit *target, const QString &text)
    {
        // Created before the first key press so that it counts each search the typing causes. The
        // result is the number of hits the signal carries as its first argument, or -1 if no
        // search finished in time.
        QSignalSpy searched(pane, &SearchPane::searchFinished);
        // Selecting everything and pressing Backspace removes the text of an earlier call, so the
        // new text replaces it instead of being appended.
        target->selectAll();
        QTest::keyClick(target, Qt::Key_Backspace);
        typeInto(target, text);
        // The timer still running right after the last key shows that the search is pending and
        // has not already run during typing.
        EXPECT_TRUE(pane->timerForDelayedSearch()->isActive());
        EXPECT_EQ(pane->timerForDelayedSearch()->interval(), 500);
        EXPECT_TRUE(searched.wait(5000));
        EXPECT_EQ(searched.count(), 1) << "typing coalesces into one search";
        return searched.isEmpty() ? -1 : searched.last().at(0).toInt();
    }
    // Counts the matches independently of the pane, by fetching every person and comparing full
    // names without regard to case. Tests use it as the expected value, so they need not know how
    // many such persons the sample has.
    int personsNamed(const QString &word)
    {
        int count = 0;
        Result<QList<ManagedObject *>> all = context().executeFetchRequest(FetchRequest(u"Person"_s));
        for (ManagedObject *object : *all)
            count += static_cast<Person *>(object)->fullName().contains(word, Qt::CaseInsensitive) ? 1 : 0;
        return count;
    }
    void chooseMode(int mode)
    {
        QSignalSpy searched(pane, &SearchPane::searchFinished);
        // Clicks near the left edge, on the radio button's circle. A radio button that is wider
        // than its text does not react to a click on the empty space behind it, so the middle
        // could miss.
        QTest::mouseClick(pane->modeButton(mode), Qt::LeftButton, {},
                          QPoint(6, pane->modeButton(mode)->height() / 2));
        // Checked without any wait: the search has to finish within the click itself, unlike the
        // one after typing. Callers can therefore read the table straight away.
        ASSERT_EQ(searched.count(), 1) << "a mode change searches at once";
    }

    // The pane currently on screen, not owned by the fixture. It has to be set again after leaving
    // the pane and coming back.
    SearchPane *pane = nullptr;
};

TEST_F(SearchPaneTest, OpensInTheAllModeWithItsRowsAndColumn)
{
    EXPECT_EQ(pathTitles(), QStringList{u"Search"_s});
    EXPECT_TRUE(pane->modeButton(0)->isChecked());
    QStringList identifiers;
    for (const SearchPaneSearchOptionsViewRow *row : pane->topView()->rows())
        identifiers.append(row->identifier());
    EXPECT_EQ(identifiers, (QStringList{u"All_Text"_s, u"All_DateRange"_s, u"All_Label"_s}));
    // Three rows need 60 + 32 * 3 = 156 points, and the area adds 8 to that, giving the 164 below.
    EXPECT_EQ(pane->topView()->requiredHeight(), 156);
    EXPECT_EQ(pane->topView()->height(), 164);
    EXPECT_EQ(pane->columnIdentifiers(),
              (QStringList{u"icon"_s, u"label"_s, u"objectDescription"_s, u"CREATED - date"_s}));
    // Nothing typed: nothing found.
    EXPECT_EQ(pane->tableModel()->rowCount(), 0);
    EXPECT_EQ(pane->foundEntriesCountTextField()->text(), u"0 entries found"_s);
    EXPECT_EQ(pane->topView()->rows().front()->titleLabel()->text(), u"Search for:"_s);
    EXPECT_TRUE(pane->topView()->rows().front()->titleLabel()->font().bold());
    EXPECT_FALSE(pane->topView()->rows().at(1)->titleLabel()->font().bold());
    // The title sits at the left, 16 high and centred in the row.
    for (const SearchPaneSearchOptionsViewRow *row : pane->topView()->rows())
        EXPECT_EQ(row->titleLabel()->geometry(), QRect(0, row->height() / 2 - 8, 140, 16)) << row->height();
    // Two date fields in a row of 520 points.
    const QList<QWidget *> dates = pane->topView()->rows().at(1)->valueFields();
    // The first field runs from 150 to 325; after a gap of 10 the second runs from 335 to 510,
    // which leaves 10 points free at the right end of the row.
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates.at(0)->x(), 150);
    EXPECT_EQ(dates.at(1)->x(), 335);
    EXPECT_EQ(dates.at(0)->width(), 175);
}

TEST_F(SearchPaneTest, FoundEntriesOpenSortedByTheirDescriptionAsTheHeaderShows)
{
    ASSERT_EQ(typeAndSearch(field("All_Text"), u"Testerson"_s), 5);
    AquaSelectionInfoTableView *table = pane->listTableView();
    QHeaderView *header = table->horizontalHeader();
    const int description = pane->tableModel()->columnForIdentifier(u"objectDescription"_s);
    ASSERT_GE(description, 0);
    // Reads the texts in the order of the model's rows, so a sort has to show in the model as well
    // as in the header's indicator.
    const auto shown = [&] {
        QStringList texts;
        for (int row = 0; row < pane->tableModel()->rowCount(); ++row)
            texts.append(pane->tableModel()->index(row, description).data().toString());
        return texts;
    };
    // A list as one line of a failure message.
    const auto line = [](const QStringList &texts) { return texts.join(u" | "_s).toStdString(); };
    EXPECT_EQ(header->sortIndicatorSection(), description) << "not the icon column of Qt's default";
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QStringList ascending = shown();
    std::sort(ascending.begin(), ascending.end());
    EXPECT_EQ(line(shown()), line(ascending));
    screenshot(u"search-sorted-by-description"_s);

    // A click on that header turns the order round, as the indicator then shows.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(description) + header->sectionSize(description) / 2,
               header->height() / 2));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Reversing the ascending list is enough even if two descriptions are equal, because only the
    // texts are compared and not the persons behind them.
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(line(shown()), line(descending));
}

TEST_F(SearchPaneTest, ATypedSurnameListsItsPersonsAndTheEditorOpensAndComesBack)
{
    chooseMode(1);
    const int expected = personsNamed(u"Smith"_s);
    // More than one hit is required, so that a search stopping at the first match could not pass.
    ASSERT_GT(expected, 1);
    // The name is typed in lower case while the expected count was taken with a capital, and both
    // ignore case. The signal's number, the table's rows and the text field must then all agree.
    EXPECT_EQ(typeAndSearch(field("Persons_Name"), u"smith"_s), expected);
    EXPECT_EQ(pane->tableModel()->rowCount(), expected);
    EXPECT_EQ(pane->foundEntriesCountTextField()->text(), u"%1 entries found"_s.arg(expected));
    EXPECT_TRUE(pane->columnIdentifiers().contains(u"CREATED - birthPlace"_s));
    EXPECT_FALSE(pane->columnIdentifiers().contains(u"CREATED - date"_s));
    EXPECT_FALSE(pane->editButton()->isEnabled());
    screenshot(u"search-persons"_s);

    // A double click on the header opens nothing; on a row the person's editor.
    AquaSelectionInfoTableView *table = pane->listTableView();
    // A single click comes first to select the row. The selected person is read before the editor
    // opens, because its name is needed for the path title checked afterwards.
    clickRow(table, 0, 2);
    EXPECT_TRUE(pane->editButton()->isEnabled());
    auto *chosen = dynamic_cast<Person *>(pane->arrayController()->selectedObject());
    ASSERT_NE(chosen, nullptr);
    doubleClickRow(table, 0, 2);
    ASSERT_EQ(pathTitles().size(), 2);
    EXPECT_EQ(pathTitles().at(1), u"Person "_s + chosen->fullName());

    // Back to the search: mode and criteria as left, searched again at once.
    ASSERT_TRUE(path()->removeLastFunctionPane());
    // The pane is fetched again after the editor is removed, and its search runs on a later pass
    // of the event loop, hence the wait below.
    pane = dynamic_cast<SearchPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    QSignalSpy searched(pane, &SearchPane::searchFinished);
    ASSERT_TRUE(searched.wait(5000));
    EXPECT_TRUE(pane->modeButton(1)->isChecked());
    EXPECT_EQ(field("Persons_Name")->text(), u"smith"_s);
    EXPECT_EQ(pane->tableModel()->rowCount(), expected);
}

TEST_F(SearchPaneTest, EachModeKeepsItsOwnCriteriaAndColumns)
{
    EXPECT_EQ(typeAndSearch(field("All_Text"), u"Testerson"_s), 5);
    screenshot(u"search-all"_s);
    chooseMode(3);
    EXPECT_EQ(pane->columnIdentifiers(),
              (QStringList{u"icon"_s, u"label"_s, u"objectDescription"_s, u"CREATED - date"_s,
                           u"CREATED - referenceNumber"_s, u"CREATED - author"_s, u"CREATED - place"_s}));
    // The text typed in the all mode does not carry over: this mode has its own empty criteria and
    // so finds nothing.
    EXPECT_EQ(pane->tableModel()->rowCount(), 0);
    Result<QList<ManagedObject *>> sources = context().executeFetchRequest(FetchRequest(u"Source"_s));
    ASSERT_TRUE(sources);
    int titled = 0;
    for (ManagedObject *source : *sources)
        titled += source->valueForKey(u"title"_s).toString().contains(u'a', Qt::CaseInsensitive) ? 1 : 0;
    // With no matching title in the sample the comparison below would be 0 against 0 and prove
    // nothing.
    ASSERT_GT(titled, 0);
    EXPECT_EQ(typeAndSearch(field("Sources_Title"), u"A"_s), titled);
    screenshot(u"search-sources"_s);
    chooseMode(2);
    EXPECT_GT(typeAndSearch(field("Families_Name"), u"Smith"_s), 0);
    screenshot(u"search-families"_s);
    EXPECT_TRUE(pane->columnIdentifiers().contains(u"CREATED - marriagePlace"_s));
    // Back in the all mode the earlier text is there and found again.
    chooseMode(0);
    EXPECT_EQ(field("All_Text")->text(), u"Testerson"_s);
    // No wait is needed, because choosing the mode has already searched with the text it kept.
    EXPECT_EQ(pane->tableModel()->rowCount(), 5);
}

TEST_F(SearchPaneTest, TabGoesRoundTheCriteriaFieldsTheLastLeadingBackToTheFirst)
{
    for (int mode : {0, 1, 2, 3}) {
        // The pane opens in mode 0, so choosing it again would be no mode change, and chooseMode
        // insists on a search.
        if (mode != 0)
            chooseMode(mode);
        QList<QWidget *> fields;
        for (SearchPaneSearchOptionsViewRow *row : pane->topView()->rows())
            fields += row->valueFields();
        ASSERT_GE(fields.size(), 2) << "mode " << mode;
        // Focus may arrive only after some events have been handled, so it is waited for; the key
        // presses below go to whichever widget has it.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return QApplication::focusWidget() == fields.front(); }))
            << "the first field takes the focus, mode " << mode;
        for (int step = 1; step <= fields.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The remainder wraps the last step to the start: with four fields, steps 1 to 4
            // expect the fields 1, 2, 3 and 0.
            EXPECT_EQ(QApplication::focusWidget(), fields.at(step % fields.size()))
                << "mode " << mode << ", Tab number " << step;
        }
        // The loop ended on the first field, so one step back must reach the last field and a
        // second step the one before it. This is why at least two fields were required above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), fields.last()) << "Shift+Tab goes back round, mode " << mode;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), fields.at(fields.size() - 2)) << "mode " << mode;
    }
}

TEST_F(SearchPaneTest, HostileTextFindsNothingUnexpected)
{
    chooseMode(1);
    for (const char *text :
         {"\"", "'", "%@", "OR 1=1", "' OR '1'='1", "\") OR (fullName != \"", "%K", "\\"}) {
        // Each text has to be taken literally, and no person's name contains it. If a quote or an
        // OR were read as part of the condition, other persons would match and the count would
        // rise above zero.
        EXPECT_EQ(typeAndSearch(field("Persons_Name"), QString::fromUtf8(text)), 0) << text;
        EXPECT_EQ(pane->tableModel()->rowCount(), 0) << text;
    }
    // And a real name still works afterwards.
    EXPECT_EQ(typeAndSearch(field("Persons_Name"), u"Generated3"_s), 1);
}

TEST_F(SearchPaneTest, TheLabelCriterionFollowsTheLabelNotItsPlaceInTheMenu)
{
    ContextOperations::addStandardLabels(context());
    Result<QList<ManagedObject *>> labels = context().executeFetchRequest(FetchRequest(u"Label"_s));
    ASSERT_TRUE(labels);
    ASSERT_GE(labels->size(), 2);
    auto *chosen = dynamic_cast<Label *>(labels->at(1));
    ASSERT_NE(chosen, nullptr);
    Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
    // Exactly one person gets the label, which is where the single row expected after the search
    // comes from.
    static_cast<Person *>(persons->at(0))->setLabel(chosen);
    context().processPendingChanges();
    // The pop-up reads the labels when the mode's rows are made.
    chooseMode(1);
    QComboBox *popUp = labelPopUp("Persons_Label");
    ASSERT_NE(popUp, nullptr);
    const int index = popUp->findText(chosen->valueForKey(u"title"_s).toString());
    // Entry 0 is the no-label entry, so a real label has to be found after it.
    ASSERT_GT(index, 0);
    QSignalSpy searched(pane, &SearchPane::searchFinished);
    popUp->setCurrentIndex(index);
    // Qt emits activated only when the user picks an entry, not when the index is set from code,
    // so the signal is sent by hand to stand for the choice.
    Q_EMIT popUp->activated(index);
    ASSERT_TRUE(searched.wait(5000));
    EXPECT_EQ(pane->tableModel()->rowCount(), 1);

    // Retitle the label so that it sorts first, add one that sorts before all: the stored choice
    // is still that label.
    ASSERT_TRUE(chosen->setValueForKey(u"title"_s, u"AAA first"_s).ok());
    Label *added = ContextOperations::createNewLabel(context());
    ASSERT_TRUE(added->setValueForKey(u"title"_s, u"AA before"_s).ok());
    context().processPendingChanges();
    // Leaving the mode and returning makes its rows again, so the pop-up reads the changed labels
    // and has to find the stored choice among them.
    chooseMode(0);
    chooseMode(1);
    popUp = labelPopUp("Persons_Label");
    EXPECT_EQ(popUp->currentText(), u"AAA first"_s);
    EXPECT_EQ(pane->tableModel()->rowCount(), 1);

    // A label that is gone leaves the pop-up at the no-label entry, which finds nothing.
    ASSERT_TRUE(context().deleteObject(chosen).ok());
    context().processPendingChanges();
    chooseMode(0);
    chooseMode(1);
    EXPECT_EQ(labelPopUp("Persons_Label")->currentIndex(), 0);
    EXPECT_EQ(pane->tableModel()->rowCount(), 0);
}

TEST_F(SearchPaneTest, TheFindCommandBringsTheSearchBackToTheFront)
{
    chooseMode(1);
    typeAndSearch(field("Persons_Name"), u"Generated1"_s);
    doubleClickRow(pane->listTableView(), 0, 2);
    ASSERT_EQ(pathTitles().size(), 2);
    // Elsewhere in the sidebar first, then the menu's Find.
    clickSidebarItem(u"Persons"_s);
    QAction *find = nullptr;
    for (QAction *menu : window()->menuBar()->actions()) {
        // An entry of the menu bar without a submenu contributes an empty list, so the inner loop
        // skips it.
        for (QAction *action : menu->menu() ? menu->menu()->actions() : QList<QAction *>()) {
            // Found by the platform's standard shortcut, so the test does not depend on the
            // wording or place of the menu entry.
            if (action->shortcut() == QKeySequence(QKeySequence::Find))
                find = action;
        }
    }
    ASSERT_NE(find, nullptr);
    find->trigger();
    // The path holds the search alone, so the person editor that had been opened on top of it is
    // no longer there.
    EXPECT_EQ(pathTitles(), QStringList{u"Search"_s});
    auto *shown = dynamic_cast<SearchPane *>(currentPane());
    ASSERT_NE(shown, nullptr);
    QSignalSpy searched(shown, &SearchPane::searchFinished);
    ASSERT_TRUE(searched.wait(5000));
    EXPECT_EQ(shown->tableModel()->rowCount(), 1) << "the criteria are still there";
}

TEST_F(SearchPaneTest, TheCriteriaAreaGrowsAndShrinksInAnAnimationThatANewModeStops)
{
    // Animation is turned on only now, after SetUp has opened the pane at its final height. The
    // running state and the intermediate height checked below exist only in this mode.
    SearchPane::setAnimatesInstantly(false);
    AquaSelectionInfoTableView *table = pane->listTableView();
    // The criteria area above, the table below, filling the pane's content.
    const int total = table->parentWidget()->height();
    ASSERT_EQ(pane->topView()->height(), 164);

    // Six person rows: 60 + 32 * 6 plus 8 points, reached in 0.3 seconds, not at once.
    QSignalSpy resized(pane, &SearchPane::topViewResized);
    chooseMode(1);
    QVariantAnimation *animation = pane->topBarAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 300);
    EXPECT_EQ(animation->endValue().toInt(), 260);
    // Read right after the click: the area has not reached its end height, and no resize has been
    // reported yet.
    EXPECT_LT(pane->topView()->height(), 260);
    EXPECT_TRUE(resized.isEmpty());
    ASSERT_TRUE(resized.wait(5000));
    EXPECT_EQ(pane->topView()->height(), 260);
    // The pane has let go of the finished animation by the time the resize is reported, so null
    // here means that none is running.
    EXPECT_EQ(pane->topBarAnimation(), nullptr);
    // The table gave up what the criteria took.
    EXPECT_EQ(table->height(), total - 260);
    EXPECT_EQ(table->y(), 260);
    screenshot(u"search-persons-criteria-grown"_s);

    // The all mode (three rows), then families (four) while that runs: the first resize stops
    // where it is and the area ends at the families' height.
    resized.clear();
    chooseMode(0);
    ASSERT_NE(pane->topBarAnimation(), nullptr);
    // A guarded pointer, because the pane may delete the animation when it replaces it. It then
    // becomes null, which the check below accepts as well as a stopped one.
    QPointer<QVariantAnimation> first = pane->topBarAnimation();
    chooseMode(2);
    EXPECT_TRUE(!first || first->state() == QAbstractAnimation::Stopped);
    ASSERT_NE(pane->topBarAnimation(), nullptr);
    // Four rows give 60 + 128 + 8 = 196. The interrupted resize was heading for the 164 of the all
    // mode.
    EXPECT_EQ(pane->topBarAnimation()->endValue().toInt(), 60 + 32 * 4 + 8);
    ASSERT_TRUE(resized.wait(5000));
    EXPECT_EQ(resized.count(), 1) << "only the last resize finishes";
    EXPECT_EQ(pane->topView()->height(), 196);
    EXPECT_EQ(table->height(), total - 196);
}

TEST_F(SearchPaneTest, ResultColumnsTheUserMovedKeepTheirPlaceAcrossModesAndVisits)
{
    chooseMode(1);
    // Gives the logical index of a column, which stays the same when the user drags it. The visual
    // index compared below is its place on screen. The pane is looked up on each call, so this
    // also works after it has been opened again.
    const auto section = [this](const char *identifier) {
        return pane->tableModel()->columnForIdentifier(QString::fromUtf8(identifier));
    };
    QHeaderView *header = pane->listTableView()->horizontalHeader();
    // Captures the header by reference, so it follows the variable when that is set again further
    // down.
    const auto middle = [&header](int logical) {
        return QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                      header->height() / 2);
    };
    // Makes sure that the drag has something to change: the birth date starts out in front of the
    // death place.
    ASSERT_LT(header->visualIndex(section("CREATED - birthDate")),
              header->visualIndex(section("CREATED - deathPlace")));
    // The death place dragged onto the left half of the birth date, in front of it.
    const QPoint birthDate = middle(section("CREATED - birthDate")) -
                             QPoint(header->sectionSize(section("CREATED - birthDate")) / 3, 0);
    // The drop point lies a third of the column's width left of its middle. In a column of 125
    // points that is 62 - 41 = 21 points from its left edge, well inside the left half, so the
    // moved column lands in front.
    WidgetTest::dragWithLeftButton(header->viewport(), middle(section("CREATED - deathPlace")), birthDate);
    ASSERT_LT(header->visualIndex(section("CREATED - deathPlace")),
              header->visualIndex(section("CREATED - birthDate")));
    // The new order is stored as soon as the drag ends, without closing the pane. The later visits
    // depend on this entry.
    EXPECT_FALSE(UserDefaults::standard().value(SearchPane::tableAutosaveName()).toList().isEmpty());
    screenshot(u"search-persons-columns-moved"_s);

    // Another mode's columns replace them; coming back puts the moved one in front again.
    chooseMode(3);
    chooseMode(1);
    header = pane->listTableView()->horizontalHeader();
    EXPECT_LT(header->visualIndex(section("CREATED - deathPlace")),
              header->visualIndex(section("CREATED - birthDate")));

    // And so does the pane opened again from the sidebar.
    clickSidebarItem(u"Persons"_s);
    // Opening the pane again replaces the pane pointer, so the header has to be fetched from the
    // new table before its order is read.
    openPane();
    header = pane->listTableView()->horizontalHeader();
    EXPECT_TRUE(pane->modeButton(1)->isChecked());
    EXPECT_LT(header->visualIndex(section("CREATED - deathPlace")),
              header->visualIndex(section("CREATED - birthDate")));
    EXPECT_EQ(header->sectionSize(section("CREATED - birthDate")), 125) << "fixed columns keep their width";
}
