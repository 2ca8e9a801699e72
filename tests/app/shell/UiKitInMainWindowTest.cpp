// The shared controls as a user meets them in the main window of a document imported from the
// sample GEDCOM: the pane's bottom bar in both background styles, the help bar sliding in, a field
// completing from the document's places, and the toolbar's items.

#include "tests/support/ShellFixture.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/HelpBar.h"
#include "app/panes/PathControl.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/QuickAccessController.h"
#include "app/shell/ToolbarCustomisationDialog.h"
#include "app/ui/AutoCompletition.h"
#include "app/ui/AutoCompletitionComboBox.h"
#include "app/ui/BaseSheet.h"
#include "auxiliary/NibRegistry.h"
#include "model/Event.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A pane with a place field, two buttons on the left of its bottom bar and one on the right; it
// offers its content for printing.
class PlacesPane final : public BaseFunctionPaneController {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(const FunctionPaneDescription &) { return u"Places"_s; }
    QString nibName() const override { return u"PlacesPane.nib"_s; }
    // Handing out a view here is what makes the pane printable, and the window's Print item is
    // enabled while this pane is shown.
    QWidget *viewForPrinting() const override { return contentView(); }
    void populateBottomButtonBar(ButtonBar *bar) override
    {
        // The two buttons, 20 wide each, are added at the left end in this order, and the one of
        // 30 at the right end, chosen by the last argument. The packing test computes its
        // positions from these widths and this order, so a change here changes its numbers.
        for (const char *image : {"Person.png", "Family.png"})
            bar->addView(new ButtonBarButton(Images::imageNamed(QString::fromUtf8(image)),
                                             QString::fromUtf8(image), {}, 20),
                         true, false);
        bar->addView(new ButtonBarButton(Images::imageNamed(u"Source.png"_s), u"Source"_s, {}, 30), true,
                     true);
    }

protected:
    QWidget *buildInterface(const QString &) override
    {
        // The content is made without a parent and handed to the caller; the label and the field
        // are its children and go with it.
        auto *content = new QWidget;
        content->setMinimumSize(400, 200);
        auto *layout = new QVBoxLayout(content);
        auto *label = new QLabel(u"Place of birth"_s, content);
        layout->addWidget(label);
        auto *box = new AutoCompletitionComboBox(content);
        box->setObjectName(u"placeField"_s);
        box->setMinimumWidth(260);
        // Aligned left, the field keeps its own width instead of being stretched across the pane,
        // and the stretch below keeps both rows at the top. The completion test compares the
        // pop-up's left edge with this field's.
        layout->addWidget(box, 0, Qt::AlignLeft);
        layout->addStretch();
        return content;
    }
};

// A pane with nothing to print.
class PlainPane final : public BaseFunctionPaneController {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(const FunctionPaneDescription &) { return u"Plain"_s; }
    QString nibName() const override { return u"PlainPane.nib"_s; }

protected:
    // viewForPrinting() is not overridden, and this is the difference the print test relies on:
    // showing this pane must disable the Print item.
    QWidget *buildInterface(const QString &) override { return new QLabel(u"Nothing to print"_s); }
};

// A sheet listing how many persons the document holds, with a header of the given style.
class PersonsSheet final : public BaseSheet {
public:
    // The count is fixed when the sheet is made and is written to the label only in nibDidLoad(),
    // since the label does not exist before the interface is built.
    PersonsSheet(int persons, int style) : m_persons(persons), m_style(style) {}
    QString nibName() const override { return u"PersonsSheet.nib"_s; }
    QString titleForHeader() const override { return u"Persons of this tree"_s; }
    int headerStyle() const override { return m_style; }
    void nibDidLoad() override
    {
        // The outlets are asked for by the object names that build() gives its widgets, so "count"
        // and "done" must be spelled alike in both places.
        outlet<QLabel>(u"count"_s)->setText(u"%1 persons"_s.arg(m_persons));
        // The sheet is the context object of the connection, so the connection ends with the sheet
        // and the lambda cannot run on one that is gone.
        QObject::connect(outlet<QPushButton>(u"done"_s), &QPushButton::clicked, this, [this] { close(); });
    }

    static QWidget *build(QObject *)
    {
        // One holder carries both parts of the sheet, the content and the strip with the Done
        // button, told apart by their object names. The test registers this function under the
        // same name that nibName() returns; otherwise the sheet would not find its interface.
        auto *holder = new QWidget;
        auto *content = new QWidget(holder);
        content->setObjectName(u"contentView"_s);
        content->resize(520, 160);
        auto *count = new QLabel(content);
        count->setObjectName(u"count"_s);
        count->setGeometry(20, 20, 300, 24);
        auto *bar = new QWidget(holder);
        bar->setObjectName(u"bottomBarContentView"_s);
        bar->resize(520, 40);
        auto *done = new QPushButton(u"Done"_s, bar);
        done->setObjectName(u"done"_s);
        done->setGeometry(420, 6, 90, 28);
        return holder;
    }

private:
    int m_persons;
    int m_style;
};

