// The 3D tree's widget-free pieces: the colour rule of the boxes, the shared mesh data of boxes and
// tubes and their merged corners, where the name overlay hangs, which selection record wins, where a
// tube becomes a line and which stacked boxes leave no light.

#include "gl/engine/GLEngineGeometryUtils.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/tree/VirtualTree_ColorRule.h"
#include "gl/tree/VirtualTree_Geometry.h"
#include "gl/tree/VirtualTree_IndexedMesh.h"
#include "gl/tree/VirtualTree_SharedMeshData.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"
#include "tests/support/DocumentFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

namespace {

using namespace VirtualTree_ColorRule;

// Compares the four channels one by one within 1e-4, which leaves room for colours that went
// through QColor's 16-bit channels. The text in what names the failing table row, because all rows
// share these four checks.
void expectColour(GLEngineColor actual, GLEngineColor expected, const char *what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-4) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4) << what;
}

GLEngineColor rgba(const QColor &c)
{
    return {float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
}

// Fixture for the colour rules. The tests in it give dates as text such as "01.01.1900", so the
// date parser must have its formats before a person gets a date.
class TreeColorRule : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The formats belong to DateParser and not to this object, so they are set only when there
        // are none yet and formats already in place are kept.
        if (DateParser::dateFormats().isEmpty())
            DateParser::setStandardDateFormats();
    }
    // Gives the inputs for one rule with a range of 1900 to 2000 and a highest age of 100, so that
    // an age in years reads as a percentage. Tests that need other ends or the darkening overwrite
    // those fields in the returned copy.
    Inputs inputs(int rule) const
    {
        Inputs in;
        in.personColor = rule;
        // The names run against time: lastBirthDate holds the early end of the range and
        // firstBirthDate the late end. Swapping them would turn the colour scale round.
        in.lastBirthDate = QDateTime(QDate(1900, 1, 1), QTime(12, 0));
        in.firstBirthDate = QDateTime(QDate(2000, 1, 1), QTime(12, 0));
        in.maxPersonAge = 100.0f;
        return in;
    }
};

TEST_F(TreeColorRule, EachRuleGivesItsColour)
{
    Person *man = person(QStringLiteral("Karl"));
    Person *woman = person(QStringLiteral("Anna"), {}, true);
    Person *undated = person(QStringLiteral("Otto"));
    Label *label = ContextOperations::createNewLabel(context());
    // QColor rounds each channel to 16 bits, so 0.25 is off by less than 0.00001, well inside the
    // tolerance of expectColour.
    ASSERT_TRUE(label->setColor(QColor::fromRgbF(0.25, 0.5, 0.75)));
    woman->setLabel(label);

    const GLEngineColor manColour = rgba(ColorAdditions::manColor().toRgb());
    const GLEngineColor womanColour = rgba(ColorAdditions::womanColor().toRgb());
    const GLEngineColor white{1, 1, 1, 1};
    // One row: the rule's number, the person, the generation passed along with the person, and the
    // colour that must come out.
    struct Case {
        int rule;
        Person *who;
        int generation;
        GLEngineColor expected;
        const char *what;
    };
    // The man has no label, so rules 2 and 7 are each run with and without one: rule 2 falls back
    // to the gender colour, rule 7 to white. The rows for 3 and 42 pin down that an unknown number
    // gives defaultColor, be it a gap between known rules or far beyond them.
    const Case cases[] = {
        {0, man, 0, manColour, "gender, a man"},
        {0, woman, 0, womanColour, "gender, a woman"},
        {2, woman, 0, {0.25f, 0.5f, 0.75f, 1.0f}, "label"},
        {2, man, 0, manColour, "no label: gender"},
        {7, woman, 0, {0.25f, 0.5f, 0.75f, 1.0f}, "label or white, with a label"},
        {7, man, 0, white, "label or white, without"},
        {5, man, 0, white, "white"},
        {6, man, 3, rgba(ColorAdditions::colorForHierarchicalLevel(3).toRgb()), "generation"},
        {1, undated, 0, defaultColor, "birth date, none"},
        {4, undated, 0, defaultColor, "age, no birth date"},
        {3, man, 0, defaultColor, "no such rule"},
        {42, man, 0, defaultColor, "no such rule"},
    };
    for (const Case &c : cases)
        expectColour(colorForPerson(*c.who, c.generation, inputs(c.rule)), c.expected, c.what);
}

TEST_F(TreeColorRule, BirthDatesRunFromBlueToYellowAndTheDeadAreDarker)
{
    Person *earliest = person(QStringLiteral("A"));
    earliest->setBirthDate(QStringLiteral("01.01.1900"));
    Person *middle = person(QStringLiteral("B"));
    middle->setBirthDate(QStringLiteral("01.01.1950"));
    Person *latest = person(QStringLiteral("C"));
    latest->setBirthDate(QStringLiteral("01.01.2000"));
    latest->setDeathDate(QStringLiteral("01.01.2010"));
    Inputs in = inputs(1);
    // The ends of the range are the persons' own parsed dates and not the noon values from
    // inputs(), so the earliest lies at exactly 0 and the latest at exactly 1 whatever time of day
    // the parser gives.
    in.lastBirthDate = earliest->birthDateAsDate();
    in.firstBirthDate = latest->birthDateAsDate();

    expectColour(colorForPerson(*earliest, 0, in), {0, 0, 1, 1}, "the earliest born");
    // From 1900 to 1950 there are 18262 days and from 1900 to 2000 there are 36524, so the middle
    // person lies at one half, between blue (0, 0, 1) and yellow (1, 1, 0).
    const GLEngineColor half = colorForPerson(*middle, 0, in);
    EXPECT_NEAR(half.r, 0.5, 0.01);
    EXPECT_NEAR(half.b, 0.5, 0.01);
    expectColour(colorForPerson(*latest, 0, in), {1, 1, 0, 1}, "the latest born");
    // Darkening multiplies red, green and blue by 0.35 and leaves alpha alone: (1, 1, 0, 1)
    // becomes (0.35, 0.35, 0, 1). It needs a death date, which only the latest born has here.
    in.showDeadPersonsDarker = true;
    expectColour(colorForPerson(*latest, 0, in), {0.35f, 0.35f, 0, 1}, "the latest born, dead");
    expectColour(colorForPerson(*earliest, 0, in), {0, 0, 1, 1}, "a living person stays as he is");

    // Everyone dated born on one day divides by nothing: the earliest colour.
    in.firstBirthDate = in.lastBirthDate;
    // Switched off again so that this check sees the plain scale colour.
    in.showDeadPersonsDarker = false;
    expectColour(colorForPerson(*earliest, 0, in), {0, 0, 1, 1}, "one birth date");
}

