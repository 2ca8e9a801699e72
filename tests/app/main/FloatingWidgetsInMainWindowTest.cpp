// The floating widgets as a user meets them: over the main window of a document imported from the
// sample GEDCOM file, opened from its views, clicked and typed through, and photographed together
// with the window.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AlertBoxWidget.h"
#include "app/ui/AquaSelectionTableView.h"
#include "app/ui/ButtonsOptionsWidget.h"
#include "app/ui/ChartOptionWidget.h"
#include "app/ui/CoordinatesSelectionWidget.h"
#include "app/ui/DateCheckTextField.h"
#include "app/ui/DatePickerWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "app/ui/ObjectSelectionWidget.h"
#include "app/ui/PersonSelectionWidget.h"
#include "editing/maintenance/FindCoordinatesWrapper.h"
#include "model/DateParser.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/FloatingWidgetTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A list of choices in the speech-bubble look.
class BubbleChoices final : public ButtonsOptionsWidget {
public:
    // The look is picked per widget class through this override, so a test that wants the bubble
    // has to subclass, while titles, buttons and choices keep working as in the base class.
    ContentViewClass floatingWidgetWindowContentViewClass() const override
    {
        return ContentViewClass::Bubble;
    }
};

// A pane with a few options in its bubble.
class ChartLikePane final : public BaseOptionsAndFontsFunctionPaneController {
public:
    using BaseOptionsAndFontsFunctionPaneController::BaseOptionsAndFontsFunctionPaneController;
    QString nibName() const override { return u"ChartLikePane.nib"_s; }

protected:
    // The nib name passed in is ignored: the view tree is built here in code, and the returned
    // label becomes the pane's content.
    QWidget *buildInterface(const QString &) override
    {
        auto *content = new QLabel(u"A chart of the family"_s);
        content->setAlignment(Qt::AlignCenter);
        // Parenting the options to the content gives them an owner from the start, before
        // setOptionsView() takes note of them.
        auto *options = new QWidget(content);
        auto *layout = new QVBoxLayout(options);
        for (const QString &text : {u"Show birth dates"_s, u"Show places"_s, u"Show the kinship"_s})
            layout->addWidget(new QCheckBox(text, options));
        // The label has no layout that would size this child, so the options take the size their
        // three check boxes ask for here.
        options->adjustSize();
        // A child that is not hidden explicitly appears together with its parent and would lie
        // over the label. Hidden here, the options stay out of sight until the bubble shows them.
        options->hide();
        setOptionsView(options);
        return content;
    }
};

