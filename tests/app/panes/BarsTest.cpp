// The bars that frame panes and sub views: packing from both ends, the background styles, the
// pressed look of bar buttons and the help bar's slide.

#include "app/panes/Bar.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/HelpBar.h"

#include "auxiliary/VexSystemInformation.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks bars, bar buttons and the help bar by comparing widget geometry, grabbed pixels and
// animation progress with numbers worked out by hand. The packing tests fill a bar between
// beginPopulating and a closing endPopulating, or read positions while the cycle is still open.
// The painting tests grab widgets into images and average pixel rows, and BarGallery supplies the
// same four filled bars to two of them. The help bar tests either set the progress themselves,
// after stopping or pausing the slide, or let it run in real time. Background style, system
// generation and the instant switch are shared by the whole process, so the fixture resets them
// around the tests.
QWidget *viewOfSize(int width, int height)
{
    auto *view = new QWidget;
    view->resize(width, height);
    return view;
}

class BarsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A style stored earlier would change what the bars paint, so each test starts without
        // one, and with an empty colour cache.
        UserDefaults::standard().removeValue(Bar::backgroundStyleKey());
        ColorAdditions::resetColorCache();
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(Bar::backgroundStyleKey());
        // Drops the system generation that a test may have forced, even if that test ended early
        // on a failed assertion. The same goes for the instant switch below, which would otherwise
        // make later help bars skip their slide.
        VexSystemInformation::setGenerationForTesting(std::nullopt);
        HelpBarAnimation::setAnimatesInstantly(false);
    }
};

TEST_F(BarsTest, ViewsPackFromBothEndsWithTheGapBeforeEach)
{
    ButtonBar bar;
    bar.resize(300, 25);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&bar));
    bar.beginPopulating();
    QWidget *first = viewOfSize(20, 21);
    QWidget *second = viewOfSize(30, 21);
    bar.addView(first, false, false);
    bar.addView(second, false, false);
    // Each view is preceded by a gap of 8: the first covers 8 to 28, the second 36 to 66, and 66
    // is then the space taken on the left.
    EXPECT_EQ(first->x(), 8);
    EXPECT_EQ(second->x(), 36);
    EXPECT_EQ(bar.spaceOccupiedLeft(), 66);

    // The empty space counts from the right end. With it the first right view takes 12 + 8 + 20 =
    // 40 and stands at 300 - 40 = 260. The next adds 28, which makes 68 and puts it at 232.
    bar.addEmtpySpace(12, true);
    QWidget *right = viewOfSize(20, 21);
    QWidget *nextRight = viewOfSize(20, 21);
    bar.addView(right, false, true);
    EXPECT_EQ(right->x(), 260);
    EXPECT_EQ(bar.spaceOccupiedRight(), 40);
    bar.addView(nextRight, false, true);
    EXPECT_EQ(nextRight->x(), 232);
    EXPECT_EQ(bar.spaceOccupiedRight(), 68);
    bar.endPopulating();

    // Right-side views keep to the right end; left ones stay.
    bar.resize(400, 25);
    // The space taken on the right stays the same while the bar grows, so the positions become 400
    // - 40 and 400 - 68.
    EXPECT_EQ(right->x(), 360);
    EXPECT_EQ(nextRight->x(), 332);
    EXPECT_EQ(first->x(), 8);
    // Added views become children of the current container, not of the bar itself.
    EXPECT_EQ(first->parentWidget(), bar.currentViewContainerView());
}