// The window with a pop-up drawn where it sits, as the user sees both.
void screenshotWithPopup(QWidget *window, QWidget *popup, const QString &name)
{
    // grab() draws the window's own widgets only, and a pop-up is a window of its own, so it has
    // to be painted on top. Its place is the difference of the two global corners: a pop-up at
    // (300, 250) over a window at (100, 50) is drawn at (200, 200).
    QPixmap composed = window->grab();
    {
        // The painter lives in its own block so that painting has ended before the pixmap is given
        // to the label.
        QPainter painter(&composed);
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
                           popup->grab());
    }
    // saveScreenshot() takes a widget, so the composed picture is put into a label of exactly its
    // size.
    QLabel holder;
    holder.setPixmap(composed);
    holder.resize(composed.size());
    ASSERT_TRUE(WidgetTest::saveScreenshot(&holder, name).ok());
}

// Each test starts with the sample document open in a main window and with the two panes above
// registered. Handlers, defaults, pane classes and the animation switch are shared by the whole
// program, so whatever a test sets there has to be undone in TearDown() or it would reach the next
// test.
class UiKitInMainWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The program registers the label editor at start; these tests register their own.
        MainWindow::setEditLabelsHandler({});
        // Panes and defaults are in place before the window is opened, so the window meets them
        // from its first moment.
        FunctionPaneRegistry::registerClass<PlacesPane>(u"PlacesPane"_s);
        FunctionPaneRegistry::registerClass<PlainPane>(u"PlainPane"_s);
        UserDefaults::standard().setValue(u"showHelpBars"_s, true);
        UserDefaults::standard().setValue(AutoCompletitionComboBox::enabledKey(), true);
        m_window = openImportedSampleWindow();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests can use
        // m_window without a check of their own; TearDown() still runs.
        ASSERT_NE(m_window, nullptr);
        m_document = controller().documents().front();
    }
    void TearDown() override
    {
        MainWindow::setEditLabelsHandler({});
        // The values are removed rather than set back, so the next test finds the keys unset. A
        // test that writes another key has to add it here.
        for (const char *key : {"showHelpBars", "mainWindowToolbarBackground", "AutoCompletitionEnabled"})
            UserDefaults::standard().removeValue(QString::fromUtf8(key));
        UserDefaults::standard().removeValue(MainWindow::toolbarConfigurationKey());
        HelpBarAnimation::setAnimatesInstantly(false);
        FunctionPaneRegistry::unregisterClass(u"PlacesPane"_s);
        FunctionPaneRegistry::unregisterClass(u"PlainPane"_s);
        ShellFixture::TearDown();
    }

    void showPlacesPane(const char *help = nullptr)
    {
        // Appends a PlacesPane to the path, which makes it the current pane. Without a help text
        // the description gets no help attribute. The text is entered before the description is
        // appended, so that it is there when the pane is made from it.
        auto description =
            FunctionPaneDescription::create(u"PlacesPane"_s, m_document->managedObjectContext());
        if (help)
            description->localFunctionPaneAttributes().insert(u"topBarHelpString"_s, QString::fromUtf8(help));
        m_window->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        ASSERT_NE(m_window->pathPaneContainerController()->currentPaneController(), nullptr);
    }
    ButtonBar *bottomBar() const { return m_window->pathPaneContainerController()->bottomButtonBar(); }
    QList<ButtonBarButton *> barButtons() const
    {
        // The tests read this list in the order in which the pane added its buttons: 0 and 1 are
        // the left ones, 2 is the right one.
        return bottomBar()->currentViewContainerView()->findChildren<ButtonBarButton *>();
    }

    // The toolbar's items as the user sees them: the label and whether the button takes clicks,
    // left to right, spaces left out.
    QList<std::pair<QString, bool>> shownToolbarItems() const
    {
        QList<std::pair<QString, bool>> shown;
        QList<QAction *> actions = m_window->toolbar()->actions();
        // Spaces carry no object name, which is how they are told from real items.
        actions.removeIf([](QAction *action) { return action->objectName().isEmpty(); });
        // Sorted by where the buttons stand and not by the order of the actions, so a button laid
        // out in the wrong place shows up in the result.
        std::sort(actions.begin(), actions.end(), [this](QAction *a, QAction *b) {
            return m_window->toolbar()->widgetForAction(a)->x() <
                   m_window->toolbar()->widgetForAction(b)->x();
        });
        for (QAction *action : actions) {
            QWidget *button = m_window->toolbar()->widgetForAction(action);
            // EXPECT is used because the function returns a value: a failing ASSERT returns
            // without one and would not compile here.
            EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
            EXPECT_GT(button->width(), 0) << action->objectName().toStdString();
            shown.append({action->text(), button->isEnabled()});
        }
        return shown;
    }

    // Ticks or unticks an item in the toolbar's customisation menu, as the user does with a right
    // click on the toolbar; answers whether the menu offered the item.
    bool toggleInToolbarMenu(const QString &label)
    {
        QToolBar *toolbar = m_window->toolbar();
        bool offered = false;
        // The click is queued before the menu is asked for, so that it runs with the menu already
        // up, even if the menu holds up the event call until it is closed. The flag is captured by
        // reference and read only after the posted events have been delivered.
        QTimer::singleShot(0, toolbar, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without a pop-up the flag stays false, and the caller sees that nothing was offered.
            if (!menu)
                return;
            for (QAction *entry : menu->actions()) {
                if (entry->text() == label) {
                    offered = true;
                    // The entry's rectangle is in the menu's own coordinates, so its centre can be
                    // clicked directly. A real click is used instead of trigger() so that the menu
                    // also closes as it does for a user.
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                }
            }
            // When no entry has the label, nothing was clicked and the menu is still open; it is
            // closed here so that it does not stay up over the rest of the test.
            if (menu->isVisible())
                menu->close();
        });
        const QPoint at(toolbar->width() / 2, toolbar->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, toolbar->mapToGlobal(at));
        QCoreApplication::sendEvent(toolbar, &event);
        QCoreApplication::sendPostedEvents();
        return offered;
    }

    MyDocument *m_document = nullptr;
    MainWindow *m_window = nullptr;
};