// Gives each test its own import of the sample in a visible main window. The preferences set here
// live in the shared UserDefaults and would reach later tests in the same process, so TearDown()
// removes them again.
class FloatingWidgetsInMainWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Without animation the tests can read a window's geometry and open state directly after a
        // click or a show call, with no waiting in between.
        UserDefaults::standard().setValue(u"animateFloatingWidgets"_s, 0);
        // The picker's text is compared literally, as "12 Mar 1840", so the format is pinned
        // instead of being left to the machine's settings.
        UserDefaults::standard().setValue(u"dateFormatForDatePicker"_s, u"dd MMM yyyy"_s);
        DateParser::setStandardDateFormats();
        // The application opens a copy under the fixture's own path, so the shared test data is
        // not the file it works on.
        const QString source = path(u"Sample.ged"_s);
        ASSERT_TRUE(QFile::copy(TestData::path(u"gedcom/gramps-sample.ged"_s), source));
        // The answer has to be queued before the open call, because the import asks for the place
        // of the new document while it runs.
        fileAnswers.push_back(path(u"Sample.arbsql"_s));
        controller().openDocumentWithContentsOfURL(source, true);
        // front() on an empty list is undefined, so the count is asserted first. A fatal failure
        // in SetUp() makes GoogleTest skip the test body, yet TearDown() still runs.
        ASSERT_EQ(controller().documents().size(), 1);
        m_document = controller().documents().front();
        m_window = m_document->mainWindow();
        ASSERT_NE(m_window, nullptr);
        // The tests click at fixed points of this window, such as (300, 300) and (700, 500). A
        // smaller window would put them outside, and a floating widget moved over them would
        // swallow the click.
        m_window->setGeometry(40, 40, 900, 620);
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_window));
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(u"animateFloatingWidgets"_s);
        UserDefaults::standard().removeValue(u"dateFormatForDatePicker"_s);
        // Set by the coordinates test alone, but removed here so that it also goes away when that
        // test stops early at a failed assertion.
        UserDefaults::standard().removeValue(u"WebServiceBaseURL"_s);
        ShellFixture::TearDown();
    }

    // The main window with the open floating windows drawn where they are on the screen.
    void screenshot(const QString &name, const QList<BaseFloatingWidget *> &widgets)
    {
        // The picture covers the union of the main window's frame and the shadows, which may stick
        // out past the window. Everything is then painted relative to the union's corner: with the
        // corner at (20, 40), a window at (40, 40) lands at (20, 0).
        QRect area = m_window->frameGeometry();
        for (BaseFloatingWidget *widget : widgets) {
            // A widget that was closed, or never had a window, is passed over here and again when
            // painting, so it neither enlarges the picture nor appears in it.
            if (widget->widgetWindow() && widget->widgetWindow()->isVisible())
                area |= widget->widgetWindow()->shadowWindow()->geometry();
        }
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(90, 90, 90));
        QPainter painter(&image);
        // grab() renders the widget without the title bar of the window system, hence geometry()
        // and not frameGeometry(). A title bar's strip stays in the grey of the background.
        painter.drawPixmap(m_window->geometry().topLeft() - area.topLeft(), m_window->grab());
        for (BaseFloatingWidget *widget : widgets) {
            FloatingWidgetWindow *window = widget->widgetWindow();
            if (!window || !window->isVisible())
                continue;
            QWidget *shadow = window->shadowWindow();
            // The shadow goes first and the window on top of it. The other way round the shadow
            // would cover the window's content.
            painter.drawPixmap(shadow->geometry().topLeft() - area.topLeft(), shadow->grab());
            painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
        }
        // The painter must let go of the image before it is written to disk.
        painter.end();
        // QImage::save() does not create missing folders and would simply return false.
        QDir().mkpath(WidgetTest::screensDirectory());
        EXPECT_TRUE(image.save(WidgetTest::screensDirectory() + u'/' + name + u".png"_s));
    }

    // Finds a button by the object name of its action, since the toolbar creates the button
    // widgets itself. An unknown identifier yields the whole toolbar as the anchor instead of
    // null.
    QWidget *toolbarButton(const char *identifier) const
    {
        for (QAction *action : m_window->toolbar()->actions()) {
            if (action->objectName() == QLatin1String(identifier))
                return m_window->toolbar()->widgetForAction(action);
        }
        return m_window->toolbar();
    }

    // Both pointers are set in SetUp() from the controller's first document and only borrowed; the
    // fixture does not delete them.
    MyDocument *m_document = nullptr;
    MainWindow *m_window = nullptr;
};

// The tags run against the order of adding (2, 1, 0), so an answer taken from a button's position
// could not pass for its tag at either end of the row.
TEST_F(FloatingWidgetsInMainWindowTest, TheThreeButtonAlertAnswersWithTheTagOfThePressedButton)
{
    AlertBoxWidget alert(320);
    alert.setAlertTextHeadline(u"New family"_s);
    alert.setAlertTextString(
        u"Should Anna Hansdotter be the wife, the husband or a child of the new family?"_s);
    alert.addButtonWithTitle(u"Child"_s, 2);
    QPushButton *husband = alert.addButtonWithTitle(u"Husband"_s, 1);
    alert.addButtonWithTitle(u"Wife"_s, 0);
    // The start value differs from the three tags and also from -1, which the alert reports when
    // no button was pressed. A commit action that never ran is therefore told apart from both.
    int answered = -2;
    alert.setCommitAction([&] { answered = alert.lastButtonClickedTag(); });
    alert.showAttachedToView(toolbarButton("AddFamily"), QSize(-1, -1), 0);
    ASSERT_TRUE(alert.isOpen());
    EXPECT_EQ(alert.title(), u"Question"_s);
    // A button narrower than its title's advance in its own font would cut the text.
    for (QPushButton *button : alert.buttons())
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << "no clipped title";
    screenshot(u"floating-alert-three-buttons"_s, {&alert});
    // The result is checked directly after the click, so the commit action and the closing both
    // have to happen within the click's event handling.
    QTest::mouseClick(husband, Qt::LeftButton);
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(alert.isOpen());
}

