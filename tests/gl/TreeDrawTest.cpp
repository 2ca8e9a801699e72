// The 3D tree on the screen under Xvfb: a couple with three children placed as the layout places
// them, read back and looked at (box and tube colours, the birth-date ramp, backgrounds, fog and
// lights), the box under a real pointer with its name overlay, picking's edges, a changed box
// model, boxes drawn from merged corners and boxes left out under their stacks.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Connection.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/TreeTestScene.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QBuffer>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using GlTestScene::colourDistance;

struct RecordingDelegate final : VirtualTree_3DViewDelegate {
    void boxHovered(VirtualTree_Person *box, VirtualTree_Person *previousBox) override
    {
        reports.emplace_back(box, previousBox);
    }
    void boxClicked(VirtualTree_Person *) override {}
    void boxDoubleClicked(VirtualTree_Person *) override {}
    std::vector<std::pair<VirtualTree_Person *, VirtualTree_Person *>> reports;
};

// The colour with its brightest channel at 1: lighting scales a colour, it does not turn it.
std::array<double, 3> chroma(QColor c)
{
    const double top = std::max({double(c.redF()), double(c.greenF()), double(c.blueF()), 1e-6});
    return {c.redF() / top, c.greenF() / top, c.blueF() / top};
}
double chromaDistance(QColor a, QColor b)
{
    const auto x = chroma(a), y = chroma(b);
    return std::max({std::abs(x[0] - y[0]), std::abs(x[1] - y[1]), std::abs(x[2] - y[2])});
}

class TreeDraw : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (DateParser::dateFormats().isEmpty())
            DateParser::setStandardDateFormats();
        host.context = &context();
        husband = person(QStringLiteral("Adam"), QStringLiteral("Meyer"));
        wife = person(QStringLiteral("Berta"), QStringLiteral("Meyer"), true);
        const char *names[3] = {"Carl", "Dora", "Emil"};
        const char *births[3] = {"01.01.1900", "01.01.1950", "01.01.2000"};
        for (int i = 0; i < 3; ++i) {
            children.push_back(person(QString::fromLatin1(names[i]), QStringLiteral("Meyer"), i == 1));
            children.back()->setBirthDate(QString::fromLatin1(births[i]));
        }
        family(husband, wife, {children[0], children[1], children[2]});
        // Another family elsewhere in the document, unrelated.
        view = new VirtualTree_3DView;
        view->setHostSubViewController(&host);
        view->setDelegate(&delegate);
        shown = GlTestScene::showInHost(view, QSize(800, 600));
        shown->activateWindow();
        ASSERT_TRUE(
            WidgetTest::waitUntil([&] { return view->context() != nullptr && view->isActiveWindow(); }));
        // Frames only when the test asks: the timer would move the boxes behind its back.
        view->stopRendering();
        view->setPointerLocation([] { return QPointF(-1, -1); });
        view->rebuild();
        TreeTestScene::placeAndShow(*view);
        focus = std::make_shared<GLEngineMeshObject>(view);
        focus->setPosition({4.0f, -5.0f, 2.0f});
        view->focusOnMeshObject(focus);
        view->setTargetRotation({15.0f, -25.0f, 0.0f});
        view->setTargetDistance(24.0f);
        TreeTestScene::settle(*view);
    }
    void TearDown() override
    {
        shown.reset();
        DocumentFixture::TearDown();
    }
    VirtualTree_Person *box(const Person *p) { return view->personBoxForPerson(p); }
    // The scene without background, its matrices saved for screenCoordinatesForVertex.
    QImage scene() { return view->imageWithSize(view->size()); }
    QPoint pixelOf(const QImage &image, GLEngineVertex at) const
    {
        const GLEngineVertex s = view->screenCoordinatesForVertex(at);
        return {int(std::lround(s.x)), image.height() - int(std::lround(s.y))};
    }
    QColor colourAt(const QImage &image, GLEngineVertex at) const
    {
        return image.pixelColor(pixelOf(image, at));
    }
    void setting(const char *key, const QVariant &value) { host.settings[QString::fromLatin1(key)] = value; }
    // A box of the person shown at `at` at full size, in its colour with that alpha.
    void addStackedBox(Person *p, GLEngineVertex at, float alpha)
    {
        auto b = std::make_shared<VirtualTree_Person>(view, p, nullptr);
        b->setVisible(true);
        b->resetColor();
        b->setPosition(at);
        b->setTargetPosition(&at);
        b->setScale({1.0f, 1.0f, 1.0f});
        GLEngineColor c = b->personColor();
        c.a = alpha;
        b->setColorForMeshsWithUnassignedColors(c);
        b->invalidateTranslatedBoundingBox();
        view->addMeshObject(std::move(b));
    }
    // A child tube 4 long and thick enough on the screen to stay a tube, in yellow with that alpha.
    void addStackedTube(GLEngineVertex at, GLEngineVertex rotation, float alpha)
    {
        auto t = std::make_shared<VirtualTree_Connection>(nullptr, nullptr, VirtualTree_Connection::childType,
                                                          view);
        t->setVisible(true);
        t->setPosition(at);
        t->setRotation(rotation);
        t->setScale({2.0f, 0.3f, 0.3f});
        t->setColorForMeshsWithUnassignedColors({1.0f, 1.0f, 0.3f, alpha});
        t->invalidateTranslatedBoundingBox();
        view->addMeshObject(std::move(t));
    }
    struct Difference {
        int worst = 0;     // in any channel, of 255
        int differing = 0; // pixels
        int covered = 0;   // pixels drawn in the first
    };
    static Difference differenceOf(const QImage &first, const QImage &second)
    {
        Difference d;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const QColor a = first.pixelColor(x, y), b = second.pixelColor(x, y);
                const int most = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                           std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                d.worst = std::max(d.worst, most);
                d.differing += most > 0 ? 1 : 0;
                d.covered += a.alpha() > 0 ? 1 : 0;
            }
        return d;
    }

    TreeTestHost host;
    RecordingDelegate delegate;
    Person *husband = nullptr;
    Person *wife = nullptr;
    QList<Person *> children;
    VirtualTree_3DView *view = nullptr;
    std::unique_ptr<QWidget> shown;
    std::shared_ptr<GLEngineMeshObject> focus;
};

