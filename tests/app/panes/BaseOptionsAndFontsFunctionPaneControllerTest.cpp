// The options-and-fonts pane base: the Options button and its bubble, the selectors' keys and
// change hooks, and the fonts derived from the base font.

#include "PaneTestSupport.h"

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PaneOptionSelectors.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneContainerWindow.h"
#include "app/ui/ChartOptionWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Keeps the identifier and the change action it is given, so a test can read the derived key and
// fire the change itself.
class FakeEventSelector final : public EventSelector {
public:
    void setIdentifier(const QString &value) override { identifier = value; }
    void setChangedAction(std::function<void()> action) override { changed = std::move(action); }
    QStringList enabledEventsIdentifiers() const override { return {u"_PersonEvent_Birth"_s}; }
    void setUsesAllEventsAsStandard(bool) override {}
    QString identifier;
    std::function<void()> changed;
};

// Records like the event fake, except that the key comes in through setKeyForPreferenceSaving.
class FakeHistorySelector final : public HistoryCategorySelector {
public:
    void setKeyForPreferenceSaving(const QString &value) override { key = value; }
    void setChangedAction(std::function<void()> action) override { changed = std::move(action); }
    QStringList enabledCategories() const override { return {}; }
    QString key;
    std::function<void()> changed;
};

// Both hooks are empty because the font test needs a selector to be present, not to act: a
// non-null pointer is what makes the pane read its stored font.
class FakeFontSelector final : public FontSelector {
public:
    void updateFontName() override {}
    void observeMainContentView() override {}
};

// What the next pane is built with.
struct PaneSetup {
    bool optionsView = true;
    bool selectors = true;
    bool fontSelector = false;
};
// The container creates the pane from a description, so the setup cannot be an argument. open()
// writes it here, the OptionsPane constructor copies it, and TearDown sets it back to the
// defaults.
PaneSetup nextSetup;

class OptionsPane final : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    explicit OptionsPane(std::shared_ptr<FunctionPaneDescription> description)
        : BaseOptionsAndFontsFunctionPaneController(std::move(description)), m_setup(nextSetup)
    {
    }
    QString nibName() const override { return u"OptionsPane.nib"_s; }
    // Prefix of the pane's preference keys, as in OptionsPaneV2_EventSelector and
    // OptionsPaneV2_baseFontData. A change here must be repeated in the expectations and in
    // TearDown.
    QString nameForSavingPreferences() const override { return u"OptionsPaneV2"_s; }
    void eventSelectorChanged() override { ++eventChanges; }
    void historyCategorySelectorChanged() override { ++historyChanges; }
    void setFontSelectorForTest(bool on) { setFontSelectorView(on ? &fonts : nullptr); }

    FakeEventSelector events;
    FakeHistorySelector history;
    FakeFontSelector fonts;
    // A QPointer turns null when its widget is deleted, which tells the bubble test whether the
    // options view outlived the bubble.
    QPointer<QWidget> options;
    int eventChanges = 0;
    int historyChanges = 0;

protected:
    QWidget *buildInterface(const QString &) override
    {
        auto *content = new QLabel(u"Chart"_s);
        content->setMinimumSize(400, 300);
        if (m_setup.optionsView) {
            options = new QWidget(content);
            options->setObjectName(u"optionsView"_s);
            options->resize(220, 90);
            auto *layout = new QVBoxLayout(options);
            layout->addWidget(new QCheckBox(u"Show dates"_s));
            layout->addWidget(new QCheckBox(u"Show places"_s));
            // A child that is not hidden explicitly appears together with its parent, so the
            // options would lie over the chart before the bubble opens.
            options->hide();
            setOptionsView(options);
        }
        if (m_setup.selectors) {
            setEventSelectorView(&events);
            setHistoryCategorySelectorView(&history);
        }
        if (m_setup.fontSelector)
            setFontSelectorView(&fonts);
        return content;
    }

private:
    PaneSetup m_setup;
};