TEST_F(BarsTest, VerticalPlacementRoundsEachHalfOnItsOwn)
{
    struct Case {
        int barHeight;
        int viewHeight;
        int inset;
        bool adjust;
        int y;
        int height;
    };
    // Half the bar height and half the view height are each rounded up, and their difference is
    // the distance from the bottom. For 25 and 20 that is 13 - 10 = 3, so the view starts 25 - 3 -
    // 20 = 2 from the top. An adjusted view ignores its own height and fills the bar between the
    // insets.
    const Case cases[] = {
        {25, 21, 0, false, 2, 21}, // 13 - 11 from the bottom
        {26, 21, 0, false, 3, 21}, // 13 - 11 from the bottom of a bar one point higher
        {25, 20, 0, false, 2, 20}, // 13 - 10
        {25, 40, 3, true, 3, 19},  // adjusted: 25 - 2 * 3
        {25, 40, 0, true, 0, 25},
    };
    for (const Case &c : cases) {
        ButtonBar bar;
        bar.resize(200, c.barHeight);
        // Set before the view is added, since the placement is read straight after addView.
        bar.setSpaceAtTopAndBottom(c.inset);
        bar.beginPopulating();
        QWidget *view = viewOfSize(20, c.viewHeight);
        bar.addView(view, c.adjust, false);
        EXPECT_EQ(view->y(), c.y) << c.barHeight << " " << c.viewHeight;
        EXPECT_EQ(view->height(), c.height) << c.barHeight << " " << c.viewHeight;
    }
}

TEST_F(BarsTest, APopulateCycleShowsItsSetAtTheEndAndFlushKeepsHasItems)
{
    QWidget window;
    auto *bar = new ButtonBar(&window);
    bar->setGeometry(0, 0, 300, 25);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&window));

    // A cycle that adds nothing leaves the bar without items, and flushing it leaves no container
    // behind.
    bar->beginPopulating();
    EXPECT_FALSE(bar->hasItems());
    bar->endPopulating();
    EXPECT_FALSE(bar->hasItems());
    bar->flush();
    EXPECT_FALSE(bar->hasItems());
    EXPECT_EQ(bar->currentViewContainerView(), nullptr);

    bar->beginPopulating();
    // The guarded pointer turns null when the view is destroyed, which is how the last check sees
    // that the bar deleted it.
    QPointer<QWidget> view = viewOfSize(20, 20);
    bar->addView(view, true, false);
    EXPECT_TRUE(bar->hasItems());
    EXPECT_FALSE(bar->currentViewContainerView()->isVisible()) << "not before endPopulating";
    bar->endPopulating();
    EXPECT_TRUE(view->isVisible());

    bar->flush();
    EXPECT_TRUE(bar->hasItems()) << "flush keeps what the cycle found";
    EXPECT_EQ(bar->spaceOccupiedLeft(), 0);
    EXPECT_FALSE(view->isVisible()) << "the flushed set leaves the bar at once";
    // The view is hidden by the flush but deleted later through a posted event. No event loop runs
    // here, so that event has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

// The mean colour of a pixel row between the x bounds.
QColor rowColour(const QImage &image, int y, int fromX = 0, int toX = -1)
{
    // A negative bound stands for the image width. The bound itself is excluded, and the range
    // must hold at least one pixel because the sums are divided by its length.
    if (toX < 0)
        toX = image.width();
    double r = 0, g = 0, b = 0;
    for (int x = fromX; x < toX; ++x) {
        const QColor c = image.pixelColor(x, y);
        r += c.redF();
        g += c.greenF();
        b += c.blueF();
    }
    const int n = toX - fromX;
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
}

// Bars of both styles with buttons packed from both ends, as the user sees them.
class BarGallery : public QWidget {
public:
    BarGallery()
    {
        resize(360, 4 * 30);
        // The bars are 25 high and 30 apart, which leaves a strip of 5 between them.
        for (int i = 0; i < 4; ++i) {
            auto *bar = new ButtonBar(this);
            bar->setGeometry(0, i * 30, 360, 25);
            bar->beginPopulating();
            for (const char *name : {"Person.png", "Family.png"})
                bar->addView(new ButtonBarButton(Images::imageNamed(QString::fromUtf8(name)),
                                                 QString::fromUtf8(name), {}, 20),
                             true, false);
            // Must come before the views on the right, as it shifts those added after it.
            bar->addEmtpySpace(12, true);
            bar->addView(new ButtonBarButton(Images::imageNamed(u"Source.png"_s), {}, {}, 30), true, true);
            auto *label = new QLabel(u"3 of 42"_s);
            // The label is added without height adjustment, so the size given here decides both
            // its place and the space it takes.
            label->resize(60, 16);
            bar->addView(label, false, true);
            bar->endPopulating();
            bars.push_back(bar);
        }
    }