TEST_F(TreeDraw, TheCoupleStandsAtTheLayoutsPlacesInTheirColoursJoinedByTheGreenTube)
{
    EXPECT_EQ(box(husband)->position().x, 0.0f);
    EXPECT_EQ(box(wife)->position().x, 8.0f);
    for (int i = 0; i < 3; ++i) {
        const GLEngineVertex at = *box(children[i])->targetPosition();
        EXPECT_EQ(at.x, 4.0f);
        EXPECT_EQ(at.y, -10.0f);
        EXPECT_EQ(at.z, 2.0f * float(i));
    }
    ASSERT_EQ(view->nodes().size(), 1u);
    ASSERT_EQ(view->nodes()[0]->connections().size(), 4u) << "a partner tube and three child tubes";

    const QImage picture = scene();
    GlTestScene::savePicture(picture, QStringLiteral("gl-tree-couple"));
    const QColor man = colourAt(picture, box(husband)->position());
    const QColor woman = colourAt(picture, box(wife)->position());
    ASSERT_GT(man.alpha(), 200) << "the man's box is drawn";
    ASSERT_GT(woman.alpha(), 200) << "the woman's box is drawn";
    const QColor manColour = ColorAdditions::manColor(), womanColour = ColorAdditions::womanColor();
    EXPECT_LT(chromaDistance(man, manColour), 0.15) << man.name().toStdString();
    EXPECT_LT(chromaDistance(woman, womanColour), 0.15) << woman.name().toStdString();
    EXPECT_GT(chromaDistance(man, womanColour), 0.2) << "the two colours differ";

    // The partner tube, a quarter of the way from him to her: green.
    const QColor tube = colourAt(picture, {2.0f, 0.0f, 0.0f});
    EXPECT_GT(tube.green(), tube.red() + 30) << tube.name().toStdString();
    EXPECT_GT(tube.green(), tube.blue() + 30) << tube.name().toStdString();
    // Between two boxes with no tube there is nothing.
    EXPECT_EQ(colourAt(picture, {0.0f, -5.0f, 0.0f}).alpha(), 0);
}