TEST_F(TreeColorRule, AgesRunFromYellowToBlueAndTheUnknownAgeGetsTheDefaultDarkenedWhenDead)
{
    Person *old = person(QStringLiteral("Old"));
    old->setBirthDate(QStringLiteral("01.01.1900"));
    old->setDeathDate(QStringLiteral("01.01.1975"));
    Inputs in = inputs(4);
    const GLEngineColor c = colorForPerson(*old, 0, in);
    // The share is computed from the person's own age, divided by the 100 that inputs() sets as
    // maxPersonAge. The expected colour therefore follows however the age is rounded, and the next
    // line only makes sure that it is near 75 years.
    const double t = old->getPersonsAge(nullptr) / 100.0;
    EXPECT_NEAR(t, 0.75, 0.01);
    // Red and green fall together while blue rises: at 0.75 the colour is (0.25, 0.25, 0.75). The
    // young end is yellow and the old end blue.
    expectColour(c, {float(1 - t), float(1 - t), float(t), 1.0f}, "75 of 100 years");

    // A death date alone gives no age, so the default colour (0.8, 0.3, 0.3) is used, and being
    // dead still darkens it: 0.8 times 0.35 is 0.28 and 0.3 times 0.35 is 0.105.
    Person *undatedDead = person(QStringLiteral("Gone"));
    undatedDead->setDeathDate(QStringLiteral("01.01.1800"));
    in.showDeadPersonsDarker = true;
    expectColour(colorForPerson(*undatedDead, 0, in), {0.8f * 0.35f, 0.3f * 0.35f, 0.3f * 0.35f, 1.0f},
                 "no birth date, dead");
}

namespace Meshes = VirtualTree_SharedMeshData;

// Reads the mesh's raw bytes as corners, which works because a corner is three packed floats, 12
// bytes. The pointer leads into the mesh's data, so the mesh must stay alive and unchanged while
// it is used.
const GLEngineVertex *vertices(const GLEngineMeshData &data)
{
    return reinterpret_cast<const GLEngineVertex *>(data.verticesData().constData());
}
const GLEngineVertex *normals(const GLEngineMeshData &data)
{
    return reinterpret_cast<const GLEngineVertex *>(data.normalData().constData());
}

TEST(TreeSharedMeshes, TheFiveNamedPiecesAndTheBoxModelsWithoutModels)
{
    // The pieces come in a fixed order that other tests rely on by index: 0 the men's box, 1 the
    // women's, 2 the picture box.
    const auto all = Meshes::build(1, 100.0f);
    ASSERT_EQ(all.size(), 5u);
    QStringList names;
    for (const auto &data : all)
        names << data->name();
    EXPECT_EQ(names, QStringList({Meshes::manBoxName, Meshes::womanBoxName, Meshes::boxForPictureName,
                                  Meshes::connectionName, Meshes::bendConnectionName}));
    // Model 1: a rounded cube for men and a sphere for women, read from our resources.
    EXPECT_GT(all[0]->vertexCount(), 0);
    EXPECT_GT(all[1]->vertexCount(), 0);
    // Comparing the raw corner bytes shows that the two boxes were not filled from one and the
    // same model.
    EXPECT_NE(all[0]->verticesData(), all[1]->verticesData());

    // With box model 6 the two person boxes are left out and do not appear as empty entries, so
    // the picture box moves up to index 0. Code using the list must look at names, not at fixed
    // places.
    const auto noModels = Meshes::build(6, 100.0f);
    ASSERT_EQ(noModels.size(), 3u);
    EXPECT_EQ(noModels[0]->name(), Meshes::boxForPictureName);
    EXPECT_FALSE(Meshes::modelFilesForBoxModel(-1));
    EXPECT_EQ(Meshes::modelFilesForBoxModel(3)->second,
              QStringLiteral("3D Models/Family3DChart/Figure Woman.3ds"));
}

TEST(TreeSharedMeshes, ThePictureBoxFacesOutwardWithThePictureUprightOnTheSides)
{
    const auto box = Meshes::boxForPicture();
    // Six faces of two triangles with three corners each make 36. The check stops the test here,
    // since the loops below read 36 entries through raw pointers.
    ASSERT_EQ(box->vertexCount(), 36);
    const GLEngineVertex *v = vertices(*box);
    const GLEngineVertex *n = normals(*box);
    const auto *uv =
        reinterpret_cast<const GLEngineTextureCoordinate *>(box->textureCoordinateData().constData());
    // Texture coordinates lie in a buffer of their own, so its length is checked apart from the
    // corner count before uv is read.
    ASSERT_EQ(box->textureCoordinateData().size(), qsizetype(36 * sizeof(GLEngineTextureCoordinate)));
    for (int t = 0; t < 12; ++t) {
        const GLEngineVertex a = GLEngineGeometryUtils::substractVector(&v[3 * t + 1], &v[3 * t]);
        const GLEngineVertex b = GLEngineGeometryUtils::substractVector(&v[3 * t + 2], &v[3 * t]);
        // Despite its name, dotProduct is used for the vector at right angles to both edges, whose
        // direction follows the order of the triangle's corners.
        const GLEngineVertex cross = GLEngineGeometryUtils::dotProduct(&a, &b);
        // The ordinary scalar product of that vector with the stored normal. It is positive when
        // the corner order and the normal agree on which side is the front, so lighting and face
        // culling see the same side.
        const float facing = cross.x * n[3 * t].x + cross.y * n[3 * t].y + cross.z * n[3 * t].z;
        EXPECT_GT(facing, 0.0f) << "triangle " << t << " turns inwards";
        for (int k = 0; k < 3; ++k) {
            const GLEngineVertex &p = v[3 * t + k];
            // The corner's distance from the origin measured along the face's normal is 0.5 for a
            // cube of edge 1 centred on the origin.
            EXPECT_FLOAT_EQ(std::abs(p.x * n[3 * t].x + p.y * n[3 * t].y + p.z * n[3 * t].z), 0.5f);
            // On the side faces the upper edge (y = 0.5) carries v = 0.
            if (n[3 * t].y == 0.0f) {
                // Only the four side faces are checked, those whose normal has no y part. There v
                // is 0 at the top edge and 1 at the bottom, so the picture's first row must be its
                // upper one.
                EXPECT_EQ(uv[3 * t + k].t, p.y > 0 ? 0.0f : 1.0f) << "triangle " << t;
            }
        }
    }
}

