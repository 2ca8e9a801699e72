// Full screen as a user meets it: a GL view in the main window of a document from the sample GEDCOM
// goes full screen with its Escape hint, and Escape brings it back to where it was, its textures
// still drawing.

#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineFullScreenWindow.h"
#include "gl/engine/views/GLEngineMeshObject.h"
#include "platform/foundation/LocalizedString.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/sandbox/SandboxScene.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include "app/shell/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A square facing the camera, textured with a red and green checker board.
std::shared_ptr<GLEngineMeshObject> checkerSquare(SandboxView *view)
{
    // Fields of 16 pixels make a board of four by four. Where the sum of the column and row
    // numbers is odd the field is red, so pixel (16, 0) is red and (0, 0) green.
    QImage checker(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.setPixelColor(x, y, ((x / 16) + (y / 16)) % 2 ? QColor(220, 0, 0) : QColor(0, 200, 0));
    // The texture is created in this view's GL context, which must be current for it. The caller
    // therefore has to wait until the view has a context.
    view->makeCurrent();
    const auto texture = view->createTextureForImage(checker, GL_TEXTURE_2D);
    view->doneCurrent();
    auto data = std::make_shared<GLEngineMeshData>();
    const GLEngineVertex corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const GLEngineTextureCoordinate coordinates[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Two triangles that share the diagonal from corner 0 to corner 2. Each vertex is added
    // together with its normal and texture coordinate, which keeps the three sequences equally
    // long.
    for (const int i : {0, 1, 2, 0, 2, 3}) {
        data->addVertex(&corners[i]);
        data->addNormalWithXAndYAndZ(0, 0, 1);
        data->addTextureCoordinate(&coordinates[i]);
    }
    data->endChangingData();
    auto mesh = std::make_unique<GLEngineMesh>(data);
    mesh->setTexture(texture);
    auto object = std::make_shared<GLEngineMeshObject>(view);
    object->addMesh(std::move(mesh));
    object->setPosition({0, 0.6f, 0});
    object->invalidateTranslatedBoundingBox();
    view->addMeshObject(object);
    return object;
}

// The bottom and right of a QRect are its last row and column, hence the inclusive loops. The area
// has to lie within the image.
int countColour(const QImage &image, const QRect &area, const std::function<bool(QColor)> &matches)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += matches(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// The margins leave room for shading and filtering: the board's red of 220 may darken to 121 and
// still count, while its green fields never do.
bool isRed(QColor c)
{
    return c.red() > 120 && c.green() < 60 && c.blue() < 60;
}
bool isWhite(QColor c)
{
    return c.red() > 230 && c.green() > 230 && c.blue() > 230;
}

class GlFullScreen : public SampleDocumentWindow {};

TEST_F(GlFullScreen, EscapeReturnsTheViewToItsPlaceWithItsTexturesAndWithoutTheHint)
{
    // The view in a panel over the main window's content, beside a button that goes first in the layout.
    auto *panel = new QWidget(window());
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Takes index 0, so a view put back at the front of the layout would fail the index check
    // after Escape.
    layout->addWidget(new QWidget(panel));
    auto *view = new SandboxView(panel);
    layout->addWidget(view, 1);
    panel->setGeometry(300, 120, 480, 400);
    panel->show();
    view->setTargetRotation({0, 0, 0});
    view->setTargetDistance(3.0f);
    view->addModel(QStringLiteral("Sphere"), {0, -0.6f, 0}, {0.3f, 0.6f, 1.0f, 1.0f});
    // Visibility alone is not enough: checkerSquare makes the view's context current, so it must
    // exist by then.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->isVisible() && view->context() != nullptr; }));
    const auto square = checkerSquare(view);
    view->settleCamera();
    // Taken in the panel's coordinates, to be compared once the view is back in the layout.
    const QRect before = view->geometry();
    // Proves that the texture draws before the switch; without it, a later failure could not be
    // blamed on the change of window.
    EXPECT_GT(countColour(view->grabFramebuffer(), view->rect(), isRed), 100);
    screenshot(QStringLiteral("gl-fullscreen-before"));

    view->openAsFullScreen();
    GLEngineFullScreenWindow *full = view->fullScreenWindow();
    ASSERT_NE(full, nullptr);
    view->openAsFullScreen(); // a second time opens no second window
    EXPECT_EQ(view->fullScreenWindow(), full);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Showing and resizing the window takes effect through the event loop, so the size is waited
    // for and printed if it never arrives.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return full->isVisible() && view->size() == screen.size(); }))
        << view->width() << "×" << view->height();
    EXPECT_EQ(full->geometry(), screen);
    EXPECT_EQ(view->window(), full);
    view->settleCamera();
    const QImage fullPicture = view->grabFramebuffer();
    GlTestScene::savePicture(fullPicture, QStringLiteral("gl-fullscreen"));
    EXPECT_EQ(fullPicture.size(), screen.size());
    EXPECT_GT(countColour(fullPicture, QRect(10, 10, 400, 30), isWhite), 100) << "the Escape hint";
    EXPECT_GT(countColour(fullPicture, fullPicture.rect(), isRed), 1000) << "the texture in the new window";
    // White pixels alone would also appear if the raw key were drawn, so the key must resolve to
    // something other than itself.
    EXPECT_NE(localizedString(QStringLiteral("_GLEngineView_PressEscToQuitFullscreen")),
              QStringLiteral("_GLEngineView_PressEscToQuitFullscreen"));

    // The state, the parent and the layout position are checked at once, without running the event
    // loop, so leaving full screen has to restore them before the key event returns.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isFullScreen());
    EXPECT_EQ(view->parentWidget(), panel);
    EXPECT_EQ(layout->indexOf(view), 1);
    // The geometry only settles when the layout has run again, so this one is waited for.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->geometry() == before; }))
        << view->geometry().x() << "," << view->geometry().y() << " " << view->width() << "×"
        << view->height();
    const QImage after = view->grabFramebuffer();
    // Demands exactly zero, so the scene itself must draw nothing white in this strip.
    EXPECT_EQ(countColour(after, QRect(10, 10, 300, 30), isWhite), 0) << "the hint is gone";
    EXPECT_GT(countColour(after, after.rect(), isRed), 100) << "the texture still draws";
    screenshot(QStringLiteral("gl-fullscreen-after"));
}

// A window normally destroys its child widgets along with itself, so the view has to be moved back
// to the panel when the window is closed by a route other than Escape.
TEST_F(GlFullScreen, ClosingTheFullScreenWindowReturnsTheViewInsteadOfDestroyingIt)
{
    auto *panel = new QWidget(window());
    auto *layout = new QVBoxLayout(panel);
    auto *view = new SandboxView(panel);
    layout->addWidget(view);
    panel->setGeometry(300, 120, 300, 200);
    panel->show();
    // No texture is made here, so being visible is enough and the context is not waited for.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->isVisible(); }));
    view->openAsFullScreen();
    ASSERT_NE(view->fullScreenWindow(), nullptr);
    view->fullScreenWindow()->close();
    EXPECT_FALSE(view->isFullScreen());
    EXPECT_EQ(view->parentWidget(), panel);
}

} // namespace