TEST_F(TreeDraw, ByBirthDateTheChildrenRunFromBlueToYellowAndTheDeadAreDarker)
{
    setting("personColor", 1);
    view->resetObjectColors();
    TreeTestScene::settle(*view);
    QImage picture = scene();
    GlTestScene::savePicture(picture, QStringLiteral("gl-tree-birth-dates"));
    const QColor first = colourAt(picture, box(children[0])->position());
    const QColor last = colourAt(picture, box(children[2])->position());
    EXPECT_GT(first.blue(), first.red() + 60) << "the earliest born: blue " << first.name().toStdString();
    EXPECT_GT(last.red(), last.blue() + 60) << "the latest born: yellow " << last.name().toStdString();
    EXPECT_GT(last.green(), last.blue() + 60) << last.name().toStdString();

    children[2]->setDeathDate(QStringLiteral("01.01.2010"));
    setting("showDeadPersonsDarker", 1);
    view->resetObjectColors();
    TreeTestScene::settle(*view);
    picture = scene();
    const QColor dead = colourAt(picture, box(children[2])->position());
    EXPECT_LT(GlTestScene::luminance(dead), GlTestScene::luminance(last) / 2) << dead.name().toStdString();
    EXPECT_LT(chromaDistance(dead, last), 0.2) << "darker, the same hue";
}

TEST_F(TreeDraw, BackgroundsFogAndLights)
{
    struct Case {
        int mode;
        QColor top, bottom;
    };
    const QColor paneHeader = ColorAdditions::paneTabHeaderColor().toRgb();
    const Case cases[] = {
        {0, QColor::fromRgbF(paneHeader.redF() * 0.1, paneHeader.greenF() * 0.1, paneHeader.blueF() * 0.1),
         QColor::fromRgbF(paneHeader.redF() * 0.5, paneHeader.greenF() * 0.5, paneHeader.blueF() * 0.5)},
        {1, QColor::fromRgbF(0.8, 0.8, 0.8), QColor(255, 255, 255)},
        {2, QColor(0, 0, 0), QColor::fromRgbF(0.15, 0.15, 0.15)},
    };
    for (const Case &c : cases) {
        setting("BackgroundMode", c.mode);
        const QImage frame = view->grabFramebuffer();
        GlTestScene::savePicture(frame, QStringLiteral("gl-tree-background-%1").arg(c.mode));
        EXPECT_LE(colourDistance(frame.pixelColor(0, 0), c.top), 3) << c.mode;
        EXPECT_LE(colourDistance(frame.pixelColor(frame.width() - 1, 0), c.top), 3) << c.mode;
        EXPECT_LE(colourDistance(frame.pixelColor(0, frame.height() - 1), c.bottom), 4) << c.mode;
    }

    view->makeCurrent();
    setting("BackgroundMode", 2);
    view->drawRect();
    GLfloat fog[4];
    glGetFloatv(GL_FOG_COLOR, fog);
    EXPECT_NEAR(fog[0], 0.075f, 1e-4);
    EXPECT_NEAR(fog[1], 0.075f, 1e-4);
    EXPECT_NEAR(fog[2], 0.075f, 1e-4);
    GLfloat fogStart = 0, fogEnd = 0;
    glGetFloatv(GL_FOG_START, &fogStart);
    glGetFloatv(GL_FOG_END, &fogEnd);
    EXPECT_FLOAT_EQ(fogStart, 175.0f);
    EXPECT_FLOAT_EQ(fogEnd, 250.0f);
    EXPECT_FALSE(glIsEnabled(GL_FOG)) << "fog is for the scene only";

    const auto lightsOn = [] {
        std::vector<int> on;
        for (int i = 0; i < 8; ++i)
            if (glIsEnabled(GLenum(GL_LIGHT0 + i)))
                on.push_back(i);
        return on;
    };
    setting("LightingMode", 3);
    view->drawRect();
    EXPECT_EQ(lightsOn(), (std::vector<int>{0, 1, 2}));
    setting("LightingMode", 1);
    view->drawRect();
    EXPECT_EQ(lightsOn(), (std::vector<int>{0})) << "the lights of the previous mode go out";
    setting("LightingMode", 7);
    view->setupLighting(); // (the frame turns lighting off for its flat overlay at the end)
    EXPECT_TRUE(lightsOn().empty());
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "lighting stays on with only the ambient light";
    view->doneCurrent();
}

