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
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// A pane with a place field, two buttons on the left of its bottom bar and one on the right; it
// offers its content for printing.
class PlacesPane final : public BaseFunctionPaneController {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(const FunctionPaneDescription &) { return str("Places"); }
    QString nibName() const override { return str("PlacesPane.nib"); }
    QWidget *viewForPrinting() const override { return contentView(); }
    void populateBottomButtonBar(ButtonBar *bar) override
    {
        for (const char *image : {"Person.png", "Family.png"})
            bar->addView(new ButtonBarButton(Images::imageNamed(str(image)), str(image), {}, 20), true,
                         false);
        bar->addView(new ButtonBarButton(Images::imageNamed(str("Source.png")), str("Source"), {}, 30), true,
                     true);
    }

protected:
    QWidget *buildInterface(const QString &) override
    {
        auto *content = new QWidget;
        content->setMinimumSize(400, 200);
        auto *layout = new QVBoxLayout(content);
        auto *label = new QLabel(str("Place of birth"), content);
        layout->addWidget(label);
        auto *box = new AutoCompletitionComboBox(content);
        box->setObjectName(str("placeField"));
        box->setMinimumWidth(260);
        layout->addWidget(box, 0, Qt::AlignLeft);
        layout->addStretch();
        return content;
    }
};

// A pane with nothing to print.
class PlainPane final : public BaseFunctionPaneController {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(const FunctionPaneDescription &) { return str("Plain"); }
    QString nibName() const override { return str("PlainPane.nib"); }

protected:
    QWidget *buildInterface(const QString &) override { return new QLabel(str("Nothing to print")); }
};

// A sheet listing how many persons the document holds, with a header of the given style.
class PersonsSheet final : public BaseSheet {
public:
    PersonsSheet(int persons, int style) : m_persons(persons), m_style(style) {}
    QString nibName() const override { return str("PersonsSheet.nib"); }
    QString titleForHeader() const override { return str("Persons of this tree"); }
    int headerStyle() const override { return m_style; }
    void nibDidLoad() override
    {
        outlet<QLabel>(str("count"))->setText(str("%1 persons").arg(m_persons));
        QObject::connect(outlet<QPushButton>(str("done")), &QPushButton::clicked, this, [this] { close(); });
    }

    static QWidget *build(QObject *)
    {
        auto *holder = new QWidget;
        auto *content = new QWidget(holder);
        content->setObjectName(str("contentView"));
        content->resize(520, 160);
        auto *count = new QLabel(content);
        count->setObjectName(str("count"));
        count->setGeometry(20, 20, 300, 24);
        auto *bar = new QWidget(holder);
        bar->setObjectName(str("bottomBarContentView"));
        bar->resize(520, 40);
        auto *done = new QPushButton(str("Done"), bar);
        done->setObjectName(str("done"));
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
    QPixmap composed = window->grab();
    {
        QPainter painter(&composed);
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), popup->grab());
    }
    QLabel holder;
    holder.setPixmap(composed);
    holder.resize(composed.size());
    ASSERT_TRUE(WidgetTest::saveScreenshot(&holder, name).ok());
}

class UiKitInMainWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The program registers the label editor at start; these tests register their own.
        MainWindow::setEditLabelsHandler({});
        FunctionPaneRegistry::registerClass<PlacesPane>(str("PlacesPane"));
        FunctionPaneRegistry::registerClass<PlainPane>(str("PlainPane"));
        UserDefaults::standard().setValue(str("showHelpBars"), true);
        UserDefaults::standard().setValue(AutoCompletitionComboBox::enabledKey(), true);
        m_window = openImportedSampleWindow();
        ASSERT_NE(m_window, nullptr);
        m_document = controller().documents().front();
    }
    void TearDown() override
    {
        MainWindow::setEditLabelsHandler({});
        MainWindow::setQuickAccessMenuProvider({});
        for (const char *key : {"showHelpBars", "mainWindowToolbarBackground", "AutoCompletitionEnabled"})
            UserDefaults::standard().removeValue(str(key));
        UserDefaults::standard().removeValue(MainWindow::toolbarConfigurationKey());
        HelpBarAnimation::setAnimatesInstantly(false);
        FunctionPaneRegistry::unregisterClass(str("PlacesPane"));
        FunctionPaneRegistry::unregisterClass(str("PlainPane"));
        ShellFixture::TearDown();
    }

    void showPlacesPane(const char *help = nullptr)
    {
        auto description =
            FunctionPaneDescription::create(str("PlacesPane"), m_document->managedObjectContext());
        if (help)
            description->localFunctionPaneAttributes().insert(str("topBarHelpString"), str(help));
        m_window->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        ASSERT_NE(m_window->pathPaneContainerController()->currentPaneController(), nullptr);
    }
    ButtonBar *bottomBar() const { return m_window->pathPaneContainerController()->bottomButtonBar(); }
    QList<ButtonBarButton *> barButtons() const
    {
        return bottomBar()->currentViewContainerView()->findChildren<ButtonBarButton *>();
    }

    // The toolbar's items as the user sees them: the label and whether the button takes clicks,
    // left to right, spaces left out.
    QList<std::pair<QString, bool>> shownToolbarItems() const
    {
        QList<std::pair<QString, bool>> shown;
        QList<QAction *> actions = m_window->toolbar()->actions();
        actions.removeIf([](QAction *action) { return action->objectName().isEmpty(); });
        std::sort(actions.begin(), actions.end(), [this](QAction *a, QAction *b) {
            return m_window->toolbar()->widgetForAction(a)->x() < m_window->toolbar()->widgetForAction(b)->x();
        });
        for (QAction *action : actions) {
            QWidget *button = m_window->toolbar()->widgetForAction(action);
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
        QTimer::singleShot(0, toolbar, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *entry : menu->actions()) {
                if (entry->text() == label) {
                    offered = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                }
            }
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
    QCoreApplication::sendPostedEvents();
    const QList<ButtonBarButton *> buttons = barButtons();
    ASSERT_EQ(buttons.size(), 3);
    ButtonBar *bar = bottomBar();
    EXPECT_EQ(buttons[0]->geometry(), QRect(8, 0, 20, bar->height()));
    EXPECT_EQ(buttons[1]->x(), 36);
    // The pane's 12 points at the right end come first.
    EXPECT_EQ(buttons[2]->x(), bar->width() - (30 + 12 + 8));
    EXPECT_TRUE(buttons[2]->isVisible());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_BarsStandard")).ok());
    const QImage standard = bar->grab().toImage();
    const QColor middle = standard.pixelColor(bar->width() / 2, bar->height() / 2);
    EXPECT_NEAR(middle.redF(), middle.blueF(), 0.01) << "grey";

    UserDefaults::standard().setValue(str("mainWindowToolbarBackground"), 1);
    m_window->repaint();
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_BarsWood")).ok());
    const QImage wood = bar->grab().toImage();
    const QColor grain = wood.pixelColor(bar->width() / 2, bar->height() / 2);
    EXPECT_GT(grain.redF(), grain.blueF() + 0.1) << "wood";
    EXPECT_EQ(buttons[2]->x(), bar->width() - 50) << "the style changes nothing of the packing";
}

TEST_F(UiKitInMainWindowTest, HelpBarSlidesInAboveThePane)
{
    showPlacesPane("Type a place: the field offers the places of this tree.");
    auto *help =
        qobject_cast<HelpBar *>(m_window->pathPaneContainerController()->currentPaneController()->topBar());
    ASSERT_NE(help, nullptr);
    help->animation()->stop();
    help->setCurrentProgress(0.75);
    QCoreApplication::sendPostedEvents();
    EXPECT_DOUBLE_EQ(help->animationProgress(), 0.5);
    EXPECT_GT(help->textRect().left(), help->width() / 2.0 - 1) << "half way in from the right";
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->helpString(), str("Type a place: the field offers the places of this tree."));
    EXPECT_EQ(help->height(), 32);
    // Across the pane, above its content.
    QWidget *content = m_window->pathPaneContainerController()->currentPaneController()->contentView();
    ASSERT_NE(content, nullptr);
    EXPECT_LE(help->mapTo(m_window, QPoint(0, help->height())).y(), content->mapTo(m_window, QPoint(0, 0)).y());
    EXPECT_GE(help->width(), content->width());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_HelpBarMidSlide")).ok());
    help->setCurrentProgress(1.0);
    EXPECT_LT(help->textRect().right(), help->width());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_HelpBarIn")).ok());
}