TEST(TreeSharedMeshes, TubesFollowTheThicknessWhileTheBendStaysFortyUnitsHigh)
{
    // The thickness is in hundredths of the radius: 0, 100 and 200 give radii 0, 1 and 2. A
    // thickness of 0 must still give the full number of corners, with the tube shrunk to its axis.
    for (const float thickness : {0.0f, 100.0f, 200.0f}) {
        const auto straight = Meshes::connection(thickness);
        const auto bent = Meshes::bendConnection(thickness);
        ASSERT_EQ(straight->vertexCount(), 108);
        ASSERT_EQ(bent->vertexCount(), 72);
        // The tube runs along x from -1 to 1 whatever its thickness, so a transform can stretch it
        // to any length by scaling x alone.
        const GLEngineCube box = straight->boundingBox();
        EXPECT_FLOAT_EQ(box.start.x, -1.0f);
        EXPECT_FLOAT_EQ(box.end.x, 1.0f);
        EXPECT_NEAR(box.end.z, thickness / 100.0f, 1e-5) << thickness;
        const GLEngineVertex *v = vertices(*bent);
        // Starts above any height in the mesh, so the first corner found in the middle replaces
        // it.
        float middleLow = 1e9f;
        for (int i = 0; i < 72; ++i) {
            // Corners at x = 0 form the ring at the top of the bend, and the others belong to the
            // two ends, which rise no higher than the radius. The exact comparison relies on the
            // middle being stored as a true zero.
            if (v[i].x == 0.0f)
                middleLow = std::min(middleLow, v[i].z);
            else
                EXPECT_LE(v[i].z, thickness / 100.0f + 1e-5f);
        }
        // The axis in the middle stays at 40, so the ring's lowest corner lies one radius below
        // it: 39 for thickness 100 and 38 for 200.
        EXPECT_NEAR(middleLow, 40.0f - thickness / 100.0f, 1e-4) << thickness;
    }
    // Every side's two triangles face outwards (their normal points away from the axis).
    const auto tube = Meshes::connection(100.0f);
    const GLEngineVertex *v = vertices(*tube);
    for (int t = 0; t < 36; ++t) {
        const GLEngineVertex a = GLEngineGeometryUtils::substractVector(&v[3 * t + 1], &v[3 * t]);
        const GLEngineVertex b = GLEngineGeometryUtils::substractVector(&v[3 * t + 2], &v[3 * t]);
        const GLEngineVertex cross = GLEngineGeometryUtils::dotProduct(&a, &b);
        // The x part is set to zero because only the direction away from the x axis counts. What
        // remains points from the axis to the middle of the triangle.
        const GLEngineVertex centre{0, (v[3 * t].y + v[3 * t + 1].y + v[3 * t + 2].y) / 3,
                                    (v[3 * t].z + v[3 * t + 1].z + v[3 * t + 2].z) / 3};
        EXPECT_GT(cross.y * centre.y + cross.z * centre.z, 0.0f) << "triangle " << t;
    }
}

TEST(TreeOverlayFrame, ItHangsTwentyPixelsBelowItsPointAndStaysFivePixelsInside)
{
    const QSize view(800, 600);
    const QSizeF text(100, 40);
    // One row: the point counted upwards from the lower edge, an optional picture size and the
    // frame, which is counted downwards from the upper edge.
    struct Case {
        QPointF point; // from the lower-left corner
        std::optional<QSizeF> picture;
        QRectF expected;
        const char *what;
    };
    // In the first row the text of 100 by 40 grows by 20 each way to 120 by 60. The point at 400
    // from below is 200 from above, plus 20 gives y = 220, and half the width to the left gives x
    // = 340. At the right edge x is 800 - 5 - 120 = 675, at the bottom y is 600 - 5 - 60 = 535.
    // Both pictures widen the frame by 70, but only the tall one raises it.
    const Case cases[] = {
        {{400, 400}, std::nullopt, {340, 220, 120, 60}, "centred, 20 below"},
        {{400.4, 399.6}, std::nullopt, {340, 220, 120, 60}, "the point rounded"},
        {{10, 590}, std::nullopt, {5, 30, 120, 60}, "near the left edge"},
        {{790, 400}, std::nullopt, {675, 220, 120, 60}, "near the right edge"},
        {{400, 20}, std::nullopt, {340, 535, 120, 60}, "near the bottom"},
        {{400, 700}, std::nullopt, {340, 5, 120, 60}, "above the view"},
        {{400, 400}, QSizeF(64, 128), {305, 220, 190, 140}, "a picture twice as tall as wide"},
        {{400, 400}, QSizeF(128, 64), {305, 220, 190, 60}, "a wide picture leaves the height"},
    };
    // In the small view checked after these rows, x is 100 - 5 - 120 = -25 and y is 50 - 5 - 60 =
    // -15. The frame may thus start outside the view, since the limits at the left and top give
    // way.
    for (const Case &c : cases)
        EXPECT_EQ(VirtualTree_Geometry::nameOverlayFrame(c.point, text, c.picture, view), c.expected)
            << c.what;
    // Too small a view: the right and bottom rules win.
    EXPECT_EQ(VirtualTree_Geometry::nameOverlayFrame({50, 50}, text, std::nullopt, QSize(100, 50)),
              QRectF(-25, -15, 120, 60));
}