TEST_F(FloatingWidgetsInMainWindowTest, BothLooksAndABubbleClampedAtTheScreenEdge)
{
    BubbleChoices choices;
    choices.setTitle(u"Add"_s);
    // Zero means that neither action ran; the two closures store 1 and 2.
    int chosen = 0;
    choices.addButtonWithTitle(u"A picture from a file"_s, Images::imageNamed(u"Media.png"_s),
                               [&] { chosen = 1; });
    choices.insertSpacing(6);
    choices.addButtonWithTitle(u"A web link"_s, Images::imageNamed(u"MediaAddURLIcon.png"_s),
                               [&] { chosen = 2; });
    QWidget *anchor = toolbarButton("AddPerson");
    const QPoint tip = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    // The tip is the middle of the button's lower edge in screen coordinates. The window itself is
    // asked for 60 pixels further left, so the origin it remembers and the place it is shown at
    // are different points.
    choices.setOriginalOrigin(tip);
    choices.showAtPoint(tip - QPoint(60, 0));
    ASSERT_TRUE(choices.isOpen());

    AlertBoxWidget alert(260);
    alert.setAlertTextHeadline(u"Remove the picture?"_s);
    alert.setAlertTextString(u"The picture stays in the family tree."_s);
    alert.addButtonWithTitle(u"Remove"_s, 1);
    alert.addButtonWithTitle(u"Cancel"_s, 0);
    alert.showAttachedToView(m_window->pathPaneContainerController()->view(), QSize(-1, -1), 2);
    screenshot(u"floating-both-looks"_s, {&choices, &alert});
    // Children are found in the order they were added, so the last button is "A web link" and its
    // action stores 2. The spacing between the two is no button and does not disturb this.
    QTest::mouseClick(choices.contentView()->findChildren<QPushButton *>().back(), Qt::LeftButton);
    EXPECT_EQ(chosen, 2);
    alert.cancel();
    choices.cancel();

    // Beyond the bottom right corner of the screen: moved inside the usable area.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    AlertBoxWidget edge(300);
    edge.setAlertTextHeadline(u"At the edge"_s);
    edge.setAlertTextString(u"This question was asked beyond the corner of the screen."_s);
    edge.addButtonWithTitle(u"OK"_s, 0);
    // The alert is 300 pixels wide but asked for only 50 pixels from the right edge of the screen,
    // so it has to be moved to fit.
    edge.showAtPoint(screen.bottomRight() - QPoint(50, 20));
    const QRect placed = edge.widgetWindow()->geometry();
    // QRect::right() and bottom() lie one pixel short of the true edge, hence the + 1 on both
    // sides. On a screen of 1920 by 1080 at the origin the alert has to end at x = 1910 and y =
    // 1006, which keeps 10 pixels free at the right and 74 at the bottom.
    EXPECT_EQ(placed.right() + 1, screen.right() + 1 - 10);
    EXPECT_EQ(placed.bottom() + 1, screen.bottom() + 1 - 74);
    // Only as tall as its text: the button follows the text closely, as in an attached alert.
    const QRect text = edge.textField()->geometry();
    // Measured from the height of the text and not from the field's lower edge. A field stretched
    // beyond its text would otherwise hide the very gap this looks for.
    const int textBottom = text.top() + edge.alertTextHeight();
    const QPushButton *ok = edge.buttons().front();
    EXPECT_GT(ok->geometry().bottom(), textBottom) << "the button lies below the text";
    EXPECT_LE(ok->geometry().top() - textBottom, 30) << "no empty band between text and button";
    screenshot(u"floating-clamped-at-screen-edge"_s, {&edge});
    // The click lands in the main window, far from the corner where the alert stands. The tag of
    // -1 below shows that the alert closed without counting as an answer.
    clickThroughWindow(m_window, QPoint(300, 300));
    EXPECT_FALSE(edge.isOpen()) << "a click in the main window closes it";
    EXPECT_EQ(edge.lastButtonClickedTag(), -1);
}