TEST_F(UiKitInMainWindowTest, BottomBarPacksFromBothEndsInBothBackgroundStyles)
{
    showPlacesPane();
    // Delivers the waiting layout requests, so that the positions read below are the final ones.
    QCoreApplication::sendPostedEvents();
    const QList<ButtonBarButton *> buttons = barButtons();
    ASSERT_EQ(buttons.size(), 3);
    ButtonBar *bar = bottomBar();
    EXPECT_EQ(buttons[0]->geometry(), QRect(8, 0, 20, bar->height()));
    // The first button starts at 8 and is 20 wide, and a gap of 8 follows: 8 + 20 + 8 = 36.
    EXPECT_EQ(buttons[1]->x(), 36);
    // The pane's 12 points at the right end come first.
    EXPECT_EQ(buttons[2]->x(), bar->width() - (30 + 12 + 8));
    EXPECT_TRUE(buttons[2]->isVisible());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_BarsStandard"_s).ok());
    const QImage standard = bar->grab().toImage();
    // The middle of the bar lies between the left and the right buttons, so the pixel shows bare
    // background. In grey, red and blue are equal up to rounding; in the wood style further down,
    // red must exceed blue by more than 0.1.
    const QColor middle = standard.pixelColor(bar->width() / 2, bar->height() / 2);
    EXPECT_NEAR(middle.redF(), middle.blueF(), 0.01) << "grey";

    UserDefaults::standard().setValue(u"mainWindowToolbarBackground"_s, 1);
    // repaint() draws at once and does not wait for the event loop, so the next screenshot has the
    // new style.
    m_window->repaint();
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_BarsWood"_s).ok());
    const QImage wood = bar->grab().toImage();
    const QColor grain = wood.pixelColor(bar->width() / 2, bar->height() / 2);
    EXPECT_GT(grain.redF(), grain.blueF() + 0.1) << "wood";
    // The 50 is the sum used above, 30 + 12 + 8. In a bar 600 wide the button starts at 550 in
    // either style.
    EXPECT_EQ(buttons[2]->x(), bar->width() - 50) << "the style changes nothing of the packing";
}

TEST_F(UiKitInMainWindowTest, HelpBarSlidesInAboveThePane)
{
    showPlacesPane("Type a place: the field offers the places of this tree.");
    auto *help =
        qobject_cast<HelpBar *>(m_window->pathPaneContainerController()->currentPaneController()->topBar());
    ASSERT_NE(help, nullptr);
    // The running animation is stopped first, or it would overwrite the progress set by hand on
    // the next line.
    help->animation()->stop();
    help->setCurrentProgress(0.75);
    QCoreApplication::sendPostedEvents();
    // The bar's own progress is not the value that was set: 0.75 of the animation reads as 0.5
    // here. The text's left edge is then about the middle of the bar; at a width of 600 it must
    // lie beyond 299.
    EXPECT_DOUBLE_EQ(help->animationProgress(), 0.5);
    EXPECT_GT(help->textRect().left(), help->width() / 2.0 - 1) << "half way in from the right";
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->helpString(), u"Type a place: the field offers the places of this tree."_s);
    EXPECT_EQ(help->height(), 32);
    // Across the pane, above its content.
    QWidget *content = m_window->pathPaneContainerController()->currentPaneController()->contentView();
    ASSERT_NE(content, nullptr);
    // The bar and the content have different parents, so both edges are mapped to the window
    // before they are compared.
    EXPECT_LE(help->mapTo(m_window, QPoint(0, help->height())).y(),
              content->mapTo(m_window, QPoint(0, 0)).y());
    EXPECT_GE(help->width(), content->width());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_HelpBarMidSlide"_s).ok());
    help->setCurrentProgress(1.0);
    EXPECT_LT(help->textRect().right(), help->width());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_HelpBarIn"_s).ok());
}