class BaseOptionsAndFontsFunctionPaneControllerTest : public PaneFixture {
protected:
    // The class is registered before a test calls open(), which refers to it by name. With
    // animateFloatingWidgets at 0 the tests check the bubble straight after a click, without
    // waiting.
    void SetUp() override
    {
        PaneFixture::SetUp();
        FunctionPaneRegistry::registerClass<OptionsPane>(u"OptionsPane"_s);
        UserDefaults::standard().setValue(u"animateFloatingWidgets"_s, 0);
        m_window = std::make_unique<PathPaneContainerWindow>();
        m_container = std::make_unique<PathPaneContainerController>(m_document.get());
        m_window->setCentralWidget(m_container->view());
        m_window->resize(700, 420);
        // Clicks and global positions need a window on screen. A failed assertion here keeps the
        // test body from running.
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_window.get()));
    }
    void TearDown() override
    {
        // The container goes first, while the window showing its view and the document it was
        // given still exist, and before the pane class is unregistered.
        m_container.reset();
        m_window.reset();
        nextSetup = {};
        UserDefaults::standard().removeValue(u"animateFloatingWidgets"_s);
        UserDefaults::standard().removeValue(u"OptionsPaneV2_baseFontData"_s);
        FunctionPaneRegistry::unregisterClass(u"OptionsPane"_s);
        PaneFixture::TearDown();
    }
    // Returns null if the current pane is not an OptionsPane, so the tests assert the result
    // before they use it.
    OptionsPane *open(PaneSetup setup)
    {
        nextSetup = setup;
        m_container->appendFunctionPaneWithFunctionPaneDescription(
            description(u"Options"_s, u"OptionsPane"_s));
        return dynamic_cast<OptionsPane *>(m_container->currentPaneController());
    }
    // Searches the descendants of the bar's current holder by object name. Null stands for a
    // missing holder as well as a missing button.
    QWidget *barButton() const
    {
        QWidget *holder = m_container->bottomButtonBar()->currentViewContainerView();
        return holder ? holder->findChild<QWidget *>(u"optionsButton"_s) : nullptr;
    }

    std::unique_ptr<PathPaneContainerWindow> m_window;
    std::unique_ptr<PathPaneContainerController> m_container;
};

TEST_F(BaseOptionsAndFontsFunctionPaneControllerTest, TheOptionsButtonOpensTheBubbleAroundTheOptionsView)
{
    OptionsPane *pane = open({});
    ASSERT_NE(pane, nullptr);
    QWidget *button = barButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width(), 32);
    EXPECT_EQ(button->toolTip(), u"Options"_s);
    ChartOptionWidget *bubble = pane->optionWidget();
    ASSERT_NE(bubble, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(bubble->isOpen());
    EXPECT_TRUE(pane->options->isVisible());
    EXPECT_EQ(pane->options->window(), bubble->widgetWindow());
    // The anchor lies 25 points in from the left and 25 up from the bottom edge: on a button 30
    // high that would be (25, 5), as y grows downwards.
    const QPoint corner = button->mapToGlobal(QPoint(25, button->height() - 25));
    // QRect::bottomRight() names the last pixel inside: a rectangle at 0 with width 100 has its
    // right at 99. Adding (1, 1) gives the outer corner.
    EXPECT_EQ(bubble->widgetWindow()->geometry().bottomRight() + QPoint(1, 1), corner)
        << "the bubble's lower right corner at (25, 25) of the button";
    EXPECT_TRUE(WidgetTest::saveScreenshot(bubble->widgetWindow(), u"options-bubble-alone"_s).ok());
    QTest::keyClick(pane->options->findChild<QCheckBox *>(), Qt::Key_Escape);
    EXPECT_FALSE(bubble->isOpen());
}

TEST_F(BaseOptionsAndFontsFunctionPaneControllerTest, APaneWithoutOptionsViewHasNeitherButtonNorBubble)
{
    OptionsPane *pane = open({false, false, false});
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(barButton(), nullptr);
    EXPECT_EQ(pane->optionWidget(), nullptr);
}

TEST_F(BaseOptionsAndFontsFunctionPaneControllerTest, SelectorsGetTheirKeysAndReportTheirChanges)
{
    OptionsPane *pane = open({});
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->events.identifier, u"OptionsPaneV2_EventSelector"_s);
    EXPECT_EQ(pane->history.key, u"OptionsPaneV2_HistoryCategorySelector"_s);
    ASSERT_TRUE(pane->events.changed && pane->history.changed);
    // One call against two: with equal counts, hooks wired to each other's handler would go
    // unnoticed.
    pane->events.changed();
    pane->history.changed();
    pane->history.changed();
    EXPECT_EQ(pane->eventChanges, 1);
    EXPECT_EQ(pane->historyChanges, 2);
    EXPECT_EQ(pane->eventSelectorView(), &pane->events);
}

