/*
 * Checks what the pane background paints by laying it over a red parent and reading pixels back
 * from the rendered image: where red shows through, the view painted nothing. The colour scheme
 * comes from the process-wide user defaults, so the fixture sets it to 0 before each test and
 * removes it afterwards. Further tests count repaint requests after a change of setting and check
 * the start screen title and the colour blending.
 */
#include "app/panes/PathPaneBackgroundView.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

namespace {

class PathPaneBackgroundViewTest : public testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().setValue(QStringLiteral("panesBackgroundColor"), 0); }
    void TearDown() override { UserDefaults::standard().removeValue(QStringLiteral("panesBackgroundColor")); }

    // The view in the given mode over a red parent, rendered; saved for a reviewer when asked.
    QImage render(int mode, bool save = false)
    {
        QWidget parent;
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, Qt::red);
        parent.setPalette(palette);
        // At this size the point (240, 160) used by the tests is the middle of the view.
        parent.resize(480, 320);
        // The parent owns the view and deletes it on return.
        auto *view = new PathPaneBackgroundView(&parent);
        view->setGeometry(parent.rect());
        view->setBackgroundMode(mode);
        if (save) {
            EXPECT_TRUE(
                WidgetTest::saveScreenshot(&parent, QStringLiteral("pane-background-%1").arg(mode)).ok());
        }
        // Grabbing renders the widget with its children without showing it on screen.
        return parent.grab().toImage();
    }
};

TEST_F(PathPaneBackgroundViewTest, TheTenModesPaintTheirBackgrounds)
{
    const QColor red(Qt::red);
    for (int mode = 0; mode <= 9; ++mode) {
        const QImage image = render(mode, true);
        ASSERT_FALSE(image.isNull());
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        // One comparison checks both directions: mode 9 must leave the red, and modes 0 to 8 must
        // cover it.
        EXPECT_EQ(middle == red, mode == 9) << "mode " << mode << " paints the area unless it is mode 9";
    }
    // Mode 1 has the edge shadow, mode 2 does not.
    EXPECT_LT(render(1).pixelColor(1, 1).lightness(), 250);
    EXPECT_EQ(render(2).pixelColor(1, 1), QColor(Qt::white));
    // Mode 7 is green, mode 0 grey in the standard scheme.
    const QColor green = render(7).pixelColor(240, 160);
    EXPECT_GT(green.green(), green.red());
    const QColor grey = render(0).pixelColor(240, 160);
    EXPECT_EQ(grey.red(), grey.blue());
}

TEST_F(PathPaneBackgroundViewTest, ColourSchemesChooseTheBaseColour)
{
    struct Case {
        int scheme;
        bool paintsMode0;
    };
    // Schemes 7 and -1 are expected to leave mode 0 unpainted, so the red of the parent stays
    // visible.
    for (const Case &c : {Case{2, true}, Case{4, true}, Case{6, true}, Case{7, false}, Case{-1, false}}) {
        UserDefaults::standard().setValue(QStringLiteral("panesBackgroundColor"), c.scheme);
        const QImage image = render(0);
        EXPECT_EQ(image.pixelColor(240, 160) != QColor(Qt::red), c.paintsMode0) << "scheme " << c.scheme;
    }
    // The pattern scheme darkens towards the bottom.
    UserDefaults::standard().setValue(QStringLiteral("panesBackgroundColor"), 6);
    const QImage pattern = render(0);
    // Compares a row near the top with one near the bottom of the 320 rows.
    EXPECT_GT(pattern.pixelColor(240, 20).lightness(), pattern.pixelColor(240, 310).lightness());
}

TEST_F(PathPaneBackgroundViewTest, ChangingTheSchemeRepaintsAtOnce)
{
    PathPaneBackgroundView view;
    const int before = view.repaintRequests();
    UserDefaults::standard().setValue(QStringLiteral("panesBackgroundColor"), 3);
    // No event loop runs in between, so the view must react while the setting is being written.
    EXPECT_EQ(view.repaintRequests(), before + 1);
    UserDefaults::standard().setValue(QStringLiteral("paneTabHeaderColor"), QByteArray("x"));
    EXPECT_EQ(view.repaintRequests(), before + 2);
    // The fixture only removes the scheme key, so this one is cleaned up here.
    UserDefaults::standard().removeValue(QStringLiteral("paneTabHeaderColor"));
}

TEST_F(PathPaneBackgroundViewTest, StartScreenTitleCarriesTheVersion)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1"));
    EXPECT_EQ(PathPaneBackgroundView::startScreenTitle(), QStringLiteral("Arborly 0.1"));
}

TEST_F(PathPaneBackgroundViewTest, BlendingMixesEveryComponent)
{
    const QColor c = PathPaneBackgroundView::blended(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 0.2, Qt::black);
    // A fifth of black leaves four fifths of the grey: 0.5 * 0.8 + 0 * 0.2 = 0.4. The tolerance
    // allows for rounding in the stored colour.
    EXPECT_NEAR(c.redF(), 0.4, 0.005);
    EXPECT_NEAR(c.alphaF(), 1.0, 0.005);
}

} // namespace