TEST_F(TreeDraw, TheBoxUnderThePointerIsReportedAndNamedTwentyPixelsBelowIt)
{
    view->setPointerLocation(nullptr); // the real pointer from here on
    view->grabFramebuffer();           // the matrices of a frame of the view's own size
    const GLEngineVertex man = view->screenCoordinatesForVertex(box(husband)->position());
    const QPoint local(int(std::lround(man.x)), view->height() - int(std::lround(man.y)));
    QCursor::setPos(view->mapToGlobal(local));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->mapFromGlobal(QCursor::pos()) == local; }));

    view->grabFramebuffer();
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0].first, box(husband));
    EXPECT_EQ(delegate.reports[0].second, nullptr);
    EXPECT_EQ(view->objectUnderMouse(), box(husband));
    ASSERT_NE(view->nameOverlayString(), nullptr);
    EXPECT_EQ(view->nameOverlayTargetOpacity(), 1.0f);

    TreeTestScene::settle(*view, 20); // the overlay fades in and moves to the box
    const QImage hovered = view->grabFramebuffer();
    GlTestScene::savePicture(hovered, QStringLiteral("gl-tree-hover"));
    EXPECT_EQ(delegate.reports.size(), 1u) << "no report while the box stays";
    const QRectF frame = view->lastNameOverlayFrame();
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_NEAR(frame.top(), local.y() + 20.0, 1.5);
    EXPECT_NEAR(frame.center().x(), local.x(), 1.5);
    // The overlay darkens the background where it hangs, and its text is white.
    const QRect inside = frame.toRect().adjusted(4, 4, -4, -4);
    int white = 0;
    for (int y = inside.top(); y < inside.bottom(); ++y)
        for (int x = inside.left(); x < inside.right(); ++x)
            white += GlTestScene::luminance(hovered.pixelColor(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(white, 40) << "the name in white";

    // Near the right edge it stays 5 pixels inside.
    focus->setPosition({-8.0f, 0.0f, 0.0f});
    view->setTargetRotation({0, 0, 0});
    TreeTestScene::settle(*view);
    view->grabFramebuffer(); // the man glides away from under the still pointer
    const std::size_t before = delegate.reports.size();
    const GLEngineVertex woman = view->screenCoordinatesForVertex(box(wife)->position());
    ASSERT_GT(woman.x, view->width() - 60) << "the woman stands near the right edge";
    const QPoint womanLocal(int(std::lround(woman.x)), view->height() - int(std::lround(woman.y)));
    QCursor::setPos(view->mapToGlobal(womanLocal));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->mapFromGlobal(QCursor::pos()) == womanLocal; }));
    view->grabFramebuffer();
    EXPECT_EQ(view->objectUnderMouse(), box(wife));
    ASSERT_EQ(delegate.reports.size(), before + 1);
    EXPECT_EQ(delegate.reports.back().first, box(wife));
    TreeTestScene::settle(*view, 20);
    const QImage edge = view->grabFramebuffer();
    GlTestScene::savePicture(edge, QStringLiteral("gl-tree-hover-edge"));
    EXPECT_NEAR(view->lastNameOverlayFrame().right(), view->width() - 5.0, 0.5);

    // Another window becomes active: the hover clears and the delegate hears of it.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !view->isActiveWindow(); }));
    view->grabFramebuffer();
    EXPECT_EQ(view->objectUnderMouse(), nullptr);
    ASSERT_EQ(delegate.reports.size(), before + 2);
    EXPECT_EQ(delegate.reports.back().first, nullptr);
    EXPECT_EQ(delegate.reports.back().second, box(wife));
    EXPECT_EQ(view->nameOverlayTargetOpacity(), 0.0f);
    ASSERT_NE(view->nameOverlayString(), nullptr) << "the last text stays while it fades";
}