    // What each bar of the picture holds where: two buttons from the left, the gap before each;
    // after 12 points at the right end the wide button, then the label to its left.
    void expectPacking() const
    {
        // A failed assertion leaves only this method, and the calling test goes on.
        for (const ButtonBar *bar : bars) {
            const QWidget *holder = bar->currentViewContainerView();
            ASSERT_NE(holder, nullptr);
            EXPECT_TRUE(holder->isVisible());
            const QList<ButtonBarButton *> buttons = holder->findChildren<ButtonBarButton *>();
            ASSERT_EQ(buttons.size(), 3);
            // Relies on the buttons being found in the order in which they were added: the two on
            // the left, then the wide one on the right.
            EXPECT_EQ(buttons[0]->geometry(), QRect(8, 0, 20, 25));
            EXPECT_EQ(buttons[0]->toolTip(), u"Person.png"_s);
            EXPECT_EQ(buttons[1]->geometry(), QRect(36, 0, 20, 25));
            EXPECT_EQ(buttons[2]->geometry(), QRect(360 - 12 - 8 - 30, 0, 30, 25));
            const auto *label = holder->findChild<QLabel *>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), u"3 of 42"_s);
            // 13 - 8 = 5 from the bottom, so 25 - 5 - 16 from the top.
            EXPECT_EQ(label->geometry(), QRect(360 - (12 + 38 + 8 + 60), 4, 60, 16));
            // On the left this is twice 8 + 20. On the right it is the empty 12, then 8 + 30 for
            // the button and 8 + 60 for the label, 118 in all.
            EXPECT_EQ(bar->spaceOccupiedLeft(), 56);
            EXPECT_EQ(bar->spaceOccupiedRight(), 12 + 38 + 68);
        }
    }

    std::vector<ButtonBar *> bars;
};

TEST_F(BarsTest, StandardBackgroundIsAGreyGradientLighterAtTheTop)
{
    BarGallery gallery;
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&gallery));
    // An inactive window paints a lighter gradient, so the expected values hold only once the
    // gallery is active.
    gallery.activateWindow();
    QApplication::setActiveWindow(&gallery);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return gallery.isActiveWindow(); }));
    ASSERT_TRUE(WidgetTest::saveScreenshot(&gallery, u"Bars_StandardBackground"_s).ok());
    gallery.expectPacking();
    const QImage image = gallery.bars[0]->grab().toImage();
    // Between the buttons: x 60 to 250.
    const QColor top = rowColour(image, 2, 70, 240);
    const QColor bottom = rowColour(image, 22, 70, 240);
    // The centre of row 2 lies 2.5 points down a gradient of 25, a tenth of the way from 0.773 to
    // 0.588, which gives about 0.755. Row 22 lies as far from the lower end and gives about 0.607.
    EXPECT_NEAR(top.redF(), 0.773 - (0.773 - 0.588) * 2.5 / 25, 0.02);
    EXPECT_NEAR(bottom.redF(), 0.588 + (0.773 - 0.588) * 2.5 / 25, 0.02);
    EXPECT_NEAR(top.redF(), top.blueF(), 0.005) << "grey";
    // Lines: dark at the top and the bottom, the light one under the top.
    EXPECT_LT(rowColour(image, 0, 70, 240).redF(), top.redF() - 0.2);
    EXPECT_GT(rowColour(image, 1, 70, 240).redF(), top.redF());
    EXPECT_LT(rowColour(image, 24, 70, 240).redF(), bottom.redF() - 0.15);

    // An older system: the lighter gradient.
    VexSystemInformation::setGenerationForTesting(VexSystemInformation::Generation::Tiger);
    // Grabbing paints the bar again, so the generation just set takes effect without building a
    // new gallery.
    const QImage older = gallery.bars[0]->grab().toImage();
    EXPECT_NEAR(rowColour(older, 12, 70, 240).redF(), 0.88, 0.02);
}