TEST(TreePickRecords, TheNearestFarSideWinsAndOnlyTheBufferIsRead)
{
    const std::uint32_t max = 0xffffffffu;
    // Four records of four words, as OpenGL's selection mode writes them for one name each: the
    // number of names, the nearest depth, the farthest depth and the name.
    const std::uint32_t buffer[16] = {1, 10, 500, 7, 1, 5, 300, 9, 1, 2, 300, 4, 1, 0, max, 2};
    // Names 9 and 4 both have the farthest depth 300. The earlier record wins although 4 has the
    // smaller nearest depth, so the nearest depth has no say.
    EXPECT_EQ(VirtualTree_Geometry::nearestHitName(buffer, 16, 4), 9u) << "the first of equal far sides";
    EXPECT_EQ(VirtualTree_Geometry::nearestHitName(buffer, 16, 1), 7u);
    EXPECT_EQ(VirtualTree_Geometry::nearestHitName(buffer + 12, 4, 1), std::nullopt)
        << "never the largest depth";
    EXPECT_EQ(VirtualTree_Geometry::nearestHitName(buffer, 16, 0), std::nullopt);
    // A count beyond the buffer reads only the records it holds.
    EXPECT_EQ(VirtualTree_Geometry::nearestHitName(buffer, 8, 100), 9u);
}