TEST_F(TreeDraw, PickingTakesTheNearestBoxNothingOnTheEdgeAndAtMostWhatTheBufferHolds)
{
    // Looking straight along −z at the children, who stand one behind another.
    view->setTargetRotation({0, 0, 0});
    focus->setPosition({4.0f, -10.0f, 0.0f});
    TreeTestScene::settle(*view);
    view->grabFramebuffer();
    const GLEngineVertex s = view->screenCoordinatesForVertex({4.0f, -10.0f, 0.0f});
    view->setPointerLocation([s] { return QPointF(s.x, s.y); });
    view->grabFramebuffer();
    EXPECT_EQ(view->objectUnderMouse(), box(children[2])) << "the nearest of three in a row";

    // Its box is picked within 0.75 of its centre, however large it is drawn.
    box(children[2])->setHighlighted(true);
    TreeTestScene::settle(*view, 40);
    const GLEngineVertex near = view->screenCoordinatesForVertex({4.7f, -10.0f, 4.0f});
    const GLEngineVertex beyond = view->screenCoordinatesForVertex({4.8f, -10.0f, 4.0f});
    view->setPointerLocation([near] { return QPointF(near.x, near.y); });
    view->grabFramebuffer();
    EXPECT_EQ(view->objectUnderMouse(), box(children[2]));
    view->setPointerLocation([beyond] { return QPointF(beyond.x, beyond.y); });
    view->grabFramebuffer();
    EXPECT_NE(view->objectUnderMouse(), box(children[2])) << "0.8 from the centre of the nearest";

    for (const QPointF edge : {QPointF(0.0, s.y), QPointF(s.x, 0.0), QPointF(view->width(), s.y)}) {
        view->setPointerLocation([edge] { return edge; });
        view->grabFramebuffer();
        EXPECT_EQ(view->objectUnderMouse(), nullptr) << edge.x() << "," << edge.y();
    }

    // Twenty boxes in a row overflow the buffer of sixteen records: the hover stays as it was.
    std::vector<std::shared_ptr<VirtualTree_Person>> row;
    {
        std::lock_guard lock(view->handleLock());
        for (int i = 0; i < 20; ++i) {
            auto extra = std::make_shared<VirtualTree_Person>(view, husband, nullptr);
            const GLEngineVertex at{4.0f, -10.0f, -2.0f - 2.0f * float(i)};
            extra->setTargetPosition(&at);
            extra->setPosition(at);
            extra->setVisible(true);
            extra->setScale({1, 1, 1});
            extra->invalidateTranslatedBoundingBox();
            view->addMeshObject(extra);
        }
    }
    view->setPointerLocation([s] { return QPointF(s.x, s.y); });
    view->grabFramebuffer();
    EXPECT_EQ(view->objectUnderMouse(), nullptr) << "the pick overflowed: nothing new";
}

TEST_F(TreeDraw, AnotherBoxModelChangesTheSilhouetteWithoutANewLayout)
{
    const auto silhouette = [&] {
        const QImage picture = scene();
        const QPoint centre = pixelOf(picture, box(husband)->position());
        int pixels = 0;
        for (int y = centre.y() - 40; y <= centre.y() + 40; ++y)
            for (int x = centre.x() - 40; x <= centre.x() + 40; ++x)
                pixels += picture.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        return std::pair(pixels, picture);
    };
    const auto [cube, cubePicture] = silhouette();
    const GLEngineVertex before = *box(husband)->targetPosition();
    setting("boxModel", 2);
    view->resetObjectMeshs();
    EXPECT_EQ(box(husband)->scale().x, 0.0f) << "the new shape grows in";
    TreeTestScene::settle(*view);
    const auto [sphere, spherePicture] = silhouette();
    GlTestScene::savePicture(cubePicture, QStringLiteral("gl-tree-box-model-0"));
    GlTestScene::savePicture(spherePicture, QStringLiteral("gl-tree-box-model-2"));
    EXPECT_EQ(box(husband)->targetPosition()->x, before.x);
    EXPECT_EQ(box(husband)->targetPosition()->y, before.y);
    EXPECT_GT(sphere, 100);
    EXPECT_LT(sphere, cube * 0.95) << "a sphere covers less than a rounded cube";
    EXPECT_EQ(view->sharedMeshData().size(), 5u);
}

