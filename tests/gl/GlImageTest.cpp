// The view as an image: saved 4096 pixels wide as a PNG, upright and transparent around the scene,
// in R, G, B, A bytes; and a failed save that says so.

#include "gl/engine/views/GLEngineView.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/sandbox/SandboxScene.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the view's save path end to end: a chooser stub supplies the path, saveAsImage writes the
// file, and the test reads it back and samples pixels. A second route, imageWithSize, returns the
// picture directly so its raw bytes can be examined. The tests start from an 800 by 600 view whose
// camera has already settled, which makes the sampled positions predictable. The chooser and the
// error reporter are static on GLEngineView and so shared between tests.
class GlImage : public testing::Test {
protected:
    void SetUp() override
    {
        m_view = new SandboxView;
        m_view->setTargetRotation({0, 0, 0});
        m_view->setTargetDistance(3.0f);
        m_host = GlTestScene::showInHost(m_view, {800, 600});
        m_view->settleCamera();
    }
    void TearDown() override
    {
        // The stubs capture locals of the test by reference, so leaving them installed would hand
        // the next save dangling references.
        GLEngineView::setSavePathChooser({});
        GLEngineView::setSaveErrorReporter({});
    }

    // Not deleted here: the view is shown inside m_host, which the fixture holds for the length of
    // the test.
    SandboxView *m_view = nullptr;
    std::unique_ptr<QWidget> m_host;
};

TEST_F(GlImage, AnEightHundredBySixHundredViewIsSavedAsAnUprightPngOf4096By3072)
{
    // The expected height rests on this ratio: 4096 * 600 / 800 = 3072.
    ASSERT_EQ(m_view->size(), QSize(800, 600));
    // A red sphere up on the right and a blue one down on the left.
    m_view->addModel(QStringLiteral("Sphere"), {0.8f, 0.8f, 0}, {1, 0, 0, 1});
    m_view->addModel(QStringLiteral("Sphere"), {-0.8f, -0.8f, 0}, {0, 0, 1, 1});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("view.png"));
    QWidget *asked = nullptr;
    GLEngineView::setSavePathChooser([&](QWidget *window) {
        asked = window;
        return path;
    });
    m_view->saveAsImage();
    // The chooser is handed the host window, not the view itself.
    EXPECT_EQ(asked, m_host.get());

    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(4096, 3072));
    for (const QPoint corner : {QPoint(0, 0), QPoint(4095, 0), QPoint(0, 3071), QPoint(4095, 3071)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
    // Offsets from the centre (2048, 1536), with y growing downwards: (2748, 836) lies up on the
    // right, (1348, 2236) down on the left. In an upside-down picture the spheres would move to
    // the other two quarters, and the alpha check would meet the transparent background.
    const QColor upper = image.pixelColor(2048 + 700, 1536 - 700),
                 lower = image.pixelColor(2048 - 700, 1536 + 700);
    EXPECT_EQ(upper.alpha(), 255);
    EXPECT_GT(upper.red(), upper.blue() + 50) << "the red sphere belongs at the top right";
    EXPECT_GT(lower.blue(), lower.red() + 50);
    GlTestScene::savePicture(image.scaledToWidth(1024, Qt::SmoothTransformation),
                             QStringLiteral("gl-saved-image-4096"));
}

TEST_F(GlImage, ASmallImageHasItsSizeAndItsBytesInRgbaOrder)
{
    m_view->addModel(QStringLiteral("Sphere"), {0, 0, 0}, {1, 0, 0, 1}, 4.0f);
    const QImage image = m_view->imageWithSize({10, 10});
    ASSERT_EQ(image.size(), QSize(10, 10));
    ASSERT_EQ(image.format(), QImage::Format_RGBA8888);
    // Row 5, byte 5 * 4 = 20: the pixel (5, 5) beside the centre, which the sphere must cover
    // completely to give alpha 255.
    const uchar *pixel = image.constScanLine(5) + 5 * 4;
    // With blue first, as in a B, G, R, A layout, this byte would be near zero and pixel[2] high.
    EXPECT_GT(pixel[0], 100); // red first
    EXPECT_LT(pixel[1], 30);
    EXPECT_LT(pixel[2], 30);
    EXPECT_EQ(pixel[3], 255);
}

TEST_F(GlImage, AFileThatCannotBeWrittenIsReportedAndACancelWritesNothing)
{
    QStringList reported;
    GLEngineView::setSaveErrorReporter([&](QWidget *, const QString &message) { reported << message; });
    GLEngineView::setSavePathChooser(
        [](QWidget *) { return QStringLiteral("/nonexistent-folder/view.png"); });
    m_view->saveAsImage();
    // Stops the test here if nothing was reported, since first() needs a non-empty list.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(u"/nonexistent-folder/view.png")) << reported.first().toStdString();

    // An empty path stands for a cancelled dialog. The count must stay at the 1 left by the failed
    // save, as a cancel is not an error.
    GLEngineView::setSavePathChooser([](QWidget *) { return QString(); });
    m_view->saveAsImage();
    EXPECT_EQ(reported.size(), 1);
}

} // namespace