TEST_F(UiKitInMainWindowTest, AListsHelpBarIsAcrossThePaneAndCentredAgainAfterWalkingBackToIt)
{
    HelpBarAnimation::setAnimatesInstantly(true);
    PathPaneContainerController *path = m_window->pathPaneContainerController();
    // The bar spans the pane and its text sits in the middle, as the user sees it.
    const auto expectCentred = [&](const char *when) {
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
    const auto depth = [&] { return path->functionPaneDescriptions().size(); };
    clickSidebarItem(m_window, str("Persons"));
    ASSERT_EQ(depth(), 1);
    expectCentred("the list shown from the sidebar");

    // A person opens in the editor; the path bar's first title walks back to the list.
    auto *rows = path->currentPaneController()->contentView()->findChild<QAbstractItemView *>();
    ASSERT_NE(rows, nullptr);
    const QPoint firstRow = rows->visualRect(rows->model()->index(0, 4)).center();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, firstRow);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return depth() == 2; })) << "the editor opened";
    PathControl *bar = path->pathControl();
    ASSERT_FALSE(bar->pathRects().isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->pathRects().front().center().toPoint());
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return depth() == 1; }));
    expectCentred("the list walked back to");
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("person-list-help-bar-after-walking-back")).ok());
}

TEST_F(UiKitInMainWindowTest, PlaceFieldOffersTheDocumentsPlacesWhileTyping)
{
    ObjectContext &context = *m_document->managedObjectContext();
    const QList<Person *> all = persons(context);
    ASSERT_GE(all.size(), 3);
    const char *places[] = {"Bern", "Berlin", "berlin"};
    for (int i = 0; i < 3; ++i) {
        auto *event = dynamic_cast<Event *>(all[i]->createNewPersonEvent());
        ASSERT_NE(event, nullptr);
        event->setPlace(str(places[i]));
    }
    context.processPendingChanges();
    showPlacesPane();
    auto *box = m_window->findChild<AutoCompletitionComboBox *>(str("placeField"));
    ASSERT_NE(box, nullptr);
    box->setName(str("Event"), str("place"), &context);
    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), str("ber"));
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed.append(box->itemText(i));
    EXPECT_EQ(listed, (QStringList{str("Bern"), str("Berlin"), str("berlin")}));
    EXPECT_EQ(box->lineEdit()->text(), str("bern"));
    EXPECT_EQ(box->lineEdit()->selectedText(), str("n"));

    // The sample's own places are there too, as a fetch over the document finds them.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), str("r"));
    const QStringList fetched = AutoCompletition::fetchedAutoCompletitionStrings(
        str("Event"), str("place"), context, str("r"), {str("r")});
    EXPECT_FALSE(fetched.isEmpty());
    EXPECT_EQ(box->currentAutoCompletitions(), fetched);
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), str("ber"));
    EXPECT_EQ(box->lineEdit()->text(), str("bern"));
    EXPECT_EQ(box->lineEdit()->selectedText(), str("n")) << "the completion shown selected";
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_CompletionField")).ok());

    box->showPopup();
    QAbstractItemView *view = box->view();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->isVisible(); }));
    // The list hangs below the field, its rows in the offered order from the top.
    QStringList rows;
    int previousTop = -1;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        rows.append(index.data().toString());
        const QRect rect = view->visualRect(index);
        EXPECT_GT(rect.top(), previousTop) << row;
        EXPECT_FALSE(rect.isEmpty()) << row;
        previousTop = rect.top();
    }
    EXPECT_EQ(rows, (QStringList{str("Bern"), str("Berlin"), str("berlin")}));
    QWidget *popup = view->window();
    EXPECT_GE(popup->mapToGlobal(QPoint(0, 0)).y(), box->mapToGlobal(QPoint(0, box->height() / 2)).y());
    EXPECT_NEAR(popup->mapToGlobal(QPoint(0, 0)).x(), box->mapToGlobal(QPoint(0, 0)).x(), 2);
    screenshotWithPopup(m_window, popup, str("MainWindow_CompletionList"));
    box->hidePopup();
}

TEST_F(UiKitInMainWindowTest, APrintItemPutBackTakesTheShownPanesPrintabilityAtOnce)
{
    showPlacesPane();
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(m_window->printToolbarItem(), nullptr);
    EXPECT_TRUE(m_window->printToolbarItem()->isEnabled());
    const QList<std::pair<QString, bool>> before = shownToolbarItems();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.back(), std::pair(str("Print"), true));

    ASSERT_TRUE(toggleInToolbarMenu(str("Print")));
    EXPECT_EQ(m_window->printToolbarItem(), nullptr);
    EXPECT_EQ(shownToolbarItems(), before.mid(0, before.size() - 1));
    EXPECT_FALSE(MainWindow::toolbarItemIdentifiers().contains(str("Print")));

    ASSERT_TRUE(toggleInToolbarMenu(str("Print")));
    ASSERT_NE(m_window->printToolbarItem(), nullptr);
    EXPECT_TRUE(m_window->printToolbarItem()->reallyEnabled()) << "the shown pane prints";
    const QList<std::pair<QString, bool>> after = shownToolbarItems();
    EXPECT_EQ(after, before) << "back at the end, enabled at once";
    QWidget *printButton = m_window->toolbar()->widgetForAction(m_window->printToolbarItem());
    ASSERT_NE(printButton, nullptr);
    EXPECT_GT(printButton->x(), m_window->width() / 2) << "at the right end of the toolbar";
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_PrintItemPutBack")).ok());

    // A pane that does not print takes the item's enabling away again.
    m_window->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(str("PlainPane"), m_document->managedObjectContext()));
    EXPECT_FALSE(m_window->printToolbarItem()->isEnabled());
    EXPECT_FALSE(printButton->isEnabled());
}