// Two fields are compared side by side: one with a date behind the qualifier ABT, one with free
// text that holds a year but is no date. The first then opens its calendar.
TEST_F(FloatingWidgetsInMainWindowTest, TheDateFieldWarnsAndItsCalendarWritesTheDate)
{
    // The main window is the parent and deletes the panel with both fields, so nothing is freed
    // here.
    auto *panel = new QWidget(m_window);
    panel->setGeometry(260, 120, 320, 90);
    // A plain child widget paints no background of its own; without this the window's content
    // would show through between the fields.
    panel->setAutoFillBackground(true);
    auto *valid = new DateCheckTextField(panel);
    valid->setGeometry(10, 10, 220, 26);
    auto *invalid = new DateCheckTextField(panel);
    invalid->setGeometry(10, 50, 220, 26);
    // A child added to a window that is already visible stays hidden until it is shown, and the
    // fields need to be visible for the typing and the picture.
    panel->show();
    QTest::keyClicks(valid, u"ABT 12 MAR 1850"_s);
    QTest::keyClicks(invalid, u"the spring of 1850"_s);
    EXPECT_TRUE(valid->dateIsValid());
    EXPECT_FALSE(invalid->dateIsValid());
    screenshot(u"date-field-valid-and-invalid"_s, {});

    QTest::mouseClick(valid->datePickerButton(), Qt::LeftButton);
    // The picker is fetched only after the click that opens it, and checked for null before it is
    // used.
    DatePickerWidget *picker = valid->currentPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isOpen());
    // The calendar starts from the date in the text and leaves the qualifier aside: "ABT 12 MAR
    // 1850" gives 12 March 1850. Ten years back changes the year alone.
    EXPECT_EQ(picker->date(), QDate(1850, 3, 12));
    QTest::mouseClick(picker->back10YearsButton(), Qt::LeftButton);
    EXPECT_EQ(picker->date(), QDate(1840, 3, 12));
    screenshot(u"date-picker-calendar"_s, {picker});
    EXPECT_EQ(picker->dateString(), u"12 Mar 1840"_s);
    // The point lies outside the panel, which ends at (580, 210). The picker already stands on
    // 1840 by now, so the unchanged text below proves that closing did not write the new date.
    clickThroughWindow(m_window, QPoint(700, 500));
    EXPECT_FALSE(picker->isOpen()) << "a click elsewhere commits nothing";
    EXPECT_EQ(valid->text(), u"ABT 12 MAR 1850"_s);
}

