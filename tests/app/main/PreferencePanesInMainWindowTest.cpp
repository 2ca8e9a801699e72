// The date-format, event-icon, colour and history preference panes as a user meets them: the real
// preference window of the program over the main window of the sample document, each pane clicked
// and typed through, and what the document shows afterwards.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/preferences/PreferencePaneColors.h"
#include "app/preferences/PreferencePaneDateFormats.h"
#include "app/preferences/PreferencePaneEventIcons.h"
#include "app/preferences/PreferencePaneHistory.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "auxiliary/VexPreferencePane.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "editing/history/SharedSubView_History.h"
#include "editing/persons/EditPersonPane_Events.h"
#include "editing/subviews/RelationshipListSubView.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/HistoryDatabase.h"
#include "model/HistoryEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers nullptr when the pane is null, its view is no container, no sub view has the name or the
// sub view is of another type. The callers need just one check for all four.
template <typename T> T *subView(BaseFunctionPaneController *pane, const QString &name)
{
    auto *container = pane ? dynamic_cast<FunctionPaneContainerView *>(pane->contentView()) : nullptr;
    return container ? dynamic_cast<T *>(container->functionPaneSubViewControllerWithName(name)) : nullptr;
}

// Reduces the stored format maps to their pattern strings, so that the order of two lists can be
// compared without their other entries.
QStringList patternsOf(const QVariantList &formats)
{
    QStringList patterns;
    for (const QVariant &format : formats)
        patterns.append(format.toMap().value(DateParser::formatStringKey()).toString());
    return patterns;
}

QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

class PreferencePanesInMainWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up returns from that function alone, so it is asked for
        // here. Going on without the sample document would use objects that do not exist.
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        // The settings are written with the values they already hold, so this loop leaves what the
        // panes will show unchanged.
        for (const char *key : {"dateFormatsV6", "eventInfos", "manColor", "womanColor", "childColor",
                                "paneTabHeaderColor", "functionsListBackgroundColor"})
            setDefault(QString::fromLatin1(key), UserDefaults::standard().value(QString::fromLatin1(key)));
        // The tests count on this list: its first pattern is dd.MM.yyyy, and it reads 03/04/1980
        // with the month first.
        DateParser::setStandardDateFormats();
        controller().launch({});
        preferences()->open();
        ASSERT_NE(preferences()->window(), nullptr);
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(preferences()->window()));
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while the functions set by the tests capture
        // local variables, some by reference. They are emptied here so that no later call reaches
        // variables that are gone.
        PreferencePaneEventIcons::setFileChooser({});
        PreferencePaneColors::setColorChooser({});
        PreferencePaneDateFormats::setClock({});
        SampleDocumentWindow::TearDown();
        // Dates may have been read with a test's own format list. Emptying the cache keeps those
        // readings out of the next test.
        DateParser::resetDateCache();
    }

    VexPreferenceWindowController *preferences() const { return controller().preferenceWindowController(); }

    template <typename Pane> Pane *showPane(const QString &nib)
    {
        // Changes panes the way a choice in the preference window does, which includes leaving the
        // pane shown before. The history test relies on that to get its events written.
        preferences()->selectionChanged(nib);
        auto *pane = dynamic_cast<Pane *>(preferences()->currentPane());
        // The check is not fatal, as the function returns a value, so callers test the pointer
        // again before using the pane.
        EXPECT_NE(pane, nullptr) << nib.toStdString();
        return pane;
    }

    void screenshotOfPreferences(const QString &name) const
    {
        // The window fits itself to the pane in an animation.
        QWidget *view = preferences()->currentPane() ? preferences()->currentPane()->contentView() : nullptr;
        if (view) {
            // The window fits when it is as wide as the view and as tall as the view plus the
            // toolbar: a view of 500 by 300 under a toolbar of 40 gives 500 by 340. A picture
            // taken earlier could show a size from the middle of the animation.
            const QSize fitted(view->width(), view->height() + preferences()->toolbarHeight());
            EXPECT_TRUE(WidgetTest::waitUntil([&] { return preferences()->window()->size() == fitted; }));
        }
        const Result<QString> saved = WidgetTest::saveScreenshot(preferences()->window(), name);
        EXPECT_TRUE(saved) << saved.error().toStdString();
    }

    PersonEvent *addEventTo(Person *person, int type, const QString &date)
    {
        auto *event = static_cast<PersonEvent *>(person->createNewPersonEvent());
        // The expectation records the failure but does not leave the function, hence the separate
        // null check below it.
        EXPECT_NE(event, nullptr);
        if (!event)
            return nullptr;
        event->setType(type);
        event->setDate(date);
        // Pending changes are processed before the event is handed back, so that whoever watches
        // the context has heard of the new event and its date.
        context().processPendingChanges();
        return event;
    }

    Person *firstPerson()
    {
        // The request names no sort order, so the tests may rely on getting some person, not a
        // certain one.
        const Result<QList<ManagedObject *>> persons =
            context().executeFetchRequest(FetchRequest(u"Person"_s));
        EXPECT_TRUE(persons && !persons->isEmpty());
        return persons && !persons->isEmpty() ? static_cast<Person *>(persons->front()) : nullptr;
    }

    // Double-clicks the cell, types the text over what it holds and presses Return.
    static void typeIntoCell(QTableView *table, int row, int column, const QString &text)
    {
        // The window is made active first, because the keys typed below are meant for an editor
        // that has the focus.
        table->window()->activateWindow();
        const QModelIndex index = table->model()->index(row, column);
        // Scrolling comes before the rectangle is asked for. visualRect is in viewport
        // coordinates, and a cell outside the visible part would be missed by the click.
        table->scrollTo(index);
        const QPoint centre = table->visualRect(index).center();
        // The single click selects the cell, and the double click then opens its editor.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        // indexWidget also answers an open editor, which gives access to the line edit without
        // knowing the delegate.
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(index));
        // A fatal failure leaves this helper alone; the calling test goes on, and its next checks
        // show the cell unchanged.
        ASSERT_NE(editor, nullptr) << "an editor opened in the cell";
        editor->setFocus();
        // With everything selected, the first key replaces the old text instead of adding to it.
        editor->selectAll();
        for (const QChar c : text) {
            // In Gründung 1871 the ü has code 252 and goes through the else branch; all its other
            // characters are below 128 and are sent as ordinary key clicks.
            if (c.unicode() < 128) {
                QTest::keyClick(editor, char(c.unicode()));
            } else {
                // Letters beyond ASCII arrive as text, as an input method sends them.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(editor, &press);
            }
        }
        EXPECT_EQ(editor->text(), text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The table commits and closes the editor from the event loop.
        EXPECT_TRUE(WidgetTest::waitUntil([&] { return !table->indexWidget(index); }));
    }

    // What a drop between rows does: the dragged row's data, dropped at dropRow.
    static bool dragRow(QTableView *table, int row, int dropRow)
    {
        QAbstractItemModel *model = table->model();
        // The caller owns the data that mimeData creates, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(model->mimeData({model->index(row, 1)}));
        if (!data || !model->canDropMimeData(data.get(), Qt::MoveAction, dropRow, 0, {}))
            return false;
        // dropRow names a gap and not a row: 0 is above the first row, and the row count is below
        // the last. The gap is counted while the dragged row is still in its place.
        return model->dropMimeData(data.get(), Qt::MoveAction, dropRow, 0, {});
    }
};