// The eye at the origin looking down −z, 600 pixels high at 60°: 519.6 pixels per unit at depth 1.
// A tube of radius 1 scaled to 0.03 across is 31.18 units deep exactly a pixel thick.
TEST(TreeThinTubes, ATubeBecomesLinesWhereItIsThinnerThanAPixel)
{
    // The identity matrix puts the eye at the origin. Half the height divided by the tangent of
    // half the angle, 300 / tan 30°, gives the 519.615 checked next.
    const VirtualTree_Geometry::Camera camera = VirtualTree_Geometry::cameraOf(QMatrix4x4(), 600.0f, 60.0f);
    EXPECT_NEAR(camera.pixelsPerUnitAtUnitDepth, 519.615f, 0.01f);
    // The depth at which the tube is one pixel thick: its diameter of 0.06 times 519.615 is 31.18.
    // Nearer than this it is drawn as a tube, farther away as a line.
    const float thinFrom = 2.0f * 0.03f * camera.pixelsPerUnitAtUnitDepth;
    const GLEngineColor colour{0.2f, 0.4f, 0.6f, 0.5f};
    using Part = VirtualTree_Geometry::TubePart;
    struct Case {
        const char *what;
        float first, last; // the depths of the straight tube's ends
        // The share of the tube that stays a tube, from 0 at its first end to 1 at its last, or
        // nothing when all of it becomes lines.
        std::optional<Part> part;
    };
    // Depth changes evenly along a straight tube, so the crossing is found by simple proportion:
    // from 10 to 100 it is (31.18 - 10) / 90 = 0.235. With the ends swapped both differences turn
    // negative and the result is 0.765.
    const auto at = [&](float from, float to) { return (thinFrom - from) / (to - from); };
    const Case cases[] = {
        {"far away: all lines", 100.0f, 200.0f, std::nullopt},
        {"near: all tube", 5.0f, 20.0f, Part{0.0f, 1.0f}},
        {"from near to far", 10.0f, 100.0f, Part{0.0f, at(10.0f, 100.0f)}},
        {"from far to near", 100.0f, 10.0f, Part{at(100.0f, 10.0f), 1.0f}},
        {"from behind the eye", -5.0f, 100.0f, Part{0.0f, at(-5.0f, 100.0f)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Along z, a unit to the side of the eye: from depth `first` to depth `last`.
        QMatrix4x4 transform;
        // Each call multiplies from the right, so a point is scaled first, then turned, then
        // moved. The turn takes x to -z, which puts the mesh's end at x = -1 at depth first and
        // the end at x = 1 at depth last. When first is the larger the x scale is negative and
        // mirrors the tube.
        transform.translate(1.0f, 0.0f, -(c.first + c.last) / 2.0f);
        transform.rotate(90.0f, 0.0f, 1.0f, 0.0f);
        transform.scale((c.last - c.first) / 2.0f, 0.03f, 0.03f);
        // A new list for each case, so that its size tells what this one call added.
        std::vector<VirtualTree_Geometry::LineVertex> lines;
        const std::optional<Part> part = VirtualTree_Geometry::splitTubeIntoLines(
            camera, transform, VirtualTree_SharedMeshData::connectionAxis(), 1.0f, 0.03f, colour, lines);
        // Stops here when only one of the two has a value, so that c.part can be read below.
        ASSERT_EQ(part.has_value(), c.part.has_value());
        if (part) {
            EXPECT_NEAR(part->from, c.part->from, 1e-4f);
            EXPECT_NEAR(part->to, c.part->to, 1e-4f);
        }
        // True when the tube keeps one piece and the rest becomes a line. A part running from 0 to
        // 1 is not a split and must leave no line, while the split and the wholly thin tube both
        // give one line with two ends.
        const bool split = part && (part->from > 0.0f || part->to < 1.0f);
        ASSERT_EQ(lines.size(), part && !split ? 0u : 2u);
        for (const auto &v : lines) {
            const float depth = -v.position.z;
            EXPECT_GE(depth, thinFrom - 1e-3f) << "only the thin part";
            // The share of its pixels the thread covers, and a normal towards the eye.
            EXPECT_NEAR(v.color.a, 0.5f * std::min(1.0f, thinFrom / depth) * 2.0f / 3.14159265f, 1e-4f)
                << depth;
            EXPECT_EQ(v.color.r, colour.r);
            // The line runs along z at x = 1 and the eye is at x = 0, so the direction to the eye
            // at right angles to the line is exactly -x.
            EXPECT_NEAR(v.normal.x, -1.0f, 1e-4f);
            EXPECT_NEAR(v.normal.z, 0.0f, 1e-4f);
        }
        if (split) {
            // The line's thick end may be its first or its second point, depending on which way
            // the tube runs. The smaller depth is the crossing in both cases.
            EXPECT_NEAR(std::min(-lines[0].position.z, -lines[1].position.z), thinFrom, 1e-3f)
                << "the line begins where the tube ends";
        }
    }

    // A bent tube is not split: all lines far away, all tube where any of it is thick.
    std::vector<VirtualTree_Geometry::LineVertex> lines;
    QMatrix4x4 far;
    far.translate(0.0f, 0.0f, -100.0f);
    // The bend lies across the view at depth 100 and rises by 40 times 0.03 = 1.2 towards the eye,
    // so even its top at 98.8 is thinner than a pixel.
    far.scale(5.0f, 0.03f, 0.03f);
    EXPECT_EQ(VirtualTree_Geometry::splitTubeIntoLines(
                  camera, far, VirtualTree_SharedMeshData::bendConnectionAxis(), 1.0f, 0.03f, colour, lines),
              std::nullopt);
    // The axis has three points, so its two pieces give four line ends. Entry 1 is the end of the
    // first piece, the top of the arch.
    ASSERT_EQ(lines.size(), 4u) << "two pieces";
    EXPECT_NEAR(lines[1].position.z, -100.0f + 40.0f * 0.03f, 1e-4f) << "over the arch's top";
    // Must be emptied before the next call, or the four points from the bend above would still be
    // there when the list is expected to be empty.
    lines.clear();
    QMatrix4x4 across;
    across.translate(0.0f, 0.0f, -60.0f);
    across.rotate(90.0f, 0.0f, 1.0f, 0.0f);
    // Now the bend runs from depth 10 to 110, so its near end is thick and its far end thin. A
    // straight tube would be split here, but the bend is kept whole.
    across.scale(50.0f, 0.03f, 0.03f);
    const auto bent = VirtualTree_Geometry::splitTubeIntoLines(
        camera, across, VirtualTree_SharedMeshData::bendConnectionAxis(), 1.0f, 0.03f, colour, lines);
    ASSERT_TRUE(bent.has_value());
    EXPECT_EQ(bent->from, 0.0f);
    EXPECT_EQ(bent->to, 1.0f);
    EXPECT_TRUE(lines.empty());
}

// Every corner of every triangle read back through the indices is the data's corner, bit for bit;
// repeated corners share one index, and only repeated ones.
TEST(TreeIndexedMeshes, EveryCornerComesBackBitForBitFromFewerCorners)
{
    const auto all = Meshes::build(1, 100.0f);
    struct Case {
        std::shared_ptr<GLEngineMeshData> data;
        // The exact number of corners after merging, or -1 where only an upper limit is checked:
        // for the sphere fewer than a third of the corners, less than one per triangle.
        int distinct;
        bool textured;
        const char *what;
    };
    // The rounded cube (98 points, one smoothed normal each), the sphere, the picture box (four
    // corners a face, each face its own normal and coordinates).
    const Case cases[] = {{all[0], 98, false, "rounded cube"},
                          {all[1], -1, false, "sphere"},
                          {all[2], 24, true, "picture box"}};
    for (const Case &c : cases) {
        const VirtualTree_IndexedMesh mesh = VirtualTree_IndexedMesh::of(*c.data);
        const int count = c.data->vertexCount();
        // There is one index for each corner of the source, in the same order, so triangle t is
        // still read from indices 3t to 3t + 2.
        ASSERT_EQ(mesh.indices.size(), std::size_t(count)) << c.what;
        if (c.distinct > 0) {
            EXPECT_EQ(mesh.cornerCount(), c.distinct) << c.what;
        } else {
            EXPECT_LT(mesh.cornerCount(), count / 3) << c.what;
        }
        EXPECT_EQ(mesh.normals.size(), mesh.positions.size()) << c.what;
        // Two floats for each kept corner, or an empty array for a mesh without texture
        // coordinates.
        EXPECT_EQ(mesh.textureCoordinates.size(), c.textured ? std::size_t(mesh.cornerCount()) * 2 : 0u)
            << c.what;
        const char *positions = c.data->verticesData().constData();
        const char *normals = c.data->normalData().constData();
        const char *coordinates = c.data->textureCoordinateData().constData();
        for (int i = 0; i < count; ++i) {
            const std::size_t at = mesh.indices[std::size_t(i)];
            // Stops the test on a bad index, because the comparisons below would read past the end
            // of the arrays with it.
            ASSERT_LT(at, std::size_t(mesh.cornerCount())) << c.what;
            // Compares bytes because == calls 0 and -0 equal. The steps are 12 bytes for three
            // floats here and 8 for the two texture coordinates below.
            EXPECT_EQ(std::memcmp(&mesh.positions[3 * at], positions + 12 * i, 12), 0) << c.what << " " << i;
            EXPECT_EQ(std::memcmp(&mesh.normals[3 * at], normals + 12 * i, 12), 0) << c.what << " " << i;
            if (c.textured) {
                EXPECT_EQ(std::memcmp(&mesh.textureCoordinates[2 * at], coordinates + 8 * i, 8), 0)
                    << c.what << " " << i;
            }
        }
        // No two kept corners alike: nothing that could have merged was left apart.
        std::set<std::vector<float>> kept;
        for (int k = 0; k < mesh.cornerCount(); ++k) {
            // Joins position, normal and, where there is one, texture coordinate into one key. The
            // set compares by value, so two alike corners fall together and make the set smaller
            // than cornerCount().
            std::vector<float> corner(mesh.positions.begin() + 3 * k, mesh.positions.begin() + 3 * k + 3);
            corner.insert(corner.end(), mesh.normals.begin() + 3 * k, mesh.normals.begin() + 3 * k + 3);
            if (c.textured)
                corner.insert(corner.end(), mesh.textureCoordinates.begin() + 2 * k,
                              mesh.textureCoordinates.begin() + 2 * k + 2);
            kept.insert(corner);
        }
        EXPECT_EQ(int(kept.size()), mesh.cornerCount()) << c.what;
    }

    // A corner that differs only in its normal, or only in the sign of a zero, stays a corner of its own.
    GLEngineMeshData apart;
    const GLEngineVertex up{0, 0, 1}, down{0, 0, -1};
    // Six corners make two whole triangles, since data with any other remainder is not merged at
    // all. The x value is also used for y, so the negative zero stands in both.
    for (const auto &[x, normal] : std::vector<std::pair<float, GLEngineVertex>>{
             {0.0f, up}, {1.0f, up}, {0.0f, down}, {-0.0f, up}, {1.0f, up}, {0.0f, up}}) {
        apart.addVertexWithXAndYAndZ(x, x, 0.0f);
        apart.addNormal(&normal);
    }
    const VirtualTree_IndexedMesh merged = VirtualTree_IndexedMesh::of(apart);
    // Traced: the first four corners are all new and get 0 to 3, the second (1, up) finds index 1
    // again and the last (0, up) finds index 0. The negative zero keeps its own index 3.
    EXPECT_EQ(merged.indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 1, 0}));

    // Data drawn as it stands: none, normals missing, not whole triangles.
    GLEngineMeshData none, withoutNormals, notTriangles;
    withoutNormals.addVertexWithXAndYAndZ(0, 0, 0);
    withoutNormals.addVertexWithXAndYAndZ(1, 0, 0);
    withoutNormals.addVertexWithXAndYAndZ(0, 1, 0);
    notTriangles.addVertexWithXAndYAndZ(0, 0, 0);
    // Its one corner has a normal, so what rules this mesh out is only that one corner is not a
    // whole triangle.
    notTriangles.addNormal(&up);
    for (const GLEngineMeshData *data : {&none, &withoutNormals, &notTriangles})
        EXPECT_TRUE(VirtualTree_IndexedMesh::of(*data).empty());
}