// A server on the local machine plays the place service, so the lookup, the dropping of unreadable
// results and the country warning run through real HTTP without the internet.
TEST_F(FloatingWidgetsInMainWindowTest, TheCoordinatesPickerListsTheServiceResultsAndWarnsAboutTheCountry)
{
    // The same three places are returned whatever is asked; only the country flag depends on the
    // request. The first latitude has a decimal comma, and the third is no number, although that
    // place has the largest population, so being first by size cannot save it.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &request) {
        const QVariantList cities{
            QVariantMap{{u"name"_s, u"Rønne"_s},
                        {u"latitude"_s, u"55,1"_s},
                        {u"longitude"_s, u"14.7"_s},
                        {u"population"_s, 13600}},
            QVariantMap{{u"name"_s, u"Rønne Strand"_s},
                        {u"latitude"_s, u"55.09"_s},
                        {u"longitude"_s, u"14.69"_s},
                        {u"population"_s, 240}},
            QVariantMap{{u"name"_s, u"Broken"_s},
                        {u"latitude"_s, u"north"_s},
                        {u"longitude"_s, u"14"_s},
                        {u"population"_s, 99999}},
        };
        // The flag is 1 only for the English name. "Danmark", with which the picker opens, gets 0
        // and so brings up the warning.
        const bool known = request.query.queryItemValue(u"country"_s) == u"Denmark"_s;
        return LoopbackHttpServer::Response{
            200,
            {},
            PropertyList::toData(
                QVariantMap{{u"cities"_s, cities}, {u"didfoundcountryname"_s, known ? 1 : 0}})};
    });
    ASSERT_TRUE(server.isListening());
    // The address is known only once the server listens, and it has to be in place before the
    // picker sends its first request.
    UserDefaults::standard().setValue(u"WebServiceBaseURL"_s, server.url(u"/"_s).toString());

    CoordinatesSelectionWidget picker(
        u"Rønne, Bornholm"_s, u"Danmark"_s, m_document->managedObjectContext(),
        std::make_unique<FindCoordinatesWrapper>(m_document->managedObjectContext()));
    picker.setPlaceNameIgnoringCommaSeperator(u"Rønne, Bornholm"_s);
    // An optional tells "nothing committed" apart from a latitude of 0, which is a real
    // coordinate.
    std::optional<double> latitude;
    picker.setCommitAction([&] { latitude = picker.selectedLatitude(); });
    picker.showAttachedToView(toolbarButton("AddSource"), 0);
    // The answer arrives through the event loop, so the results may be read only when the search
    // has ended.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !picker.isSearching(); }, 10000));
    // Opening the picker has to send one request and not one per name or country that was set
    // beforehand.
    ASSERT_EQ(server.requests().size(), 1);
    // Only the part before the comma is looked up: "Rønne, Bornholm" is asked for as "Rønne".
    EXPECT_EQ(server.requests().front().path, u"/location/findbyname2/Rønne"_s);
    ASSERT_EQ(picker.places().size(), 2) << "the unreadable candidate is dropped";
    EXPECT_EQ(picker.places().front().value(u"name"_s).toString(), u"Rønne"_s);
    EXPECT_TRUE(picker.messageText().contains(u"Danmark"_s));
    screenshot(u"coordinates-picker-with-country-warning"_s, {&picker});

    // With everything selected, the typed name replaces "Danmark" instead of being added to it.
    // The server answers 1 for "Denmark", and the warning goes away.
    picker.countrySearchField()->selectAll();
    QTest::keyClicks(picker.countrySearchField(), u"Denmark"_s);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !picker.isSearching(); }, 10000));
    EXPECT_TRUE(picker.messageText().isEmpty());

    QTest::keyClick(picker.tableView(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isOpen());
    EXPECT_FALSE(latitude.has_value()) << "Escape commits nothing";

    // The same picker is shown a second time, so cancelling must leave it usable, with its places
    // still listed.
    picker.showAttachedToView(toolbarButton("AddSource"), 0);
    QTableView *table = picker.tableView();
    const QRect row = table->visualRect(table->model()->index(0, 1));
    // visualRect() is given in the viewport's coordinates, so the mouse events go to the viewport
    // and not to the table. The first click selects the row, the double click commits it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(latitude.has_value());
    // The service sent "55,1", so this also checks that a decimal comma is read as a decimal
    // point.
    EXPECT_DOUBLE_EQ(*latitude, 55.1);
}

// Runs the whole way from a registered pane class to its bubble: the registry creates the pane,
// the bottom bar supplies the button, and the bubble shows the view that buildInterface() handed
// over.
TEST_F(FloatingWidgetsInMainWindowTest, TheOptionsBubbleOpensFromThePanesBottomBar)
{
    // The class has to be registered before the description is appended, because the description
    // carries nothing but its name.
    FunctionPaneRegistry::registerClass<ChartLikePane>(u"ChartLikePane"_s);
    PathPaneContainerController *path = m_window->pathPaneContainerController();
    path->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(u"ChartLikePane"_s, m_document->managedObjectContext()));
    // The cast confirms that the registry created this test's own class and that appending made it
    // the current pane.
    auto *pane = dynamic_cast<ChartLikePane *>(path->currentPaneController());
    ASSERT_NE(pane, nullptr);
    // The button is looked up after the pane was appended, since the bar's current container goes
    // with the pane on show.
    QWidget *button =
        path->bottomButtonBar()->currentViewContainerView()->findChild<QWidget *>(u"optionsButton"_s);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ChartOptionWidget *bubble = pane->optionWidget();
    ASSERT_TRUE(bubble->isOpen());
    // The second of the three boxes is "Show places". It was hidden together with its parent when
    // the pane was built, so being visible now means that the bubble really displays it.
    QCheckBox *places = pane->optionsView()->findChildren<QCheckBox *>().at(1);
    EXPECT_TRUE(places->isVisible());
    screenshot(u"options-bubble"_s, {bubble});
    QTest::mouseClick(places, Qt::LeftButton);
    EXPECT_TRUE(places->isChecked());
    QTest::mouseClick(bubble->widgetWindow()->findChild<QWidget *>(u"closeButton"_s), Qt::LeftButton);
    EXPECT_FALSE(bubble->isOpen());
    // The registry outlives the test, so the name is taken out again before the next one runs.
    FunctionPaneRegistry::unregisterClass(u"ChartLikePane"_s);
}