TEST_F(PreferencePanesInMainWindowTest, TheDateFormatTableReordersByDraggingAndReDatesTheOpenDocumentOnce)
{
    // A fixed date makes the example column predictable. Day 19 cannot be a month, so 19.12.2026
    // and 19/12/2026 show clearly that the day comes first.
    const QDateTime today(QDate(2026, 12, 19), QTime(10, 0));
    PreferencePaneDateFormats::setClock([today] { return today; });
    auto *pane = showPane<PreferencePaneDateFormats>(PreferencePaneDateFormats::nibFileName());
    ASSERT_NE(pane, nullptr);
    // Reads the list from the settings again, so the table starts from the standard formats
    // whatever the pane held before.
    pane->readArrayFromPrefs();
    PreferencePaneDateFormatsTableView *table = pane->dateTableView();
    ASSERT_NE(table, nullptr);
    table->model()->layoutChanged();
    EXPECT_EQ(rowTexts(table->model(), 0), (QStringList{u"1."_s, u"dd.MM.yyyy"_s, u"19.12.2026"_s}));
    EXPECT_EQ(table->model()->rowCount(), DateParser::standardDateFormats().size());
    EXPECT_FALSE(pane->removeButton()->isEnabled()) << "nothing selected";
    screenshotOfPreferences(u"preferences-date-formats"_s);

    // A person's event read month-first by the standard list.
    Person *person = firstPerson();
    ASSERT_NE(person, nullptr);
    PersonEvent *event = addEventTo(person, 0, u"03/04/1980"_s);
    ASSERT_NE(event, nullptr);
    // The text fits two readings: 4 March with the month first and 3 April with the day first. Its
    // value therefore tells which pattern is ahead in the list, and the rest of the test uses it
    // that way.
    ASSERT_EQ(event->dateAsDate().date(), QDate(1980, 3, 4));

    // Taken after the event was added, so that the differences below count the re-datings caused
    // by the edits to the formats.
    const int redatings = document()->dateCacheUpdateCount();
    // Edits come faster than this, however loaded the machine.
    document()->setDateCacheUpdateDelay(3600 * 1000);
    // Add, type the new pattern, drag it to the top: one burst of three edits.
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    // Add puts the new format at the end, so its row is the last one. It starts out as yyyy until
    // another pattern is typed.
    const int added = table->model()->rowCount() - 1;
    EXPECT_EQ(table->model()->index(added, 1).data().toString(), u"yyyy"_s);
    typeIntoCell(table, added, 1, u"dd/MM/yyyy"_s);
    EXPECT_EQ(table->model()->index(added, 1).data().toString(), u"dd/MM/yyyy"_s);
    // Gap 0 lies above the first row. At the top the new pattern is tried before the standard one
    // that reads the month first.
    ASSERT_TRUE(dragRow(table, added, 0));
    EXPECT_EQ(patternsOf(UserDefaults::standard().array(DateParser::dateFormatsKey())).front(),
              u"dd/MM/yyyy"_s);
    EXPECT_EQ(rowTexts(table->model(), 0), (QStringList{u"1."_s, u"dd/MM/yyyy"_s, u"19/12/2026"_s}));
    // The delay of one hour keeps the update waiting, so this state can be checked without a race
    // against a timer.
    EXPECT_TRUE(document()->hasPendingDateCacheUpdate());
    EXPECT_EQ(document()->dateCacheUpdateCount(), redatings) << "nothing re-dated while the edits go on";
    EXPECT_EQ(event->dateAsDate().date(), QDate(1980, 3, 4));
    // The pause ends.
    document()->setDateCacheUpdateDelay(0);
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !document()->hasPendingDateCacheUpdate(); }));
    // Three edits and one update: each edit joins the waiting update instead of starting its own.
    EXPECT_EQ(document()->dateCacheUpdateCount(), redatings + 1) << "one re-dating for the burst";
    // The event is the same object as before and its text was not touched. Its date moved from 4
    // March to 3 April because the cached value was worked out again.
    EXPECT_EQ(event->dateAsDate().date(), QDate(1980, 4, 3)) << "the open document was re-dated";
    screenshotOfPreferences(u"preferences-date-formats-edited"_s);

    // The standard button restores the list.
    QTest::mouseClick(pane->standardButton(), Qt::LeftButton);
    // The stored list is compared entry by entry with the standard one, while the pane's own list
    // is compared by its patterns.
    EXPECT_EQ(UserDefaults::standard().array(DateParser::dateFormatsKey()),
              DateParser::standardDateFormats());
    EXPECT_EQ(patternsOf(pane->dateFormats()), patternsOf(DateParser::standardDateFormats()));
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !document()->hasPendingDateCacheUpdate(); }));
    // The second update is the one for the reset. The delay is still 0 from above, so it comes
    // without a long pause.
    EXPECT_EQ(document()->dateCacheUpdateCount(), redatings + 2);
    EXPECT_EQ(event->dateAsDate().date(), QDate(1980, 3, 4));
}