// Draws in order: which leave less than 1/1024 of their light under the later members of their
// stack, with other objects in between that may or may not reach in front of them.
TEST(TreeStackedBoxes, OnlyBoxesUnderEnoughOfTheirStackWithNothingInFrontBetweenAreHidden)
{
    using VirtualTree_Geometry::StackedDraw;
    // The frame beside overlaps here by a strip 10 wide and 30 high, so the two can meet at a
    // pixel, while away touches neither.
    const QRectF here(100, 100, 40, 40), beside(130, 110, 40, 40), away(400, 100, 40, 40);
    // A stack 10 to 12 units in front of the eye; anything else by where it is and how deep.
    const auto member = [&](int stack, float alpha, QRectF screen = QRectF(100, 100, 40, 40)) {
        // Every member of every stack gets the same depth range, so the depths cannot tell two
        // stacks apart and either may lie in front.
        return StackedDraw{stack, alpha, screen, 10.0f, 12.0f};
    };
    // Stack -1 marks an object that belongs to no stack. It is never hidden itself, but it can
    // stop the members before it from being hidden.
    const auto other = [](QRectF screen, float nearest, float farthest) {
        return StackedDraw{-1, 0.5f, screen, nearest, farthest};
    };
    struct Case {
        const char *what;
        std::vector<StackedDraw> draws;
        int stacks;
        // The places in draws of the members expected to be hidden, in rising order.
        std::vector<int> hidden;
    };
    // Over the first of twelve halves lie eleven, which leave 1/2^11 = 1/2048 of its light. Over
    // the second lie ten and leave exactly 1/1024, which is not less than the limit, so only the
    // first is hidden.
    std::vector<StackedDraw> halves(12, member(0, 0.5f));
    std::vector<StackedDraw> halvesOneShort(11, member(0, 0.5f));
    std::vector<StackedDraw> halvesInFront = halves, halvesBehind = halves, halvesAway = halves;
    // Put right after the first member, so it is drawn before all that should cover that member.
    // At depth 5 to 6 it blocks the later members in the depth test, and the first one still shows
    // through it.
    halvesInFront.insert(halvesInFront.begin() + 1, other(here, 5.0f, 6.0f));
    // Its nearest depth of 12.5 lies beyond the stack's farthest of 12, so it cannot block a later
    // member at any pixel.
    halvesBehind.insert(halvesBehind.begin() + 1, other(here, 12.5f, 14.0f));
    halvesAway.insert(halvesAway.begin() + 1, other(away, 5.0f, 6.0f));
    const Case cases[] = {
        {"under eleven halves: 1/2048", halves, 1, {0}},
        {"under ten halves: 1/1024 is not less", halvesOneShort, 1, {}},
        {"opaque: only the last shows", {member(0, 1.0f), member(0, 1.0f), member(0, 1.0f)}, 1, {0, 1}},
        {"alpha above 1 counts as 1", {member(0, 3.0f), member(0, 1.5f)}, 1, {0}},
        {"something in front in between", halvesInFront, 1, {}},
        {"something wholly behind in between", halvesBehind, 1, {0}},
        {"something elsewhere in between", halvesAway, 1, {0}},
        {"alone: nothing over it", {member(0, 1.0f), member(1, 1.0f)}, 2, {}},
        {"no stack, or one the count leaves out",
         {member(-1, 1.0f), member(-1, 1.0f), member(5, 1.0f), member(5, 1.0f)},
         2,
         {}},
        // Two opaque stacks overlapping at the same depth, their members taking turns: where either
        // lies in front, its own last member shows.
        {"two stacks taking turns",
         {member(0, 1.0f), member(1, 1.0f, beside), member(0, 1.0f), member(1, 1.0f, beside), member(0, 1.0f),
          member(1, 1.0f, beside)},
         2,
         {0, 1, 2, 3}},
        // Where the other lies in front, only its one faint member comes over the first opaque one.
        {"a faint member of an overlapping stack after it",
         {member(0, 1.0f), member(1, 0.1f, beside), member(0, 1.0f), member(1, 0.1f, beside)},
         2,
         {}},
        // Where the single box lies in front, the stacks' later members had passed before it.
        {"a single box over two stacks taking turns",
         {member(0, 1.0f), member(1, 1.0f, beside), member(0, 1.0f), member(1, 1.0f, beside),
          member(2, 0.5f, beside)},
         3,
         {0, 1}},
        {"something of no stack in front right after it",
         {member(0, 1.0f), other(here, 5.0f, 6.0f), member(0, 1.0f)},
         1,
         {}},
        {"something of no stack in front after its later members",
         {member(0, 1.0f), member(0, 1.0f), other(here, 5.0f, 6.0f)},
         1,
         {0}},
    };
    for (const Case &c : cases) {
        // Gives one flag for each draw. The second argument limits which stack numbers count, so a
        // stack 5 with a count of 2 is treated like none.
        const std::vector<bool> hidden =
            VirtualTree_Geometry::hiddenInTheirStacks(c.draws, c.stacks, 1.0f / 1024.0f);
        ASSERT_EQ(hidden.size(), c.draws.size()) << c.what;
        std::vector<int> indices;
        for (std::size_t i = 0; i < hidden.size(); ++i)
            if (hidden[i])
                indices.push_back(int(i));
        EXPECT_EQ(indices, c.hidden) << c.what;
    }
}