// Tubes thinner than a pixel are drawn as lines along them: near tubes stay tubes, pixel for
// pixel; far ones give about the same light as the threads they stand for.
TEST_F(TreeDraw, TubesThinnerThanAPixelBecomeLinesOfAboutTheirLight)
{
    const QImage nearLines = scene();
    EXPECT_EQ(view->thinTubesDrawnAsLines(), 0) << "24 away every tube is more than a pixel thick";
    view->setThinTubesAsLines(false);
    EXPECT_EQ(scene(), nearLines);
    view->setThinTubesAsLines(true);

    view->setTargetDistance(150.0f);
    TreeTestScene::settle(*view);
    const QImage lines = scene();
    EXPECT_EQ(view->thinTubesDrawnAsLines(), 4) << "150 away all four are threads";
    view->setThinTubesAsLines(false);
    const QImage tubes = scene();
    for (VirtualTree_Connection *tube : view->nodes()[0]->connections())
        tube->setVisible(false);
    const QImage boxes = scene();
    GlTestScene::savePicture(lines, QStringLiteral("gl-tree-far-tubes-as-lines"));
    GlTestScene::savePicture(tubes, QStringLiteral("gl-tree-far-tubes"));
    // The light of the tubes over black: all colour channels, by their cover, over the picture
    // without them.
    const auto light = [&](const QImage &picture) {
        double sum = 0.0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y), b = boxes.pixelColor(x, y);
                sum += std::abs(c.redF() * c.alphaF() - b.redF() * b.alphaF()) +
                       std::abs(c.greenF() * c.alphaF() - b.greenF() * b.alphaF()) +
                       std::abs(c.blueF() * c.alphaF() - b.blueF() * b.alphaF());
            }
        return sum;
    };
    const double ofTubes = light(tubes), ofLines = light(lines);
    ASSERT_GT(ofTubes, 0.0) << "the threads are drawn";
    EXPECT_GT(ofLines, ofTubes * 0.7);
    EXPECT_LT(ofLines, ofTubes * 1.4);
}

} // namespace