TEST_F(PreferencePanesInMainWindowTest, DraggingRowsOfThreeFormatsMovesThemBetweenRows)
{
    // Stored before the pane reads its settings, so the table starts with just these three
    // formats.
    UserDefaults::standard().setValue(DateParser::dateFormatsKey(),
                                      dateFormatList({u"yyyy"_s, u"MM.yyyy"_s, u"dd.MM.yyyy"_s}));
    auto *pane = showPane<PreferencePaneDateFormats>(PreferencePaneDateFormats::nibFileName());
    ASSERT_NE(pane, nullptr);
    pane->readArrayFromPrefs();
    QTableView *table = pane->dateTableView();
    table->model()->layoutChanged();
    struct Case {
        int row, dropRow;
        QStringList expected;
    };
    // Each case starts from the order the one before it left. In the first, yyyy leaves row 0 for
    // gap 2; once it is taken out, that gap becomes index 1, between the other two. In the last,
    // MM.yyyy goes from row 1 to gap 3, which becomes index 2, the end.
    const Case cases[] = {
        {0, 2, {u"MM.yyyy"_s, u"yyyy"_s, u"dd.MM.yyyy"_s}}, // the first between the second and third
        {2, 0, {u"dd.MM.yyyy"_s, u"MM.yyyy"_s, u"yyyy"_s}}, // the third above the first
        {0, 1, {u"dd.MM.yyyy"_s, u"MM.yyyy"_s, u"yyyy"_s}}, // directly below itself: stays
        {1, 3, {u"dd.MM.yyyy"_s, u"yyyy"_s, u"MM.yyyy"_s}}, // below the last row: to the end
    };
    for (const Case &c : cases) {
        // Names the case by two digits, so a failure marked 13 is row 1 dropped at gap 3, and one
        // marked 2 is row 0 dropped at gap 2.
        SCOPED_TRACE(c.row * 10 + c.dropRow);
        ASSERT_TRUE(dragRow(table, c.row, c.dropRow));
        EXPECT_EQ(patternsOf(pane->dateFormats()), c.expected);
        // The settings must follow after each drag, not just when the pane is left.
        EXPECT_EQ(patternsOf(UserDefaults::standard().array(DateParser::dateFormatsKey())), c.expected);
    }
    // A drop onto a row is refused.
    std::unique_ptr<QMimeData> data(table->model()->mimeData({table->model()->index(0, 1)}));
    // Qt reports a drop onto an item as row and column -1 with that item as parent, while a drop
    // between rows carries a row number and an empty parent.
    EXPECT_FALSE(
        table->model()->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, table->model()->index(1, 1)));
    EXPECT_EQ(rowTexts(table->model(), 1).front(), u"2."_s);
    // Remove follows the selection.
    table->selectRow(2);
    ASSERT_TRUE(pane->removeButton()->isEnabled());
    QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
    // Row 2 held MM.yyyy after the last drag, so the other two remain in their order.
    EXPECT_EQ(patternsOf(pane->dateFormats()), (QStringList{u"dd.MM.yyyy"_s, u"yyyy"_s}));
}