// Runs of one stack in one colour, one right after another once the hidden are left out, are drawn
// as their first member with the alpha they blend to.
TEST(TreeStackedBoxes, ARunOfOneStackInOneColourIsDrawnOnceWithTheAlphaItBlendsTo)
{
    using VirtualTree_Geometry::StackedDraw;
    // Place and depth are the same for all draws here, so the rows differ only in stack, alpha,
    // hidden flag and colour.
    const auto draw = [](int stack, float alpha) {
        return StackedDraw{stack, alpha, QRectF(0, 0, 10, 10), 1.0f, 2.0f};
    };
    const std::array<float, 3> red{1.0f, 0.0f, 0.0f}, blue{0.0f, 0.0f, 1.0f},
        negativeZeroRed{1.0f, -0.0f, 0.0f};
    struct Case {
        const char *what;
        std::vector<StackedDraw> draws;
        std::vector<bool> hidden;
        std::vector<std::array<float, 3>> colours;
        // One alpha for each draw: the first of a run carries the alpha of the whole run, and the
        // run's other members and the hidden draws get 0.
        std::vector<float> alphas;
    };
    // A run blends to one minus the product of what each member lets through: three halves give 1
    // - 0.125 = 0.875, and 0.5 with 0.2 gives 1 - 0.5 times 0.8 = 0.6. Alphas are capped at 1 only
    // when members are blended, so a run of one keeps even 3.0. Draws of stack -1 form no runs,
    // and colours must match in the sign of zero too.
    const Case cases[] = {
        {"three halves: one draw of 7/8",
         {draw(0, 0.5f), draw(0, 0.5f), draw(0, 0.5f)},
         {false, false, false},
         {red, red, red},
         {0.875f, 0.0f, 0.0f}},
        {"different alphas", {draw(0, 0.5f), draw(0, 0.2f)}, {false, false}, {red, red}, {0.6f, 0.0f}},
        {"another colour starts a run",
         {draw(0, 0.5f), draw(0, 0.5f), draw(0, 0.5f)},
         {false, false, false},
         {red, blue, blue},
         {0.5f, 0.75f, 0.0f}},
        {"a colour that differs only in the sign of a zero",
         {draw(0, 0.5f), draw(0, 0.5f)},
         {false, false},
         {red, negativeZeroRed},
         {0.5f, 0.5f}},
        {"another stack in between",
         {draw(0, 0.5f), draw(1, 0.5f), draw(0, 0.5f)},
         {false, false, false},
         {red, red, red},
         {0.5f, 0.5f, 0.5f}},
        {"a hidden draw in between is not drawn",
         {draw(0, 0.5f), draw(1, 0.5f), draw(0, 0.5f)},
         {false, true, false},
         {red, red, red},
         {0.75f, 0.0f, 0.0f}},
        {"hidden first", {draw(0, 0.5f), draw(0, 0.5f)}, {true, false}, {red, red}, {0.0f, 0.5f}},
        {"of no stack: as it is",
         {draw(-1, 0.5f), draw(-1, 0.5f), draw(-1, 3.0f)},
         {false, false, false},
         {red, red, red},
         {0.5f, 0.5f, 3.0f}},
        {"alpha above 1 counts as 1 in a run",
         {draw(0, 3.0f), draw(0, 0.5f)},
         {false, false},
         {red, red},
         {1.0f, 0.0f}},
        {"a run of one keeps its alpha",
         {draw(0, 0.3f), draw(1, 3.0f)},
         {false, false},
         {red, red},
         {0.3f, 3.0f}},
    };
    for (const Case &c : cases) {
        const std::vector<float> alphas = VirtualTree_Geometry::alphasOfRuns(c.draws, c.hidden, c.colours);
        ASSERT_EQ(alphas.size(), c.alphas.size()) << c.what;
        for (std::size_t i = 0; i < alphas.size(); ++i)
            EXPECT_FLOAT_EQ(alphas[i], c.alphas[i]) << c.what << ", draw " << i;
    }
}

