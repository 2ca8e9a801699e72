/*
 * Tries the screenshot and waiting helpers on a small widget painted in one flat colour, so a
 * sampled pixel has a known value. The screenshot tests write either to a temporary folder, chosen
 * through the environment variable, or to the usual screens folder. The waiting tests cover both a
 * predicate that comes true and one that never does.
 */
#include "tests/support/WidgetTestHelpers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class WidgetTestHelpers : public testing::Test {
protected:
    void SetUp() override
    {
        m_widget.setFixedSize(120, 80);
        QPalette palette = m_widget.palette();
        palette.setColor(QPalette::Window, QColor(200, 30, 40));
        m_widget.setPalette(palette);
        m_widget.setAutoFillBackground(true);
    }

    QWidget m_widget;
};

TEST_F(WidgetTestHelpers, GrabRendersTheWidgetOffscreen)
{
    const QImage image = m_widget.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The grab is in device pixels: at a ratio of 2 the image is 240 by 160, and the point sampled
    // below still lies inside it.
    EXPECT_EQ(image.size(), QSize(120, 80) * m_widget.devicePixelRatio());
    EXPECT_EQ(image.pixelColor(60, 40), QColor(200, 30, 40));
}

TEST_F(WidgetTestHelpers, ScreenshotIsWrittenToTheScreensFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // screensDirectory reads the variable on each call, so setting it redirects just this picture.
    // The old value is put back before the first assertion on the result, because a failed ASSERT
    // leaves the test at once and later pictures would go to the temporary folder.
    const QByteArray previous = qgetenv("ARBORLY_SCREENS_DIR");
    qputenv("ARBORLY_SCREENS_DIR", dir.filePath(QStringLiteral("screens")).toUtf8());
    const Result<QString> saved =
        WidgetTest::saveScreenshot(&m_widget, QStringLiteral("support selftest/red"));
    qputenv("ARBORLY_SCREENS_DIR", previous);

    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    // The space and the slash both became underscores, and the "screens" folder, which did not
    // exist before, was created on the way.
    EXPECT_EQ(*saved, dir.filePath(QStringLiteral("screens/support_selftest_red.png")));
    const QImage written(*saved);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(120, 80) * m_widget.devicePixelRatio());
    EXPECT_EQ(written.pixelColor(10, 10), QColor(200, 30, 40));
}

TEST_F(WidgetTestHelpers, ScreenshotForTheReviewer)
{
    // Lands in the build's screens folder, where a reviewer looks.
    const Result<QString> saved = WidgetTest::saveScreenshot(&m_widget, QStringLiteral("support_selftest"));
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_TRUE(saved->startsWith(WidgetTest::screensDirectory()));
    EXPECT_TRUE(QFileInfo(*saved).isFile());
}

TEST_F(WidgetTestHelpers, ScreenshotOfNoWidgetIsAnError)
{
    EXPECT_FALSE(WidgetTest::saveScreenshot(nullptr, QStringLiteral("none")).ok());
}

TEST(WaitUntil, ReturnsOnceTheEventLoopMadeThePredicateTrue)
{
    bool fired = false;
    QObject context;
    // The timer can fire only while the event loop runs, so the flag is still false at the next
    // check, however slow the machine is.
    QTimer::singleShot(30, &context, [&fired] { fired = true; });
    EXPECT_FALSE(fired);
    EXPECT_TRUE(WidgetTest::waitUntil([&fired] { return fired; }, 5000));
}

TEST(WaitUntil, GivesUpAfterTheTimeout)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(WidgetTest::waitUntil([] { return false; }, 60));
    EXPECT_GE(timer.elapsed(), 60) << "a deadline never passes early; how late depends on the machine";
}

TEST_F(WidgetTestHelpers, ShownWidgetBecomesExposed)
{
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&m_widget));
    // The handle exists only once the widget has a native window, so it is asserted before it is
    // used.
    ASSERT_NE(m_widget.windowHandle(), nullptr);
    EXPECT_TRUE(m_widget.windowHandle()->isExposed());
}

} // namespace