TEST_F(BarsTest, InactiveWindowsGetTheLighterGradient)
{
    Bar bar;
    bar.resize(200, 25);
    QWidget other;
    other.resize(100, 100);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&bar));
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&other));
    // The second window is there to take the active state away from the bar's own window.
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !bar.isActiveWindow(); }));
    const QImage image = bar.grab().toImage();
    // The centre of row 12 is 12.5 of 25 points down, exactly halfway, so the mean of the two end
    // colours is expected, 0.863.
    EXPECT_NEAR(rowColour(image, 12).redF(), (0.914 + 0.812) / 2, 0.02);
}

TEST_F(BarsTest, WoodGrainRunsOnAcrossBarsOfOneWindow)
{
    // Stored before any bar is painted, so that both the gallery and the single bars below use the
    // wood style.
    UserDefaults::standard().setValue(Bar::backgroundStyleKey(), 1);
    BarGallery gallery;
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&gallery));
    ASSERT_TRUE(WidgetTest::saveScreenshot(&gallery, u"Bars_WoodBackground"_s).ok());
    gallery.expectPacking();

    QWidget window;
    window.resize(300, 60);
    auto *left = new Bar(&window);
    left->setGeometry(0, 0, 200, 25);
    auto *shifted = new Bar(&window);
    shifted->setGeometry(37, 30, 200, 25);
    // The phase is the bar's position in its window, which lets the grain continue from one bar to
    // the next.
    EXPECT_EQ(shifted->patternPhase(), QPoint(37, 30));
    const QImage a = left->grab().toImage();
    const QImage b = shifted->grab().toImage();
    const QColor wood = rowColour(a, 12);
    EXPECT_GT(wood.redF(), wood.blueF() + 0.1) << "wood, not grey";
    // The same row of the texture: b at x is the window's x + 37, which a shows at x + 37. Row 12
    // of b lies 30 points lower in the window, so its grain is compared with that of a bar placed
    // there: only the horizontal phase is checked pixel by pixel here.
    auto *sameRow = new Bar(&window);
    // Overlaps the shifted bar, which does no harm because each bar is grabbed by itself.
    sameRow->setGeometry(0, 30, 200, 25);
    const QImage c = sameRow->grab().toImage();
    int differing = 0;
    // Stops at 150 so that x + 37 stays inside the 200 points of the other bar.
    for (int x = 0; x < 150; ++x) {
        EXPECT_EQ(b.pixel(x, 12), c.pixel(x + 37, 12)) << x;
        // Counts the pixels that differ without the shift. On a flat texture the comparison above
        // would pass with any phase.
        differing += b.pixel(x, 12) != c.pixel(x, 12);
    }
    EXPECT_GT(differing, 0) << "the texture is not flat, so the phase matters";
}

TEST_F(BarsTest, OtherStylesPaintOnlyTheLines)
{
    UserDefaults::standard().setValue(Bar::backgroundStyleKey(), 7);
    QWidget holder;
    holder.resize(200, 25);
    // Without this the holder would not paint its red, which has to show through wherever the bar
    // paints nothing.
    holder.setAutoFillBackground(true);
    QPalette palette = holder.palette();
    palette.setColor(QPalette::Window, Qt::red);
    holder.setPalette(palette);
    auto *bar = new Bar(&holder);
    bar->setGeometry(0, 0, 200, 25);
    QImage image = holder.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 12), QColor(Qt::red));
    // Pure red has a red part of 1, so a value under 0.6 shows that something dark was drawn over
    // it.
    EXPECT_LT(image.pixelColor(100, 0).redF(), 0.6) << "the dark line on red";
    EXPECT_LT(image.pixelColor(100, 24).redF(), 0.6);

    // Without lines the white one lies on the top edge.
    bar->setDrawBlackLineAtTop(false);
    bar->setDrawBlackLineAtBottom(false);
    image = holder.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 24), QColor(Qt::red));
    // Pure red has no green, so green in row 0 comes from the white line. Row 1 is plain red now,
    // which shows that the line has moved up from there.
    EXPECT_GT(image.pixelColor(100, 0).greenF(), 0.4) << "white over red";
    EXPECT_EQ(image.pixelColor(100, 1), QColor(Qt::red));
}

