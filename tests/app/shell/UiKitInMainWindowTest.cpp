// The shared controls as a user meets them in the main window of a document imported from the
// sample GEDCOM: the pane's bottom bar in both background styles, the help bar sliding in, a field
// completing from the document's places, and the toolbar's items.

#include "tests/app/shell/ShellFixture.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/HelpBar.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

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
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_HelpBarMidSlide")).ok());
    help->setCurrentProgress(1.0);
    EXPECT_LT(help->textRect().right(), help->width());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_HelpBarIn")).ok());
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

    box->showPopup();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return box->view()->isVisible(); }));
    QWidget *popup = box->view()->window();
    EXPECT_EQ(box->view()->model()->rowCount(), 3);
    ASSERT_TRUE(WidgetTest::saveScreenshot(popup, str("MainWindow_CompletionList")).ok());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_CompletionField")).ok());
    box->hidePopup();
}

TEST_F(UiKitInMainWindowTest, APrintItemPutBackTakesTheShownPanesPrintabilityAtOnce)
{
    showPlacesPane();
    ASSERT_NE(m_window->printToolbarItem(), nullptr);
    EXPECT_TRUE(m_window->printToolbarItem()->isEnabled());

    QStringList items = MainWindow::toolbarItemIdentifiers();
    items.removeAll(str("Print"));
    MainWindow::setToolbarItemIdentifiers(items);
    EXPECT_EQ(m_window->printToolbarItem(), nullptr);

    items.append(str("Print"));
    MainWindow::setToolbarItemIdentifiers(items);
    ASSERT_NE(m_window->printToolbarItem(), nullptr);
    EXPECT_TRUE(m_window->printToolbarItem()->isEnabled()) << "the shown pane prints";
    EXPECT_TRUE(m_window->printToolbarItem()->reallyEnabled());
    QWidget *printButton = m_window->toolbar()->widgetForAction(m_window->printToolbarItem());
    ASSERT_NE(printButton, nullptr);
    EXPECT_TRUE(printButton->isEnabled());
    ASSERT_TRUE(WidgetTest::saveScreenshot(m_window, str("MainWindow_PrintItemPutBack")).ok());

    // A pane that does not print takes the item's enabling away again.
    m_window->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(str("PlainPane"), m_document->managedObjectContext()));
    EXPECT_FALSE(m_window->printToolbarItem()->isEnabled());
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