TEST_F(PreferencePanesInMainWindowTest, AnEventIconChosenByTheUserShowsInThePersonsEventList)
{
    // The stored icons are removed first, so that the standard ones are the whole list and the
    // counts of 9 and 10 below hold.
    UserDefaults::standard().removeValue(u"eventInfos"_s);
    Event::addStandardEventInfos();
    auto *pane = showPane<PreferencePaneEventIcons>(PreferencePaneEventIcons::nibFileName());
    ASSERT_NE(pane, nullptr);
    QComboBox *menu = pane->addPopUpButton();
    ASSERT_NE(menu, nullptr);
    // Title, the person types without an icon, a separator, the family types without one.
    EXPECT_EQ(menu->itemData(0).toInt(), PreferencePaneEventIcons::titleItemTag);
    EXPECT_FALSE(pane->addButton()->isEnabled()) << "the title item names no event";
    int separator = -1;
    for (int i = 1; i < menu->count(); ++i) {
        // QComboBox marks its separators by this accessible description. They carry no event tag
        // and must be skipped before the tag is read.
        if (menu->itemData(i, Qt::AccessibleDescriptionRole).toString() == u"separator"_s) {
            separator = i;
            continue;
        }
        const int tag = menu->itemData(i).toInt();
        const QString key = PreferencePaneEventIcons::eventKeyForTag(tag);
        EXPECT_FALSE(key.isEmpty()) << menu->itemText(i).toStdString();
        EXPECT_TRUE(Event::iconForEventKey(key).isNull()) << key.toStdString() << " has an icon already";
        // Tags of person events are 0 or more and those of family events are negative. While no
        // separator has been met, each tag must therefore be of the first kind, and afterwards of
        // the second.
        EXPECT_EQ(separator < 0, tag >= 0) << "person types first, family types after the separator";
    }
    // Item 0 is the title, so a separator beyond index 1 means that at least one person type is
    // offered. The next check asks for a family type behind it.
    ASSERT_GT(separator, 1);
    EXPECT_LT(separator, menu->count() - 1);
    screenshotOfPreferences(u"preferences-event-icons"_s);

    // A picture of 64 by 64 for the first person type offered.
    QTemporaryDir folder;
    const QString picture = folder.filePath(u"Graduation.png"_s);
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    int asked = 0;
    // Stands in for the file dialog and answers at once, so the icon is stored by the time the
    // click returns. The counter shows whether the pane asked at all.
    PreferencePaneEventIcons::setFileChooser([&](QWidget *, std::function<void(const QString &)> done) {
        ++asked;
        done(picture);
    });
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    // The disabled button already swallows the click above. Calling add() directly tests that the
    // function itself refuses the title item.
    pane->add();
    EXPECT_EQ(asked, 0) << "Add with the title item does nothing";
    menu->setCurrentIndex(1);
    // Item 1 lies before the separator, so its tag is a person event type and can be used as one
    // below.
    const int type = menu->currentData().toInt();
    const QString key = PersonEvent::eventKeyForType(type);
    ASSERT_TRUE(pane->addButton()->isEnabled());
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    const QImage stored = Event::iconForEventKey(key);
    // The picture was 64 by 64, so a size of 32 proves that it was scaled and not just copied.
    EXPECT_EQ(stored.size(), QSize(32, 32)) << "stored scaled like the standard icons";
    EXPECT_EQ(stored.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(menu->findData(type), -1) << "no longer offered";
    // The nine standard icons and the new one.
    EXPECT_EQ(pane->eventInfoTable()->rowCount(), 10);
    screenshotOfPreferences(u"preferences-event-icons-added"_s);

    // The person's event list shows it.
    Person *person = firstPerson();
    ASSERT_NE(person, nullptr);
    // The event is added before the editor opens, so it is in the list when the sub view is built.
    ASSERT_NE(addEventTo(person, type, u"1900"_s), nullptr);
    path()->appendFunctionPaneWithFunctionPaneDescription(person->objectEditFunctionPaneDescription());
    auto *events = subView<EditPersonPane_Events>(currentPane(), u"EditPersonPane_Events"_s);
    ASSERT_NE(events, nullptr);
    QAbstractItemModel *model = events->tableView()->model();
    bool shown = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        // A decoration may come as an image or as a pixmap, and the value converts to a null
        // object when asked for the wrong kind. Both are asked for, and the one that is not null
        // is used.
        const QImage icon = model->index(row, 1).data(Qt::DecorationRole).value<QImage>();
        const QPixmap pixmap = model->index(row, 1).data(Qt::DecorationRole).value<QPixmap>();
        const QImage image = icon.isNull() ? pixmap.toImage() : icon;
        // The middle pixel is compared, which holds at whatever size the list draws the icon.
        if (!image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::red))
            shown = true;
    }
    EXPECT_TRUE(shown) << "the red icon is in the event list";
    screenshot(u"person-events-with-own-icon"_s);

    // Reset leaves exactly the standard icons.
    QTest::mouseClick(pane->resetButton(), Qt::LeftButton);
    QStringList keys;
    for (const QVariant &info : UserDefaults::standard().array(u"eventInfos"_s))
        keys.append(info.toMap().value(u"eventKey"_s).toString());
    // Seven person events and two family events, in this order. The icon added above is gone,
    // which also brings its type back into the menu.
    EXPECT_EQ(
        keys,
        (QStringList{u"_PersonEvent_Birth"_s, u"_PersonEvent_Death"_s, u"_PersonEvent_Christening"_s,
                     u"_PersonEvent_Burial"_s, u"_PersonEvent_Residence"_s, u"_PersonEvent_Immigration"_s,
                     u"_PersonEvent_Occupation"_s, u"_FamilyEvent_Marriage"_s, u"_FamilyEvent_Divorced"_s}));
    EXPECT_NE(menu->findData(type), -1) << "offered again";
    EXPECT_EQ(pane->eventInfoTable()->rowCount(), 9);
}