namespace {

QByteArray png(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(TreeDraw, PicturesCoverTheBoxesAndStandBesideTheNameOneTextureAtATime)
{
    husband->createNewMediaPicture()->setPictureData(png(QColor(220, 30, 30), QSize(64, 128)));
    wife->createNewMediaPicture()->setPictureData(png(QColor(30, 200, 30), QSize(128, 128)));
    setting("showPersonPictures", true);
    view->resetObjectMeshs();
    ASSERT_TRUE(box(husband)->textureForPersonPicture());
    EXPECT_FALSE(box(children[0])->textureForPersonPicture());
    EXPECT_EQ(box(husband)->meshs().size(), 1u);
    TreeTestScene::settle(*view);
    const QImage picture = scene();
    GlTestScene::savePicture(picture, QStringLiteral("gl-tree-pictures"));
    const QColor man = colourAt(picture, box(husband)->position());
    EXPECT_GT(man.red(), man.green() + 60) << "the man's red picture " << man.name().toStdString();
    const QColor woman = colourAt(picture, box(wife)->position());
    EXPECT_GT(woman.green(), woman.red() + 60) << "the woman's green picture " << woman.name().toStdString();

    const std::size_t textures = view->textures().size();
    view->grabFramebuffer();
    for (Person *hovered : {husband, wife, husband}) {
        const GLEngineVertex s = view->screenCoordinatesForVertex(box(hovered)->position());
        view->setPointerLocation([s] { return QPointF(s.x, s.y); });
        view->grabFramebuffer();
        ASSERT_EQ(view->objectUnderMouse(), box(hovered));
        ASSERT_TRUE(view->nameOverlayPersonPicture());
        EXPECT_EQ(view->textures().size(), textures + 1) << "the last picture's texture replaced";
    }
    TreeTestScene::settle(*view, 20);
    const QImage hovered = view->grabFramebuffer();
    GlTestScene::savePicture(hovered, QStringLiteral("gl-tree-hover-picture"));
    const QRectF frame = view->lastNameOverlayFrame();
    // The man's picture, 110 high fitted into 128, shown 64 wide: 128 / 2 × … at least 76 high.
    EXPECT_GE(frame.height(), 76.0);
    const QColor inPicture = hovered.pixelColor(int(frame.right() - 38), int(frame.top() + 38));
    EXPECT_GT(inPicture.red(), inPicture.green() + 60) << inPicture.name().toStdString();
}

// Boxes drawn from their merged corners are the boxes drawn corner by corner, pixel for pixel, in
// every box model, with pictures, and while they are still growing and fading in over each other;
// so are the family's tubes between them.
TEST_F(TreeDraw, BoxesFromMergedCornersArePixelForPixelTheBoxesCornerByCorner)
{
    husband->createNewMediaPicture()->setPictureData(png(QColor(220, 30, 30), QSize(64, 128)));
    const auto same = [&](const char *what) {
        view->setIndexedBoxes(false);
        const QImage byCorners = scene();
        view->setIndexedBoxes(true);
        const QImage merged = scene();
        int covered = 0;
        for (int y = 0; y < merged.height(); ++y)
            for (int x = 0; x < merged.width(); ++x)
                covered += merged.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        EXPECT_GT(covered, 1000) << what << ": the boxes are drawn";
        EXPECT_TRUE(merged == byCorners) << what;
        return merged;
    };
    struct Case {
        int boxModel;
        bool pictures;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false},
                         Case{5, false}, Case{0, true}}) {
        setting("boxModel", c.boxModel);
        setting("showPersonPictures", c.pictures);
        view->resetObjectMeshs();
        TreeTestScene::settle(*view);
        const std::string what =
            "box model " + std::to_string(c.boxModel) + (c.pictures ? " with pictures" : "");
        same(what.c_str());
    }
    // All five boxes at one place, half grown and faint: each blends over the ones before it.
    view->resetObjectMeshs();
    for (const auto &object : view->meshObjects())
        if (auto *b = dynamic_cast<VirtualTree_Person *>(object.get())) {
            const GLEngineVertex at{4.0f, -5.0f, 2.0f};
            b->setPosition(at);
            b->setTargetPosition(&at);
            b->handle(0.1f);
            b->invalidateTranslatedBoundingBox();
        }
    GlTestScene::savePicture(same("stacked, fading in"), QStringLiteral("gl-tree-stacked-fading-in"));
}

// Boxes stacked at two overlapping places, their members taking turns, and a box near them halfway
// through: left out where they cannot show, the picture is the one with every box drawn, up to the
// rounding of the many blends over each other.
TEST_F(TreeDraw, BoxesLeftOutUnderTheirStacksLeaveThePictureAsItWas)
{
    const auto stacked = [&](Person *p, GLEngineVertex at) { addStackedBox(p, at, 0.5f); };
    const GLEngineVertex here{4.0f, -5.0f, 2.0f}, beside{4.6f, -5.3f, 2.0f}, near{4.3f, -4.6f, 2.5f};
    for (int i = 0; i < 40; ++i) {
        stacked(i % 2 ? wife : husband, here);
        stacked(i % 2 ? husband : wife, beside);
        if (i == 20)
            stacked(children[0], near);
    }
    view->setSkipBoxesHiddenInStacks(false);
    const QImage every = scene();
    EXPECT_EQ(view->boxesHiddenInStacks(), 0);
    view->setSkipBoxesHiddenInStacks(true);
    const QImage fewer = scene();
    GlTestScene::savePicture(fewer, QStringLiteral("gl-tree-stacked-boxes"));
    EXPECT_GT(view->boxesHiddenInStacks(), 20);
    EXPECT_LT(view->boxesHiddenInStacks(), 80) << "the last members of each stack are drawn";
    const Difference d = differenceOf(every, fewer);
    EXPECT_GT(d.covered, 2000) << "the stacks are drawn";
    EXPECT_LE(d.worst, 2) << d.differing << " pixels differ";
}