TEST_F(BaseOptionsAndFontsFunctionPaneControllerTest, TheBubbleHandsTheOptionsViewBackToItsPane)
{
    OptionsPane *pane = open({});
    ASSERT_NE(pane, nullptr);
    QWidget *content = pane->contentView();
    // Opening moves the options view into the bubble's window, so the delete below puts its
    // ownership to the test.
    QTest::mouseClick(barButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->optionWidget()->isOpen());
    delete pane->optionWidget();
    ASSERT_FALSE(pane->options.isNull()) << "the options view is the pane's, not the bubble's";
    EXPECT_EQ(pane->options->parentWidget(), content);
}

TEST_F(BaseOptionsAndFontsFunctionPaneControllerTest,
       FontsDeriveFromTheBaseFontAndTheStoredOneOnlyWithAFontSelector)
{
    // Stored under the pane's own key before the pane opens, so the first checks show that
    // existing data is left alone and not merely absent.
    QFont stored(u"DejaVu Serif"_s);
    stored.setPointSizeF(12);
    UserDefaults::standard().setValue(u"OptionsPaneV2_baseFontData"_s,
                                      KeyedArchiver::archivedDataWithRootObject(stored));

    OptionsPane *pane = open({true, true, false});
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->normalFont(), BaseOptionsAndFontsFunctionPaneController::baseFont())
        << "without a font selector the stored font is not read";
    EXPECT_EQ(pane->normalFont().family(), u"Helvetica"_s);
    EXPECT_DOUBLE_EQ(pane->relativeFontScaleFactor(), 1.0);

    pane->setFontSelectorForTest(true);
    // This call fills the attribute cache with the 12-point font, which the comparison after the
    // font change depends on.
    const QVariantMap before = pane->boldFontAttributes();
    EXPECT_EQ(pane->normalFont().family(), u"DejaVu Serif"_s);
    // 12 points against a reference of 10 give 1.2.
    EXPECT_DOUBLE_EQ(pane->relativeFontScaleFactor(), 1.2);
    EXPECT_TRUE(pane->boldFont().bold());
    EXPECT_TRUE(pane->italicFontOfSize(7).italic());
    EXPECT_DOUBLE_EQ(pane->italicFontOfSize(7).pointSizeF(), 7);

    QFont larger(u"DejaVu Sans"_s);
    larger.setPointSizeF(20);
    pane->setValueForKey(KeyedArchiver::archivedDataWithRootObject(larger), u"baseFontData"_s);
    const QString key = BaseOptionsAndFontsFunctionPaneController::fontAttributeName();
    // New font data leaves the cached map as it was, so whoever changes baseFontData must call
    // resetCachedFontAttributes() before reading the attributes again.
    EXPECT_EQ(pane->boldFontAttributes(), before) << "cached until reset";
    pane->resetCachedFontAttributes();
    const QFont bold = pane->boldFontAttributes().value(key).value<QFont>();
    EXPECT_EQ(bold.family(), u"DejaVu Sans"_s);
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(before.value(key).value<QFont>().family(), u"DejaVu Serif"_s) << "an older map keeps its font";
    // Headlines take 1.5 times the base size (20 gives 30) and the larger bold font 1.2 times (20
    // gives 24), while an explicit size such as 9 is used unscaled.
    EXPECT_DOUBLE_EQ(pane->headlineFontAttributes().value(key).value<QFont>().pointSizeF(), 30);
    EXPECT_DOUBLE_EQ(pane->largerBoldFontAttributes().value(key).value<QFont>().pointSizeF(), 24);
    EXPECT_DOUBLE_EQ(pane->normalFontAttributesOfSize(9).value(key).value<QFont>().pointSizeF(), 9);

    // normalFont() follows the new data without a reset, unlike the attribute maps.
    pane->setValueForKey(QByteArray("not an archive"), u"baseFontData"_s);
    EXPECT_EQ(pane->normalFont(), BaseOptionsAndFontsFunctionPaneController::baseFont())
        << "unreadable data falls back to the base font";
}

TEST(BaseOptionsAndFontsFunctionPaneControllerStatics, TabsAreMadeOnlyForPositiveCounts)
{
    EXPECT_EQ(BaseOptionsAndFontsFunctionPaneController::createStringWithNumberOfTabs(3), u"\t\t\t"_s);
    EXPECT_TRUE(BaseOptionsAndFontsFunctionPaneController::createStringWithNumberOfTabs(0).isEmpty());
    EXPECT_TRUE(BaseOptionsAndFontsFunctionPaneController::createStringWithNumberOfTabs(-2).isEmpty());
}

} // namespace

#include "BaseOptionsAndFontsFunctionPaneControllerTest.moc"