TEST_F(UiKitInMainWindowTest, AListsHelpBarIsAcrossThePaneAndCentredAgainAfterWalkingBackToIt)
{
    // The bar is fully in from the start, so the lambda below can expect a progress of 1.0 without
    // waiting for the slide. TearDown() switches this back.
    HelpBarAnimation::setAnimatesInstantly(true);
    PathPaneContainerController *path = m_window->pathPaneContainerController();
    // The bar spans the pane and its text sits in the middle, as the user sees it.
    const auto expectCentred = [&](const char *when) {
        // The trace adds the caller's words to each failure, which tells the two calls of this
        // lambda apart. A failed ASSERT leaves the lambda only, not the test.
        SCOPED_TRACE(when);
        QCoreApplication::sendPostedEvents();
        auto *help = qobject_cast<HelpBar *>(path->currentPaneController()->topBar());
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(help->isVisible());
        QWidget *content = path->currentPaneController()->contentView();
        ASSERT_NE(content, nullptr);
        EXPECT_GE(help->width(), content->width()) << "the bar is as wide as the pane";
        EXPECT_DOUBLE_EQ(help->animationProgress(), 1.0);
        EXPECT_NEAR(help->textRect().center().x(), help->width() / 2.0, 1.0);
    };
    // The path's length tells which level is shown: 1 for the list alone, 2 once the editor stands
    // after it.
    const auto depth = [&] { return path->functionPaneDescriptions().size(); };
    clickSidebarItem(m_window, u"Persons"_s);
    ASSERT_EQ(depth(), 1);
    expectCentred("the list shown from the sidebar");

    // A person opens in the editor; the path bar's first title walks back to the list.
    auto *rows = path->currentPaneController()->contentView()->findChild<QAbstractItemView *>();
    ASSERT_NE(rows, nullptr);
    // visualRect() answers in the coordinates of the viewport, so the clicks below are sent to the
    // viewport and not to the view itself.
    const QPoint firstRow = rows->visualRect(rows->model()->index(0, 4)).center();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, firstRow);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return depth() == 2; })) << "the editor opened";
    PathControl *bar = path->pathControl();
    ASSERT_FALSE(bar->pathRects().isEmpty());
    // The first rectangle belongs to the first title of the path, the list. The rectangles have
    // fractional coordinates, hence the rounding to a whole point.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->pathRects().front().center().toPoint());
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return depth() == 1; }));
    expectCentred("the list walked back to");
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"person-list-help-bar-after-walking-back"_s).ok());
}