TEST_F(BarsTest, BarButtonsShowTheirImageTheirPressedLookAndRunTheirAction)
{
    int clicks = 0;
    ButtonBarButton button(
        Images::imageNamed(u"Person.png"_s), u"Add a person"_s, [&] { ++clicks; }, 20);
    // The width is the one passed in, while 100 is the height before a bar or a caller sets
    // another.
    EXPECT_EQ(button.size(), QSize(20, 100));
    EXPECT_EQ(button.toolTip(), u"Add a person"_s);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    ButtonBarButton plain(QImage(), QString(), {}, 30);
    EXPECT_TRUE(plain.image().isNull());
    EXPECT_TRUE(plain.toolTip().isEmpty());

    button.resize(20, 24);
    const QImage normal = button.grab().toImage();
    // Shows the pressed look without a click, so the action does not run and the count below
    // starts from zero.
    button.setDown(true);
    const QImage pressed = button.grab().toImage();
    button.setDown(false);
    const auto lightness = [](const QImage &image, int x, int y) {
        return QColor(image.pixel(x, y)).lightnessF();
    };
    // A corner the image leaves empty: darker while pressed, shaded from the top, with a dark line
    // on the left edge and a light one on the right.
    EXPECT_LT(lightness(pressed, 3, 2), lightness(normal, 3, 2) - 0.2);
    EXPECT_LT(lightness(pressed, 3, 2), lightness(pressed, 3, 22) - 0.1) << "shaded from the top";
    EXPECT_LT(lightness(pressed, 0, 12), lightness(pressed, 1, 12));
    // Sampled near the bottom, where the shade from the top is weakest.
    EXPECT_GT(lightness(pressed, 19, 21), lightness(pressed, 17, 21));
    EXPECT_NEAR(lightness(normal, 3, 2), lightness(normal, 3, 22), 0.01) << "no shade when released";
    EXPECT_EQ(button.grab().toImage(), normal) << "released, it looks as before";

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(BarsTest, HelpBarProgressKeepsTheTextHiddenInTheFirstHalf)
{
    HelpBar bar(u"Choose the person whose ancestors the chart shows."_s, 32);
    // The slide starts with the construction and would change the progress between the checks, so
    // it is stopped first.
    bar.animation()->stop();
    bar.resize(400, 32);
    // Full progress gives the place where the text comes to rest. The other positions are measured
    // from there.
    const QRectF home = [&] {
        bar.setCurrentProgress(1.0);
        return bar.textRect();
    }();
    struct Case {
        double value;
        double progress;
    };
    // Each row starts from the last: low values leave the progress as it was.
    const Case cases[] = {{0.3, 1.0}, {0.5, 1.0}, {0.75, 0.5}, {0.2, 0.5}, {0.9, 0.8}, {1.0, 1.0}};
    for (const Case &c : cases) {
        bar.setCurrentProgress(c.value);
        EXPECT_DOUBLE_EQ(bar.animationProgress(), c.progress) << c.value;
        // The text is moved right by the part of the bar width still to go: at progress 0.5 that
        // is 400 * 0.5 = 200.
        EXPECT_NEAR(bar.textRect().x(), home.x() + 400 * (1 - c.progress), 1e-6) << c.value;
    }
}

TEST_F(BarsTest, HelpBarTextStaysHiddenForTheFirstSecondAndMovesInDuringTheSecond)
{
    HelpBar bar(u"Choose the person whose ancestors the chart shows."_s, 32);
    bar.resize(400, 32);
    HelpBarAnimation *animation = bar.animation();
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    animation->pause(); // from here the test moves the animation's time
    QSignalSpy finished(animation, &QAbstractAnimation::finished);
    struct Case {
        int ms;
        double lowest, highest;
    };
    // Eased in and out: half the time gives half the value, which still hides the text.
    const Case cases[] = {{250, 0, 0}, {1000, 0, 0}, {1250, 0.2, 0.5}, {1500, 0.6, 0.8}, {1900, 0.95, 1}};
    double previous = 0;
    for (const Case &c : cases) {
        animation->setCurrentTime(c.ms);
        const double progress = bar.animationProgress();
        EXPECT_GE(progress, c.lowest) << c.ms;
        EXPECT_LE(progress, c.highest) << c.ms;
        // The text must not slip back between two times.
        EXPECT_GE(progress, previous) << c.ms;
        // The text rests at x 25. With no progress it starts at 425, beyond the right edge of the
        // 400 point bar.
        EXPECT_NEAR(bar.textRect().x(), 25 + 400 * (1 - progress), 1e-6) << c.ms;
        previous = progress;
    }
    EXPECT_TRUE(finished.isEmpty());
    // Reaching the full duration ends the animation even though it was paused, and finished is
    // sent once.
    animation->setCurrentTime(HelpBarAnimation::durationMs);
    EXPECT_DOUBLE_EQ(bar.animationProgress(), 1.0);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(BarsTest, HelpBarMidSlideShowsItsTextOnTheRightOnly)
{
    QWidget window;
    window.resize(500, 80);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new HelpBar(u"Choose a person."_s, 32);
    layout->addWidget(bar);
    layout->addStretch();
    // Stopped so that the progress set below is still in force when the bar is painted.
    bar->animation()->stop();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&window));
    bar->setCurrentProgress(0.75);
    // The value 0.75 means half the progress, so the centred text is moved by 250 and its middle
    // lies on the right edge. The first half of the text is what remains to be seen.
    EXPECT_NEAR(bar->textRect().center().x(), 250 + 250, 2.0) << "half the width to the right";
    ASSERT_TRUE(WidgetTest::saveScreenshot(&window, u"HelpBar_MidSlide"_s).ok());
    const QImage image = bar->grab().toImage();
    bool darkLeft = false, darkRight = false;
    // Leaves out the four rows at the top and at the bottom, so that dark edges are not taken for
    // text.
    for (int y = 4; y < 28; ++y) {
        for (int x = 0; x < 500; ++x) {
            if (QColor(image.pixel(x, y)).lightnessF() < 0.45)
                (x < 250 ? darkLeft : darkRight) = true;
        }
    }
    EXPECT_FALSE(darkLeft);
    EXPECT_TRUE(darkRight);
}

TEST_F(BarsTest, HelpBarAnimationRunsToItsEndOrEndsAtOnceWhenInstant)
{
    HelpBar sliding(u"Slides in."_s, 32);
    // Connected after the slide has started, which is early enough because the slide advances only
    // while events are processed.
    QSignalSpy finished(sliding.animation(), &QAbstractAnimation::finished);
    EXPECT_EQ(sliding.animation()->duration(), 2000);
    EXPECT_EQ(sliding.animation()->state(), QAbstractAnimation::Running);
    // Runs in real time: the slide takes 2 seconds, and the longer limit leaves room for a slow
    // machine.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_DOUBLE_EQ(sliding.animationProgress(), 1.0);

    // Has to be set before the bar is made, since the slide begins in the constructor.
    HelpBarAnimation::setAnimatesInstantly(true);
    HelpBar instant(u"Shows at once."_s, 32);
    EXPECT_DOUBLE_EQ(instant.animationProgress(), 1.0);
    EXPECT_EQ(instant.animation()->state(), QAbstractAnimation::Stopped);
}

} // namespace