// Typing and exclusion are tested on top of each other: the search stays in force while one of its
// hits is left out, and the person committed at the end must satisfy both.
TEST_F(FloatingWidgetsInMainWindowTest, ThePersonPickerNarrowsTheSampleAndLeavesOutWhomItMust)
{
    ObjectContext *context = m_document->managedObjectContext();
    PersonSelectionWidget picker(context);
    Person *chosen = nullptr;
    picker.setCommitAction([&] { chosen = picker.selectedPerson(); });
    picker.showAttachedToView(toolbarButton("AddFamily"), QSize(400, 300), 0);
    ASSERT_TRUE(picker.isOpen());
    const int everybody = picker.arrayController()->count();
    EXPECT_GT(everybody, 30) << "the sample's persons";
    // Both words are only parts of names and each must occur somewhere in the full name, so "Anna
    // Smith" qualifies while "Anna Hansdotter" does not.
    QTest::keyClicks(picker.searchField(), u"anna smi"_s);
    QStringList names;
    for (ManagedObject *person : picker.arrayController()->arrangedObjects())
        names.append(static_cast<Person *>(person)->fullName());
    // At least two hits are needed, because one is excluded next and a row must remain to be
    // chosen.
    ASSERT_GE(names.size(), 2) << names.join(u", "_s).toStdString();
    for (const QString &name : names) {
        EXPECT_TRUE(name.contains(u"anna"_s, Qt::CaseInsensitive) &&
                    name.contains(u"smi"_s, Qt::CaseInsensitive))
            << name.toStdString();
    }
    // The first row is the one left out, so row 0 has to be taken by somebody else afterwards, and
    // that is the row clicked at the end.
    auto *leftOut = static_cast<Person *>(picker.arrayController()->arrangedObjects().front());
    picker.setFilteredPersons({leftOut});
    EXPECT_EQ(picker.arrayController()->count(), names.size() - 1);
    EXPECT_EQ(picker.arrayController()->indexOf(leftOut), -1);
    // The columns fit into the list once it has been laid out: nothing is cut off at the right.
    QTableView *table = picker.tableView();
    // The columns are fitted during layout, which may come after the show call, so the condition
    // is polled. A failure prints both widths.
    EXPECT_TRUE(WidgetTest::waitUntil([table] {
        return table->horizontalHeader()->length() <= table->viewport()->width();
    })) << table->horizontalHeader()->length()
        << " > " << table->viewport()->width();
    screenshot(u"person-picker-anna-smi"_s, {&picker});

    // The row is located only now, after the filter has changed the rows and the columns have been
    // fitted.
    const QRect row = table->visualRect(table->model()->index(0, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(chosen, leftOut);
    EXPECT_TRUE(chosen->fullName().contains(u"anna"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(picker.isOpen());
}

// The selected row's colour a little below its top edge, away from any text: the right end of the
// row.
QColor selectionColourOf(QTableView *table, int row)
{
    // Grabbing the viewport leaves out the headers, so positions from visualRect() match the
    // image's pixels.
    const QImage image = table->viewport()->grab().toImage();
    const QRect rect = table->visualRect(table->model()->index(row, table->model()->columnCount() - 1));
    return image.pixelColor(table->viewport()->width() - 3, rect.top() + 3);
}

// Compares channel by channel. With the default tolerance a blue of 200 still matches 224 but not
// 225, which leaves room for the gradient's change a few pixels below its top.
bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the row that are nearly white: the text of a focused selection.
int whitePixelsOfRow(QTableView *table, int row)
{
    const QImage image = table->viewport()->grab().toImage();
    // The first and the last cell together span the whole row, whichever columns lie between them.
    const QRect rect =
        table->visualRect(table->model()->index(row, 0))
            .united(table->visualRect(table->model()->index(row, table->model()->columnCount() - 1)));
    int white = 0;
    // Two pixels at the top and the bottom are left out, so lines along the row's edge are not
    // counted as text. A row from 20 to 39 is read from 22 to 37.
    for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y) {
        // The columns may be wider than the viewport, and a pixel outside the image cannot be
        // read.
        for (int x = rect.left(); x < std::min(rect.right(), image.width()); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // All three channels must exceed 235, so the half-tones at the edges of smoothed
            // letters do not count.
            white += colour.red() > 235 && colour.green() > 235 && colour.blue() > 235 ? 1 : 0;
        }
    }
    return white;
}

// The selected row stays the same throughout and only the keyboard focus moves, so a change of
// colour can come from the focus alone.
TEST_F(FloatingWidgetsInMainWindowTest, ThePickerDrawsItsSelectionBlueWithWhiteTextWhileFocusedGreyOtherwise)
{
    PersonSelectionWidget picker(m_document->managedObjectContext());
    picker.showAttachedToView(toolbarButton("AddFamily"), QSize(400, 300), 0);
    ASSERT_TRUE(picker.isOpen());
    auto *table = qobject_cast<AquaSelectionTableView *>(picker.tableView());
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->model()->rowCount(), 3);
    const QRect second = table->visualRect(table->model()->index(1, 2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center());
    // The click on the table has to reach the array controller too, since that is where the
    // picker's selection is read.
    ASSERT_EQ(picker.arrayController()->selectionIndexes(), QList<int>{1});
    // A widget has the focus only while its window is active, and activation may arrive later from
    // the window system, hence the wait before the colours are read.
    table->window()->activateWindow();
    table->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return table->hasFocus(); }));
    EXPECT_TRUE(table->drawsSelectionAsFocused());
    const QColor focused = selectionColourOf(table, 1);
    // The table's colour is asked for anew in each focus state. The checks on the channels beside
    // it do not rely on the table and show that the drawn colour really is blue here and grey
    // later.
    EXPECT_TRUE(near(focused, table->selectionTopColor()))
        << focused.name().toStdString() << " is the focused gradient";
    EXPECT_GT(focused.blue(), focused.red() + 40) << "blue";
    EXPECT_GT(whitePixelsOfRow(table, 1), 10) << "white text";
    screenshot(u"picker-selection-focused"_s, {&picker});

    // The search field takes the keyboard: the selection turns grey, its text dark.
    picker.searchField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return picker.searchField()->hasFocus(); }));
    EXPECT_FALSE(table->drawsSelectionAsFocused());
    const QColor unfocused = selectionColourOf(table, 1);
    EXPECT_TRUE(near(unfocused, table->selectionTopColor())) << unfocused.name().toStdString();
    EXPECT_LE(std::abs(unfocused.red() - unfocused.blue()), 16) << "grey, not blue";
    EXPECT_EQ(whitePixelsOfRow(table, 1), 0) << "no white text on grey";
    screenshot(u"picker-selection-unfocused"_s, {&picker});
    picker.cancel();
}