TEST_F(UiKitInMainWindowTest, PlaceFieldOffersTheDocumentsPlacesWhileTyping)
{
    ObjectContext &context = *m_document->managedObjectContext();
    const QList<Person *> all = persons(context);
    // The loop below uses the persons at 0, 1 and 2.
    ASSERT_GE(all.size(), 3);
    // "Berlin" and "berlin" differ in case only. Both must be offered, so the completion list may
    // not merge places that way, while the typed "ber" must match either spelling.
    const char *places[] = {"Bern", "Berlin", "berlin"};
    for (int i = 0; i < 3; ++i) {
        auto *event = dynamic_cast<Event *>(all[i]->createNewPersonEvent());
        ASSERT_NE(event, nullptr);
        event->setPlace(QString::fromUtf8(places[i]));
    }
    // The new places are made known to the context before the field asks it for completions.
    context.processPendingChanges();
    showPlacesPane();
    auto *box = m_window->findChild<AutoCompletitionComboBox *>(u"placeField"_s);
    ASSERT_NE(box, nullptr);
    box->setName(u"Event"_s, u"place"_s, &context);
    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), u"ber"_s);
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed.append(box->itemText(i));
    EXPECT_EQ(listed, (QStringList{u"Bern"_s, u"Berlin"_s, u"berlin"_s}));
    // The typed letters keep their case and only the rest of the first match is added: "ber" and
    // the "n" of "Bern" give "bern". That "n" is selected, so the next key typed replaces it.
    EXPECT_EQ(box->lineEdit()->text(), u"bern"_s);
    EXPECT_EQ(box->lineEdit()->selectedText(), u"n"_s);

    // The sample's own places are there too, as a fetch over the document finds them.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), u"r"_s);
    // The expected list comes from the same fetch made directly, so the test names no place of the
    // sample. The check that it is not empty matters, as two empty lists would also be equal.
    const QStringList fetched =
        AutoCompletition::fetchedAutoCompletitionStrings(u"Event"_s, u"place"_s, context, u"r"_s, {u"r"_s});
    EXPECT_FALSE(fetched.isEmpty());
    EXPECT_EQ(box->currentAutoCompletitions(), fetched);
    box->lineEdit()->selectAll();
    // This time the field is emptied by a key, as a user does it, and the completion has to work
    // again afterwards.
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), u"ber"_s);
    EXPECT_EQ(box->lineEdit()->text(), u"bern"_s);
    EXPECT_EQ(box->lineEdit()->selectedText(), u"n"_s) << "the completion shown selected";
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_CompletionField"_s).ok());

    box->showPopup();
    QAbstractItemView *view = box->view();
    // The pop-up need not be on screen when showPopup() returns; row rectangles and positions are
    // read only once it is.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->isVisible(); }));
    // The list hangs below the field, its rows in the offered order from the top.
    QStringList rows;
    // Starting at -1 lets a first row at 0 pass. After that each row must begin lower than the one
    // before: tops of 0, 18 and 36 pass, while two rows at the same height fail.
    int previousTop = -1;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        rows.append(index.data().toString());
        const QRect rect = view->visualRect(index);
        EXPECT_GT(rect.top(), previousTop) << row;
        EXPECT_FALSE(rect.isEmpty()) << row;
        previousTop = rect.top();
    }
    EXPECT_EQ(rows, (QStringList{u"Bern"_s, u"Berlin"_s, u"berlin"_s}));
    QWidget *popup = view->window();
    // The pop-up may overlap the lower half of the field but must not begin above its middle;
    // sideways it may be off by up to 2 pixels.
    EXPECT_GE(popup->mapToGlobal(QPoint(0, 0)).y(), box->mapToGlobal(QPoint(0, box->height() / 2)).y());
    EXPECT_NEAR(popup->mapToGlobal(QPoint(0, 0)).x(), box->mapToGlobal(QPoint(0, 0)).x(), 2);
    screenshotWithPopup(m_window, popup, u"MainWindow_CompletionList"_s);
    box->hidePopup();
}

TEST_F(UiKitInMainWindowTest, APrintItemPutBackTakesTheShownPanesPrintabilityAtOnce)
{
    showPlacesPane();
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(m_window->printToolbarItem(), nullptr);
    EXPECT_TRUE(m_window->printToolbarItem()->isEnabled());
    // The items are kept with their labels, order and enabling, so that the toolbar can be
    // compared as a whole after Print has been taken out and put back.
    const QList<std::pair<QString, bool>> before = shownToolbarItems();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.back(), std::pair(u"Print"_s, true));

    ASSERT_TRUE(toggleInToolbarMenu(u"Print"_s));
    // Taking the item out leaves the window without one, so printToolbarItem() is asked again
    // after each change and an earlier pointer is not kept.
    EXPECT_EQ(m_window->printToolbarItem(), nullptr);
    EXPECT_EQ(shownToolbarItems(), before.mid(0, before.size() - 1));
    EXPECT_FALSE(MainWindow::toolbarItemIdentifiers().contains(u"Print"_s));

    ASSERT_TRUE(toggleInToolbarMenu(u"Print"_s));
    ASSERT_NE(m_window->printToolbarItem(), nullptr);
    // No pane changes between putting the item back and this check, so the item has to take its
    // enabling from the pane already shown instead of waiting for the next change.
    EXPECT_TRUE(m_window->printToolbarItem()->reallyEnabled()) << "the shown pane prints";
    const QList<std::pair<QString, bool>> after = shownToolbarItems();
    EXPECT_EQ(after, before) << "back at the end, enabled at once";
    QWidget *printButton = m_window->toolbar()->widgetForAction(m_window->printToolbarItem());
    ASSERT_NE(printButton, nullptr);
    EXPECT_GT(printButton->x(), m_window->width() / 2) << "at the right end of the toolbar";
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_PrintItemPutBack"_s).ok());

    // A pane that does not print takes the item's enabling away again.
    m_window->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(u"PlainPane"_s, m_document->managedObjectContext()));
    // Both the item and its button are checked, because the user meets the button.
    EXPECT_FALSE(m_window->printToolbarItem()->isEnabled());
    EXPECT_FALSE(printButton->isEnabled());
}