TEST_F(PreferencePanesInMainWindowTest, ChangingTheMansColourRecoloursTheOpenFamilyEditor)
{
    // A family with a son, in its editor.
    const Result<QList<ManagedObject *>> families = context().executeFetchRequest(FetchRequest(u"Family"_s));
    ASSERT_TRUE(families);
    Family *family = nullptr;
    Person *son = nullptr;
    for (ManagedObject *object : *families) {
        auto *candidate = static_cast<Family *>(object);
        for (Person *child : candidate->allChildsInFamily()) {
            // The first child not marked female is kept, together with its family; the check for
            // an earlier find stops later families from replacing it.
            if (!child->isFemale() && !son) {
                son = child;
                family = candidate;
            }
        }
    }
    ASSERT_NE(family, nullptr);
    path()->appendFunctionPaneWithFunctionPaneDescription(family->objectEditFunctionPaneDescription());
    auto *children = subView<RelationshipListSubView>(currentPane(), u"EditFamilyPane_Childs"_s);
    ASSERT_NE(children, nullptr);
    QTableView *table = children->tableView();
    // Columns are found by their identifier, so the test does not depend on their order. It
    // answers -1 when there is none, and the checks below catch that.
    auto columnNamed = [table](const QString &identifier) {
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            if (table->model()
                    ->headerData(column, Qt::Horizontal, ArrayTableModel::ColumnIdentifierRole)
                    .toString() == identifier)
                return column;
        }
        return -1;
    };
    int row = -1;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        // The son is found by his displayed name, since the table may sort its rows differently
        // from the family's list of children.
        if (table->model()->index(r, columnNamed(u"name"_s)).data().toString() == son->fullName())
            row = r;
    }
    ASSERT_GE(row, 0);
    const int genderColumn = columnNamed(u"gender"_s);
    ASSERT_GE(genderColumn, 0);
    // Draws the viewport anew on each call and reads the middle of the gender cell, so it sees
    // what is painted and not what a model reports. The rectangle and the picture share the
    // viewport's coordinates.
    auto pixelOfSon = [&] {
        const QRect cell = table->visualRect(table->model()->index(row, genderColumn));
        const QImage shot = table->viewport()->grab().toImage();
        return shot.pixelColor(cell.center());
    };
    // Checked first, so that the green found later is known to come from the change. Comparing
    // rgb() leaves out differences between colour objects that do not show on the screen.
    EXPECT_EQ(pixelOfSon().rgb(), ColorAdditions::manColor().rgb()) << "the standard man's colour first";

    auto *pane = showPane<PreferencePaneColors>(PreferencePaneColors::nibFileName());
    ASSERT_NE(pane, nullptr);
    screenshotOfPreferences(u"preferences-colors"_s);
    PreferencePaneColors::setColorChooser([](QWidget *, const QColor &) { return QColor(0, 160, 0); });
    QTest::mouseClick(pane->colorButton(u"manColor"_s), Qt::LeftButton);
    // The colour asked for in the program must be the new one at once, not one remembered from
    // before the choice.
    EXPECT_EQ(ColorAdditions::manColor(), QColor(0, 160, 0)) << "the cache was emptied";
    // The family editor was opened before the change and is not opened again, so the new colour
    // must reach a view that is already showing.
    EXPECT_EQ(pixelOfSon().rgb(), QColor(0, 160, 0).rgb());
    screenshot(u"family-editor-recoloured"_s);

    QTest::mouseClick(pane->resetButton(), Qt::LeftButton);
    EXPECT_EQ(ColorAdditions::manColor().rgb(), ColorAdditions::standardColorForKey(u"manColor"_s).rgb());
    EXPECT_EQ(pixelOfSon().rgb(), ColorAdditions::manColor().rgb());
}