TEST_F(FloatingWidgetsInMainWindowTest, TheObjectPickerFindsAnyEntryOfTheSample)
{
    ObjectSelectionWidget picker(m_document->managedObjectContext());
    // The widget is not tied to one kind of object; the entity has to be named before it is shown
    // and its entries are counted.
    picker.setEntityNameToFetch(u"SourceContainer"_s);
    picker.showAttachedToView(toolbarButton("AddSource"), QSize(420, 300), 0);
    const int all = picker.arrayController()->count();
    QTest::keyClicks(picker.searchField(), u"gladsax"_s);
    EXPECT_GT(picker.arrayController()->count(), 0);
    // A count above zero but below the full one shows that the search both found something and
    // removed something.
    EXPECT_LT(picker.arrayController()->count(), all);
    // The entry column takes the list's whole width, so that long entries are not elided early.
    QTableView *table = picker.tableView();
    EXPECT_TRUE(WidgetTest::waitUntil([table] {
        return table->horizontalHeader()->length() == table->viewport()->width();
    })) << table->horizontalHeader()->length()
        << " of " << table->viewport()->width();
    screenshot(u"object-picker-gladsax"_s, {&picker});
    clickThroughWindow(m_window, QPoint(700, 500));
    EXPECT_FALSE(picker.isOpen());
}

} // namespace