// The toolbar as it shows: item names, "|" for a separator and "_" for a space of either kind.
QStringList toolbarSequence(MainWindow *window)
{
    QStringList sequence;
    for (QAction *action : window->toolbar()->actions()) {
        // Separators are asked about first, because one without an object name would otherwise be
        // taken for a space.
        if (action->isSeparator())
            sequence.append(QStringLiteral("|"));
        else if (action->objectName().isEmpty())
            sequence.append(QStringLiteral("_"));
        else
            sequence.append(action->objectName());
    }
    return sequence;
}

// A drag of the data onto the list's viewport dropped at the position, as the drag manager delivers it.
bool dropOnto(QAbstractItemView *list, const QMimeData *data, QPoint position)
{
    // The viewport is the widget of an item view that receives drags, and the position is in its
    // coordinates. The data stays the caller's: the events only point to it, so it must outlive
    // this call.
    QWidget *target = list->viewport();
    QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A list that refuses the data on entry gets no drop at all, as in a real drag.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(position, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The move goes out already accepted, following on the accepted entry. Its answer is not
    // looked at; what counts is whether the drop itself is accepted.
    move.accept();
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(position), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Looks an item up by the identifier stored with it and not by its label, which is text for the
// user. With duplicates, such as two spaces, the first row is returned, and -1 when there is none.
int rowOfIdentifier(QListWidget *list, const char *identifier)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString() == QLatin1String(identifier))
            return row;
    }
    return -1;
}