// As the layout leaves them when it shows thousands of boxes at once: stacks taking turns at two
// overlapping places with a short stack drawn after them, and tubes stacked as their ends are,
// fading in one after another; runs of one box or tube. Many of them are left out or drawn once for
// their run, and the picture stays as it was up to the rounding of the many blends.
TEST_F(TreeDraw, StacksUnderLaterShortStacksStackedTubesAndRunsLeaveThePictureAsItWas)
{
    const GLEngineVertex here{4.0f, -5.0f, 2.0f}, beside{4.6f, -5.3f, 2.0f}, near{4.3f, -4.6f, 2.5f};
    struct Case {
        const char *what;
        std::function<void()> build;
        int leastHidden;
        int drawn; // of the objects added, when it is known: the others are hidden or in a run
        int worst; // difference in any channel, of 255
        const char *screenshot;
    };
    const Case cases[] = {
        {"boxes taking turns, then a stack of two over them",
         [&] {
             for (int i = 0; i < 40; ++i) {
                 addStackedBox(i % 2 ? wife : husband, here, 0.5f);
                 addStackedBox(i % 2 ? husband : wife, beside, 0.5f);
             }
             addStackedBox(children[0], near, 0.4f);
             addStackedBox(children[0], near, 0.4f);
         },
         50, -1, 3, "gl-tree-stacks-under-a-short-stack"},
        {"tubes at two places taking turns, each fading in after the one before",
         [&] {
             for (int i = 0; i < 30; ++i) {
                 const float alpha = 0.7f - 0.02f * float(i);
                 addStackedTube(here, {0.0f, 20.0f, 30.0f}, alpha);
                 addStackedTube(beside, {0.0f, -20.0f, 60.0f}, alpha);
             }
         },
         15, -1, 3, "gl-tree-stacked-tubes"},
        // A family's tubes to children who all stand in one place, and its children's boxes of one
        // colour one after another: each run is drawn once.
        {"runs of one box and of one tube one right after another",
         [&] {
             for (int i = 0; i < 12; ++i)
                 addStackedBox(children[0], here, 0.3f);
             for (int i = 0; i < 12; ++i)
                 addStackedBox(children[0], beside, 0.3f);
             for (int i = 0; i < 10; ++i)
                 addStackedTube(near, {0.0f, 20.0f, 30.0f}, 0.2f);
             for (int i = 0; i < 10; ++i)
                 addStackedTube(near, {0.0f, 20.0f, 30.0f}, 0.15f);
         },
         0, 3, 7, "gl-tree-runs-of-one-box-and-tube"},
    };
    for (const Case &c : cases) {
        const std::size_t before = view->meshObjects().size();
        c.build();
        view->setSkipBoxesHiddenInStacks(false);
        const QImage every = scene();
        view->setSkipBoxesHiddenInStacks(true);
        const QImage fewer = scene();
        GlTestScene::savePicture(fewer, QString::fromLatin1(c.screenshot));
        EXPECT_GE(view->boxesHiddenInStacks(), c.leastHidden) << c.what;
        if (c.drawn >= 0) {
            EXPECT_EQ(int(view->meshObjects().size() - before) - view->boxesHiddenInStacks() -
                          view->drawsMergedIntoRuns(),
                      c.drawn)
                << c.what;
        }
        const Difference d = differenceOf(every, fewer);
        EXPECT_GT(d.covered, 2000) << c.what;
        // An 8-bit blend of a layer of alpha a stops up to 1/a steps short of its colour: where many
        // faint layers meet at an edge, a few pixels end a step further apart; a run drawn once
        // blends to its colour at once, up to 1/a steps from the layer-by-layer picture (0.15: 7).
        EXPECT_LE(d.worst, c.worst) << c.what << ": " << d.differing << " pixels differ";
        while (view->meshObjects().size() > before) {
            const std::shared_ptr<GLEngineMeshObject> last = view->meshObjects().back();
            view->removeMeshObject(last);
        }
    }
}

} // namespace