TEST_F(UiKitInMainWindowTest, LabelAndBookmarkItemsAppearOnceTheirFeaturesRegistered)
{
    const QStringList defaults = MainWindow::toolbarDefaultItemIdentifiers();
    EXPECT_EQ(defaults.indexOf(str("QuickAccessMenu")), 4);
    EXPECT_EQ(defaults.indexOf(str("EditLabels")), 6);
    EXPECT_TRUE(MainWindow::toolbarAllowedItemIdentifiers().contains(str("EditLabels")));
    EXPECT_FALSE(MainWindow::toolbarAllowedItemIdentifiers().contains(str("QuickAccessMenu")))
        << "once removed, the bookmarks stay away";
    EXPECT_EQ(m_window->toolbarItemForItemIdentifier(str("EditLabels")), nullptr);
    EXPECT_EQ(m_window->toolbarItemForItemIdentifier(str("QuickAccessMenu")), nullptr);

    QList<MainWindow *> labelsOpenedFor;
    MainWindow::setEditLabelsHandler([&](MainWindow *window) { labelsOpenedFor.append(window); });
    MainWindow::setQuickAccessMenuProvider([](MainWindow *) {
        auto *button = new QPushButton(str("Bookmarks"));
        button->resize(120, 26);
        return button;
    });
    MainWindow::setToolbarItemIdentifiers(defaults);
    QStringList shown;
    for (QAction *action : m_window->toolbar()->actions()) {
        if (!action->objectName().isEmpty())
            shown.append(action->objectName());
    }
    EXPECT_EQ(shown,
              (QStringList{str("AddPerson"), str("AddFamily"), str("AddSource"), str("QuickAccessMenu"),
                           str("EditLabels"), str("Preferences"), str("Print")}));
    QWidget *bookmarks = nullptr;
    for (QAction *action : m_window->toolbar()->actions()) {
        if (action->objectName() == u"QuickAccessMenu")
            bookmarks = m_window->toolbar()->widgetForAction(action);
        if (action->objectName() == u"EditLabels")
            action->trigger();
    }
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_EQ(bookmarks->minimumSize(), QSize(120, 26));
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return bookmarks->isVisible(); }));
    EXPECT_EQ(labelsOpenedFor, QList<MainWindow *>{m_window});
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_ToolbarAllItems")).ok());
}

} // namespace

namespace {

TEST_F(UiKitInMainWindowTest, SheetsOpenOverTheWindowWithTheirHeaderStyles)
{
    NibRegistry::registerNib(str("PersonsSheet.nib"), PersonsSheet::build);
    const int count = int(persons(*m_document->managedObjectContext()).size());
    for (int style : {0, 1}) {
        std::weak_ptr<PersonsSheet> weak;
        {
            const auto sheet = BaseSheet::create<PersonsSheet>(count, style);
            ASSERT_TRUE(sheet->openAsSheetModalForWindow(m_window));
            weak = sheet;
        }
        const auto sheet = weak.lock();
        ASSERT_NE(sheet, nullptr) << "the open sheet keeps itself";
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return sheet->sheet()->isVisible(); }));
        EXPECT_EQ(sheet->sheet()->parentWidget(), m_window);
        EXPECT_EQ(sheet->sheet()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->outlet<QLabel>(str("count"))->text(), str("%1 persons").arg(count));
        EXPECT_EQ(sheet->sheet()->findChild<BaseSheet_HeaderView *>()->headerStyle(), style);
        ASSERT_TRUE(
            WidgetTest::saveScreenshot(sheet->sheet(), str("MainWindow_SheetHeaderStyle%1").arg(style)).ok());
        QPointer<QDialog> window = sheet->sheet();
        QTest::mouseClick(sheet->outlet<QPushButton>(str("done")), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
    }
    // Once the click is handled the closed sheets and their windows go.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window->findChildren<BaseSheet_HeaderView *>().isEmpty());
    NibRegistry::unregisterNib(str("PersonsSheet.nib"));
}

} // namespace