TEST_F(PreferencePanesInMainWindowTest, AHistoryEventOfTheUserSurvivesLeavingThePaneAndShowsInAHistorySubView)
{
    ASSERT_NE(HistoryDatabase::sharedHistoryDatabase(), nullptr);
    auto *pane = showPane<PreferencePaneHistory>(PreferencePaneHistory::nibFileName());
    ASSERT_NE(pane, nullptr);
    QTableView *table = pane->tableView();
    EXPECT_EQ(table->model()->rowCount(), 0);
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    ASSERT_EQ(table->model()->rowCount(), 1);
    // A new row starts with this title. Columns 0 and 1 hold the start and the end of the event,
    // which the typing below fills in.
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), u"Unnamed"_s);
    typeIntoCell(table, 0, 0, u"18.01.1871"_s);
    typeIntoCell(table, 0, 1, u"18.01.1871"_s);
    typeIntoCell(table, 0, 2, u"Gründung 1871"_s);
    screenshotOfPreferences(u"preferences-history"_s);

    // Going to another pane is what saves the list. The file and the rebuild count are checked
    // after this step for that reason.
    preferences()->selectionChanged(PreferencePaneColors::nibFileName());
    EXPECT_EQ(pane->rebuildCount(), 1);
    QFile file(PreferencePaneHistory::customEventsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One line per event with tabs between the fields: start, end, title, the custom mark and an
    // empty last field, which leaves a tab before the newline. The ü checks that the file is
    // written as UTF-8.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), u"18.01.1871\t18.01.1871\tGründung 1871\t_HDB_Custom\t\n"_s);
    file.close();

    // The table pointer taken at the start is used again, so the pane and its view have to survive
    // being left.
    preferences()->selectionChanged(PreferencePaneHistory::nibFileName());
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), u"Gründung 1871"_s);
    preferences()->selectionChanged(PreferencePaneColors::nibFileName());
    // The pane was opened and left again without an edit, so the count stays at the 1 of the first
    // save.
    EXPECT_EQ(pane->rebuildCount(), 1) << "nothing changed: no rebuild";

    // An event of 1871 in its editor lists it.
    Person *person = firstPerson();
    ASSERT_NE(person, nullptr);
    // The event's date is the year alone, and 18.01.1871 lies within it, so the user's own entry
    // must be among the history events listed.
    PersonEvent *event = addEventTo(person, 0, u"1871"_s);
    ASSERT_NE(event, nullptr);
    path()->appendFunctionPaneWithFunctionPaneDescription(event->objectEditFunctionPaneDescription());
    auto *history = subView<SharedSubView_History>(currentPane(), u"SharedSubView_History"_s);
    ASSERT_NE(history, nullptr);
    QStringList titles;
    // Reads the controller behind the sub view and not the cells. The check asks that the title is
    // among them, since other events of that year may be listed too.
    for (ManagedObject *object : history->historyEventsController()->arrangedObjects())
        titles.append(static_cast<HistoryEvent *>(object)->title());
    EXPECT_TRUE(titles.contains(u"Gründung 1871"_s)) << titles.join(u", "_s).toStdString();
    screenshot(u"history-subview-with-own-event"_s);
}

} // namespace