// Leaving out what hiddenInTheirStacks hides changes no pixel by more than rounding, however the
// stacks and the other objects lie at a pixel: drawn sequences of stacks taking turns, single boxes
// and objects of no stack, each pixel simulated with the depth test (less or equal, depth written)
// and blending, every member of a stack at the stack's depth there.
TEST(TreeStackedBoxes, LeavingOutTheHiddenChangesNoPixelBeyondRoundingWhereverTheStacksLie)
{
    using VirtualTree_Geometry::StackedDraw;
    constexpr float transmittance = 1.0f / 1024.0f;
    // The fixed seed makes every run on one platform test the same scenes, so a failing sequence
    // and pixel can be found again.
    std::mt19937 random(56);
    const auto uniform = [&](float from, float to) {
        return std::uniform_real_distribution<float>(from, to)(random);
    };
    const float alphas[] = {0.2f, 0.5f, 0.8f, 1.0f};
    int sequencesWithHidden = 0;
    for (int sequence = 0; sequence < 60; ++sequence) {
        // Up to four stacks and some single boxes near one another, a few objects of no stack.
        const int stacks = 2 + sequence % 5;
        std::vector<StackedDraw> shapes;
        for (int s = 0; s < stacks; ++s) {
            const float nearest = uniform(10.0f, 12.0f);
            // Alpha stays 0 here because a shape only holds what a stack's members share, its
            // place and depth range. Each draw gets its own alpha after copying the shape.
            shapes.push_back({s, 0.0f, QRectF(uniform(0, 30), uniform(0, 30), 40, 40), nearest,
                              nearest + uniform(0.5f, 2.0f)});
        }
        std::vector<StackedDraw> draws;
        const int count = 20 + int(random() % 60);
        for (int i = 0; i < count; ++i) {
            const bool ofNoStack = random() % 12 == 0;
            // The first stacks often, the last ones seldom: single boxes and short stacks.
            const int s = int(random() % unsigned(stacks * (stacks + 1) / 2));
            // Turns the even random number into a weighted choice: stack 0 gets as many numbers as
            // there are stacks, the next one fewer, the last a single one. With 3 stacks, 0 to 2
            // give stack 0, 3 and 4 give stack 1 and 5 gives stack 2.
            int stack = 0;
            for (int k = stacks, left = s; left >= k; left -= k--)
                ++stack;
            StackedDraw draw = ofNoStack
                                   ? StackedDraw{-1, 0.0f, QRectF(uniform(0, 30), uniform(0, 30), 40, 40),
                                                 uniform(9.0f, 12.0f), 0.0f}
                                   : shapes[std::size_t(stack)];
            // The far depth is built on the random near depth, so it can only be set once the draw
            // exists. It must not be smaller than the near one, because a depth is later picked
            // between them.
            if (ofNoStack)
                draw.farthest = draw.nearest + uniform(0.1f, 3.0f);
            draw.alpha = alphas[random() % 4];
            draws.push_back(draw);
        }
        const std::vector<bool> hidden =
            VirtualTree_Geometry::hiddenInTheirStacks(draws, stacks, transmittance);
        ASSERT_EQ(hidden.size(), draws.size());
        // With nothing hidden both pictures would be the same. Skipping also uses up fewer random
        // numbers, so a change in what gets hidden changes the later scenes too.
        if (std::find(hidden.begin(), hidden.end(), true) == hidden.end())
            continue;
        ++sequencesWithHidden;
        for (int pixel = 0; pixel < 200; ++pixel) {
            // The frames start between 0 and 30 and are 40 wide, so 0 to 70 reaches every part of
            // them and also places where only some overlap.
            const QPointF at(uniform(0, 70), uniform(0, 70));
            std::vector<float> stackDepth(static_cast<std::size_t>(stacks)), colours(draws.size());
            std::vector<bool> stackCovers(static_cast<std::size_t>(stacks));
            for (int s = 0; s < stacks; ++s) {
                const StackedDraw &shape = shapes[std::size_t(s)];
                // One depth for each stack and pixel, picked within the range the stack claims.
                // All its members share it, which lets a later member pass the depth test over an
                // earlier one.
                stackDepth[std::size_t(s)] = uniform(shape.nearest, shape.farthest);
                // The frame only bounds a box on the screen, so one time in five a pixel inside it
                // is left uncovered. The hiding must not count on a stack filling its frame.
                stackCovers[std::size_t(s)] = shape.screen.contains(at) && random() % 5 != 0;
            }
            for (float &colour : colours)
                colour = uniform(0.0f, 1.0f);
            const float background = uniform(0.0f, 1.0f);
            std::vector<float> ownDepth(draws.size());
            std::vector<bool> ownCovers(draws.size());
            for (std::size_t i = 0; i < draws.size(); ++i) {
                // Filled for every draw but read only for those of no stack, each of which has its
                // own depth and covers only half of the pixels in its frame.
                ownDepth[i] = uniform(draws[i].nearest, draws[i].farthest);
                ownCovers[i] = draws[i].screen.contains(at) && random() % 2 == 0;
            }
            // Draws one pixel in one colour channel from back to front of the list, with or
            // without the hidden draws. Both calls use the same depths, covers and colours, so a
            // difference can come only from what was left out.
            const auto picture = [&](bool leaveOut) {
                float colour = background, depth = std::numeric_limits<float>::infinity();
                for (std::size_t i = 0; i < draws.size(); ++i) {
                    if (leaveOut && hidden[i])
                        continue;
                    const int s = draws[i].stack;
                    const bool covers = s >= 0 ? stackCovers[std::size_t(s)] : ownCovers[i];
                    const float d = s >= 0 ? stackDepth[std::size_t(s)] : ownDepth[i];
                    // Only a strictly greater depth fails. Equal depths must pass, or a stack's
                    // later members would never blend over its earlier ones.
                    if (!covers || d > depth)
                        continue;
                    colour = draws[i].alpha * colours[i] + (1.0f - draws[i].alpha) * colour;
                    // Depth is written for translucent draws too, so a faint object in front keeps
                    // out everything drawn behind it afterwards.
                    depth = d;
                }
                return colour;
            };
            // A hidden draw may show less than 1/1024 = 0.000977 of a colour between 0 and 1,
            // which lies just under this limit of 0.25/255 = 0.000980. A larger transmittance
            // would need a larger limit here.
            ASSERT_NEAR(picture(true), picture(false), 0.25f / 255.0f)
                << "sequence " << sequence << ", pixel " << pixel;
        }
    }
    // Not a vacuous pass: most sequences leave something out.
    EXPECT_GT(sequencesWithHidden, 30);
}

} // namespace