TEST_F(UiKitInMainWindowTest, TheCustomisationPlacesPaletteItemsWhereTheyAreDroppedAndReordersThem)
{
    // The test names neighbours and row numbers, so it starts from the known default set and not
    // from whatever was configured before.
    MainWindow::setToolbarItemIdentifiers(MainWindow::toolbarDefaultItemIdentifiers());
    ASSERT_TRUE(toggleInToolbarMenu(u"Customize Toolbar …"_s)) << "the toolbar's menu offers it";
    ToolbarCustomisationDialog *dialog = nullptr;
    // The condition also fills the pointer. Once the assertion has passed, the dialog is there and
    // visible.
    ASSERT_TRUE(WidgetTest::waitUntil([&] {
        dialog = m_window->findChild<ToolbarCustomisationDialog *>();
        return dialog && dialog->isVisible();
    }));
    ToolbarItemList *palette = dialog->palette();
    ToolbarItemList *strip = dialog->strip();
    // Item 1 standing to the right of 0 shows that the strip has been laid out. Before that the
    // item rectangles are of no use as drop positions.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return strip->visualItemRect(strip->item(1)).left() > 0; }))
        << "laid out";
    QStringList offered;
    for (int row = 0; row < palette->count(); ++row)
        offered.append(palette->item(row)->text());
    EXPECT_EQ(offered, (QStringList{u"Add Person"_s, u"Add Family"_s, u"Add Source"_s, u"Print"_s,
                                    u"Preferences"_s, u"Flexible Space"_s, u"Space"_s, u"Separator"_s}))
        << "the allowed items (no labels item without its feature, never the bookmarks)";
    EXPECT_EQ(dialog->stripIdentifiers(), MainWindow::toolbarDefaultItemIdentifiers());

    // A separator dropped on the right half of Add Person goes between it and Add Family.
    const QRect addPerson = strip->visualItemRect(strip->item(0));
    std::unique_ptr<QMimeData> separator(palette->mimeDataForRows({rowOfIdentifier(palette, "Separator")}));
    // The half of the item under the pointer decides the side: 5 pixels from the right edge
    // inserts after Add Person, and 5 pixels from the left edge, as used further down, inserts
    // before the item.
    ASSERT_TRUE(dropOnto(strip, separator.get(), QPoint(addPerson.right() - 5, addPerson.center().y())));
    EXPECT_EQ(toolbarSequence(m_window).mid(0, 4),
              (QStringList{u"AddPerson"_s, u"|"_s, u"AddFamily"_s, u"AddSource"_s}))
        << "the window shows it at once";
    EXPECT_EQ(dialog->stripIdentifiers().mid(0, 3),
              (QStringList{u"AddPerson"_s, u"Separator"_s, u"AddFamily"_s}));
    EXPECT_TRUE(WidgetTest::waitUntil([&] {
        const QList<QAction *> actions = m_window->toolbar()->actions();
        // all_of() is true for an empty list, so a toolbar that has no items yet is ruled out
        // first. Actions that are hidden themselves are passed over; the others need a visible
        // widget.
        return !actions.isEmpty() && std::all_of(actions.begin(), actions.end(), [&](QAction *action) {
            QWidget *shown = m_window->toolbar()->widgetForAction(action);
            return !action->isVisible() || (shown && shown->isVisible());
        });
    })) << "the rebuilt toolbar shows its items";
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_ToolbarSeparatorPlaced"_s).ok());
    ASSERT_TRUE(WidgetTest::saveScreenshot(dialog, u"MainWindow_ToolbarCustomisation"_s).ok());
    for (ToolbarItemList *list : {palette, strip}) {
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem *shown = list->item(row);
            EXPECT_LE(list->fontMetrics().horizontalAdvance(shown->text()),
                      list->visualItemRect(shown).width())
                << shown->text().toStdString() << " is shown whole";
        }
    }

    // Add Source dragged within the strip to the front; Print from the palette moves, not doubles.
    const int source = rowOfIdentifier(strip, "AddSource");
    std::unique_ptr<QMimeData> dragged(strip->mimeDataForRows({source}));
    const QRect first = strip->visualItemRect(strip->item(0));
    // Dropped on the left half of the first item, Add Source goes before it, and the strip begins
    // with AddSource, AddPerson, Separator.
    ASSERT_TRUE(dropOnto(strip, dragged.get(), QPoint(first.left() + 5, first.center().y())));
    std::unique_ptr<QMimeData> print(palette->mimeDataForRows({rowOfIdentifier(palette, "Print")}));
    // Measured after the first drop, because item 1 is now Add Person. Print dropped on its left
    // half goes before it, which gives AddSource, Print, AddPerson, Separator.
    const QRect second = strip->visualItemRect(strip->item(1));
    ASSERT_TRUE(dropOnto(strip, print.get(), QPoint(second.left() + 5, second.center().y())));
    const QStringList afterMoves = MainWindow::toolbarItemIdentifiers();
    EXPECT_EQ(afterMoves.mid(0, 4),
              (QStringList{u"AddSource"_s, u"Print"_s, u"AddPerson"_s, u"Separator"_s}));
    EXPECT_EQ(afterMoves.count(u"Print"_s), 1);
    // A space from the palette can come twice.
    std::unique_ptr<QMimeData> space(palette->mimeDataForRows({rowOfIdentifier(palette, "Space")}));
    // The position is still that of item 1, so the space lands right after Add Source. The Add
    // button's check below counts on finding it there.
    ASSERT_TRUE(dropOnto(strip, space.get(), QPoint(second.left() + 5, second.center().y())));
    EXPECT_EQ(MainWindow::toolbarItemIdentifiers().count(u"Space"_s), 2);

    // Dragged back onto the palette, the bookmarks leave the toolbar.
    std::unique_ptr<QMimeData> bookmarks(strip->mimeDataForRows({rowOfIdentifier(strip, "QuickAccessMenu")}));
    // The palette is the target this time: dropping an item of the strip there removes it, and the
    // exact position does not matter.
    ASSERT_TRUE(dropOnto(palette, bookmarks.get(), QPoint(10, 10)));
    EXPECT_FALSE(MainWindow::toolbarItemIdentifiers().contains(u"QuickAccessMenu"_s));
    EXPECT_FALSE(toolbarSequence(m_window).contains(u"QuickAccessMenu"_s));

    // From the keyboard: Add puts the palette's item after the strip's current one; Move Left and
    // Remove act on it.
    strip->setCurrentRow(0);
    // From here the strip begins AddSource, Space. Add puts the separator after row 0 and makes it
    // current, so the current row is 1. Move Left swaps it with Add Source and disables itself at
    // row 0. Remove then takes the separator away, and Add Source is first again.
    palette->setCurrentRow(rowOfIdentifier(palette, "Separator"));
    auto *add = dialog->findChild<QPushButton *>(u"addButton"_s);
    ASSERT_TRUE(add && add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(MainWindow::toolbarItemIdentifiers().mid(0, 3),
              (QStringList{u"AddSource"_s, u"Separator"_s, u"Space"_s}));
    EXPECT_EQ(strip->currentRow(), 1);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"moveLeftButton"_s), Qt::LeftButton);
    EXPECT_EQ(MainWindow::toolbarItemIdentifiers().mid(0, 2), (QStringList{u"Separator"_s, u"AddSource"_s}));
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"moveLeftButton"_s)->isEnabled()) << "first already";
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"removeButton"_s), Qt::LeftButton);
    EXPECT_EQ(MainWindow::toolbarItemIdentifiers().front(), u"AddSource"_s);

    // The default set brings the bookmarks back.
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"defaultsButton"_s), Qt::LeftButton);
    EXPECT_EQ(MainWindow::toolbarItemIdentifiers(), MainWindow::toolbarDefaultItemIdentifiers());
    dialog->close();
}

TEST_F(UiKitInMainWindowTest, TheLabelItemWaitsForItsFeatureAndTheBookmarksItemIsTheDocuments)
{
    const QStringList defaults = MainWindow::toolbarDefaultItemIdentifiers();
    // The bookmarks are the fourth named item but have index 4, since a nameless space before them
    // counts as well; another one before the labels item puts that at 6.
    EXPECT_EQ(defaults.indexOf(u"QuickAccessMenu"_s), 4);
    EXPECT_EQ(defaults.indexOf(u"EditLabels"_s), 6);
    EXPECT_TRUE(MainWindow::toolbarAllowedItemIdentifiers().contains(u"EditLabels"_s));
    EXPECT_FALSE(MainWindow::toolbarAllowedItemIdentifiers().contains(u"QuickAccessMenu"_s))
        << "once removed, the bookmarks stay away";
    // SetUp() cleared the handler, and without one the window makes no item for this identifier
    // even though it is in the default set.
    EXPECT_EQ(m_window->toolbarItemForItemIdentifier(u"EditLabels"_s), nullptr);

    QList<MainWindow *> labelsOpenedFor;
    MainWindow::setEditLabelsHandler([&](MainWindow *window) { labelsOpenedFor.append(window); });
    // Setting the same identifiers again after the handler is in place has the toolbar built anew,
    // and now the labels item is part of it.
    MainWindow::setToolbarItemIdentifiers(defaults);
    QStringList shown;
    for (QAction *action : m_window->toolbar()->actions()) {
        if (!action->objectName().isEmpty())
            shown.append(action->objectName());
    }
    EXPECT_EQ(shown, (QStringList{u"AddPerson"_s, u"AddFamily"_s, u"AddSource"_s, u"QuickAccessMenu"_s,
                                  u"EditLabels"_s, u"Preferences"_s, u"Print"_s}));
    QWidget *bookmarks = nullptr;
    for (QAction *action : m_window->toolbar()->actions()) {
        if (action->objectName() == u"QuickAccessMenu")
            bookmarks = m_window->toolbar()->widgetForAction(action);
        if (action->objectName() == u"EditLabels")
            action->trigger();
    }
    ASSERT_NE(bookmarks, nullptr);
    QToolButton *popUp = m_document->quickAccessController()->popUpButton();
    ASSERT_NE(popUp, nullptr);
    // The toolbar's widget for this item is a container around the button, so the test asks
    // whether it holds the document's button and not whether the two are the same.
    EXPECT_TRUE(bookmarks->isAncestorOf(popUp)) << "the document's own button";
    EXPECT_EQ(popUp->minimumSize(), QSize(150, 24));
    EXPECT_EQ(popUp->height(), 24);
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return bookmarks->isVisible(); }));
    // The handler was called once, for this window, by the trigger in the loop above.
    EXPECT_EQ(labelsOpenedFor, QList<MainWindow *>{m_window});
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, u"MainWindow_ToolbarAllItems"_s).ok());
}

} // namespace

namespace {

TEST_F(UiKitInMainWindowTest, SheetsOpenOverTheWindowWithTheirHeaderStyles)
{
    NibRegistry::registerNib(u"PersonsSheet.nib"_s, PersonsSheet::build);
    const int count = int(persons(*m_document->managedObjectContext()).size());
    for (int style : {0, 1}) {
        std::weak_ptr<PersonsSheet> weak;
        {
            // The only strong pointer held by the test ends with this block. If lock() still finds
            // the sheet afterwards, the open sheet is keeping itself alive, and a caller need not
            // hold on to it.
            const auto sheet = BaseSheet::create<PersonsSheet>(count, style);
            ASSERT_TRUE(sheet->openAsSheetModalForWindow(m_window));
            weak = sheet;
        }
        const auto sheet = weak.lock();
        ASSERT_NE(sheet, nullptr) << "the open sheet keeps itself";
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return sheet->sheet()->isVisible(); }));
        EXPECT_EQ(sheet->sheet()->parentWidget(), m_window);
        EXPECT_EQ(sheet->sheet()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->outlet<QLabel>(u"count"_s)->text(), u"%1 persons"_s.arg(count));
        EXPECT_EQ(sheet->sheet()->findChild<BaseSheet_HeaderView *>()->headerStyle(), style);
        ASSERT_TRUE(
            WidgetTest::saveScreenshot(sheet->sheet(), u"MainWindow_SheetHeaderStyle%1"_s.arg(style)).ok());
        QPointer<QDialog> window = sheet->sheet();
        QTest::mouseClick(sheet->outlet<QPushButton>(u"done"_s), Qt::LeftButton);
        // Closing hides the dialog at once, while its deletion is left to the posted events
        // delivered after the loop.
        EXPECT_FALSE(window->isVisible());
    }
    // Once the click is handled the closed sheets and their windows go.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are not delivered by the plain call above when no event loop is running,
    // so they are asked for by their type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialogs were children of the window, so a header view still found here would mean that a
    // closed sheet's dialog had stayed behind.
    EXPECT_TRUE(m_window->findChildren<BaseSheet_HeaderView *>().isEmpty());
    NibRegistry::unregisterNib(u"PersonsSheet.nib"_s);
}

} // namespace
