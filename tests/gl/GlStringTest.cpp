// Text textures: their frame, what their picture holds, when their texture is made and dropped, and
// the text drawn with its shadow in a view, with rectangle textures and without.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/engine/views/GLEngineView.h"
#include "tests/gl/GlTestScene.h"
#include "tests/support/GlTestHelpers.h"

#include <QFontMetricsF>
#include <QOpenGLContext>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Follows a text from its measured frame through its rendered picture to a GL texture and finally
// to pixels in a view. The frame and picture tests need no GL context; the texture tests run on a
// fixture with a current one, and the last tests draw through a real view. Many checks compare two
// routes to the same result, such as quick against document layout, or textures made together
// against those made singly, and demand identical pixels. This helper supplies the white text
// attributes they share.
GLEngineTextAttributes font(double points, bool bold = false)
{
    GLEngineTextAttributes attributes;
    attributes.font = QFont(QStringLiteral("DejaVu Sans"));
    attributes.font.setPointSizeF(points);
    attributes.font.setBold(bold);
    attributes.foregroundColor = Qt::white;
    return attributes;
}

TEST(GlStringFrame, ADynamicFrameIsTheTextPlusTheMarginsAndFollowsThem)
{
    GLEngineString string(QStringLiteral("Hello"), font(12));
    const QFontMetricsF metrics(font(12).font);
    const QSizeF frame = string.frameSize();
    // The default margins are 4 at the sides and 2 above and below, counted on both sides: 8 in
    // width and 4 in height.
    EXPECT_NEAR(frame.width() - 8.0, metrics.horizontalAdvance(QStringLiteral("Hello")), 1.5);
    EXPECT_NEAR(frame.height() - 4.0, metrics.height(), 2.0);

    string.setMargins({10, 6});
    // The margins count twice: 2 * (10 − 4) = 12 wider and 2 * (6 − 2) = 8 higher.
    EXPECT_NEAR(string.frameSize().width(), frame.width() + 12.0, 1e-9);
    EXPECT_NEAR(string.frameSize().height(), frame.height() + 8.0, 1e-9);

    // A static frame wins over both margins and text: neither change below may alter its size.
    string.useStaticFrame({200, 40});
    string.setMargins({1, 1});
    EXPECT_EQ(string.frameSize(), QSizeF(200, 40));
    string.setStringWithAttributes(QStringLiteral("A much longer text"), font(12));
    EXPECT_EQ(string.frameSize(), QSizeF(200, 40));
    string.useDynamicFrame();
    // Back in dynamic mode, the frame must be measured from the current text, not restored from
    // the time before the static frame.
    EXPECT_GT(string.frameSize().width(), frame.width());
}

TEST(GlStringPicture, BoxAndFrameLineAppearOnlyWhenOpaqueAndTheShadowAlways)
{
    GLEngineString plain(QStringLiteral("Mg"), font(20));
    // No box or frame line colour is given, and the defaults must leave the edge pixels fully
    // transparent.
    const QImage bare = plain.renderedImage();
    EXPECT_EQ(bare.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(bare.pixelColor(bare.width() - 1, bare.height() / 2).alpha(), 0);
    // The shadow: dark, translucent pixels around the white glyphs.
    int shadow = 0;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x) {
            const QColor c = bare.pixelColor(x, y);
            // The lower alpha bound skips the faint fringe of the blur, the upper one solid glyph
            // pixels. The luminance limit keeps out the glyphs' smoothed edges, which are
            // translucent but light.
            shadow += c.alpha() > 20 && c.alpha() < 200 && GlTestScene::luminance(c) < 60 ? 1 : 0;
        }
    EXPECT_GT(shadow, 20);

    // The last two colours are the box and the frame line: red at column 0, blue at column 2,
    // which is still within the left margin of 4 and so clear of the glyphs.
    GLEngineString boxed(QStringLiteral("Mg"), font(20), Qt::white, QColor(0, 0, 200), QColor(255, 0, 0));
    const QImage framed = boxed.renderedImage();
    EXPECT_EQ(framed.pixelColor(0, framed.height() / 2), QColor(255, 0, 0));
    EXPECT_EQ(framed.pixelColor(2, framed.height() / 2), QColor(0, 0, 200));
}

TEST(GlStringPicture, AnInlineImageSitsInTheLine)
{
    QImage swatch(16, 16, QImage::Format_RGB32);
    swatch.fill(QColor(0, 200, 0));
    // An image run has no text of its own; the swatch takes the place of the glyphs in the line.
    GLEngineString withImage(
        GLEngineAttributedString{{{}, font(12), swatch}, {QStringLiteral("Hi"), font(12), {}}});
    GLEngineString copy(GLEngineAttributedString{{QStringLiteral("Hi"), font(12), {}}});
    // Both strings hold the same text and margins, so the width differs by the swatch's 16 pixels
    // alone.
    EXPECT_NEAR(withImage.frameSize().width(), copy.frameSize().width() + 16.0, 1.5);
    const QImage picture = withImage.renderedImage();
    int green = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 4 + 16 + 2; ++x)
            green += picture.pixelColor(x, y) == QColor(0, 200, 0) ? 1 : 0;
    // 224 of the swatch's 256 pixels, which leaves two columns of 16 for the shadow to tint.
    EXPECT_GE(green, 16 * 14); // the swatch, less what the text's shadow may cover
}

// A plain run in a static frame is laid out without a document; its picture is the document's to
// the bit, over the cases that lay out or blend differently: short, long, wrapped, broken inside a
// word, accented, combining marks, right-to-left (centred, left, right) and mixed, empty, blanks,
// bold and italic, sizes, translucent and dark colours, margins, a translucent and an opaque box,
// frame lines, alignments, a second family, the default family, and glyphs that overlap (where the
// text laid over its own shadow would blend in another order).
TEST(GlStringPicture, APlainRunDrawsAsTheDocumentDrawsIt)
{
    struct Case {
        QString text;
        double points;
        bool bold;
        QColor color;
        Qt::Alignment alignment;
        QSizeF frame;
        QSizeF margins;
        // Box and frame line default to zero alpha, so cases that don't name them are drawn
        // without either.
        QColor box = QColor(255, 255, 255, 0);
        QColor border = QColor(255, 255, 255, 0);
        QString family = u"DejaVu Sans"_s;
    };
    // This red doubles as the switch for italics in the loop below, so a new case using it becomes
    // italic too.
    const QColor white(255, 255, 255), pale(255, 250, 200, 160), red(200, 30, 30);
    const QSizeF card(160, 50), none(0, 0);
    const std::vector<Case> cases{
        {u"Anna"_s, 12, true, white, Qt::AlignHCenter, card, none},
        {u"Johann Friedrich Wilhelm von Hohenzollern"_s, 12, true, white, Qt::AlignHCenter, card, none},
        {u"Maria Magdalena Müller-Lüdenscheidt"_s, 12, false, white, Qt::AlignHCenter, card, none},
        {u"Hubertusburgschlossverwaltungsangestellter"_s, 12, true, white, Qt::AlignHCenter, card, none},
        {u"Zoë Ødegård Łukasz Çelik"_s, 12, true, white, Qt::AlignHCenter, card, none},
        {u"Ångström e\u0301 n\u0303o"_s, 14, false, white, Qt::AlignHCenter, card, none},
        {u"\u05D3\u05D5\u05D3 \u05DC\u05D5\u05D9"_s, 12, true, white, Qt::AlignHCenter, card, none},
        {u""_s, 12, true, white, Qt::AlignHCenter, card, none},
        {u"  Karl   der  Große  "_s, 12, true, white, Qt::AlignHCenter, card, none},
        {u"\u05D3\u05D5\u05D3 \u05DC\u05D5\u05D9 \u05D1\u05DF \u05D0\u05D1\u05E8\u05D4\u05DD"_s, 12, false,
         white, Qt::AlignLeft, QSizeF(90, 50), none},
        {u"\u05D3\u05D5\u05D3 \u05DC\u05D5\u05D9 \u05D1\u05DF"_s, 12, true, white, Qt::AlignRight,
         QSizeF(90, 50), none},
        {u"Anna (\u05D3\u05D5\u05D3) Levi"_s, 12, true, white, Qt::AlignRight, QSizeF(90, 50), none},
        {u"Li"_s, 7.5, false, white, Qt::AlignHCenter, card, none},
        {u"Eva Brandt"_s, 23, true, white, Qt::AlignHCenter, QSizeF(90, 80), none},
        {u"Joséphine Beauharnais"_s, 12, true, pale, Qt::AlignHCenter, card, none},
        {u"Joséphine Beauharnais"_s, 12, false, red, Qt::AlignLeft, QSizeF(101.5, 47.25), QSizeF(4, 2)},
        {u"Otto von Bismarck-Schönhausen"_s, 10, false, white, Qt::AlignRight, QSizeF(120, 40), QSizeF(3, 1),
         QColor(20, 40, 200, 180), QColor(255, 0, 0)},
        {u"Wilhelmine"_s, 12, true, QColor(0, 0, 0), Qt::AlignHCenter, QSizeF(30, 50), none},
        {u"Friederike Amalie"_s, 12, true, white, Qt::AlignHCenter, QSizeF(100, 50), QSizeF(2, 2),
         QColor(0, 0, 200), QColor(255, 255, 0)},
        {u"Konstantin Alexandrowitsch"_s, 13, false, pale, Qt::AlignHCenter, QSizeF(110, 60), none,
         QColor(255, 255, 255, 0), QColor(255, 255, 255, 0), u"DejaVu Math TeX Gyre"_s},
        {u"Martha Richter"_s, 12, true, white, Qt::AlignHCenter, QSizeF(100, 50), none,
         QColor(255, 255, 255, 0), QColor(255, 255, 255, 0), u"Sans Serif"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        GLEngineTextAttributes attributes = font(c.points, c.bold);
        attributes.font.setFamily(c.family);
        attributes.font.setItalic(c.color == red);
        attributes.foregroundColor = c.color;
        attributes.alignment = c.alignment;
        GLEngineString string(c.text, attributes, white, c.box, c.border);
        string.useStaticFrame(c.frame);
        string.setMargins(c.margins);
        const QImage quick = string.renderedImage();
        // The same string object draws both pictures, so that the layout route is the only
        // difference between them.
        const QImage document = string.renderedImage(GLEngineString::TextDrawing::Document);
        ASSERT_EQ(quick.size(), document.size());
        // Compares pixel for pixel with no tolerance; a different rounding in a single blend is
        // enough to fail.
        EXPECT_TRUE(quick == document);
    }
}

// The key is kept between asks: every change of the look must give the key a string made that way
// has, and one that differs from the key before.
TEST(GlStringLook, TheKeyFollowsEveryChangeOfTheLook)
{
    struct Change {
        const char *name;
        std::function<void(GLEngineString &)> apply;
    };
    // The last entry changes no setting: merely measuring a dynamic frame is expected to alter the
    // key, so a key taken before frameSize() does not match one taken after it.
    const Change changes[] = {
        {"text", [](GLEngineString &s) { s.setStringWithAttributes(u"Otto"_s, font(12)); }},
        {"font", [](GLEngineString &s) { s.setStringWithAttributes(u"Anna"_s, font(12, true)); }},
        {"text colour", [](GLEngineString &s) { s.setTextColor(Qt::red); }},
        {"box", [](GLEngineString &s) { s.setBoxColor(QColor(0, 0, 200)); }},
        {"frame line", [](GLEngineString &s) { s.setBorderColor(QColor(255, 0, 0)); }},
        {"margins", [](GLEngineString &s) { s.setMargins(QSizeF(1, 1)); }},
        {"static frame", [](GLEngineString &s) { s.useStaticFrame(QSizeF(100, 50)); }},
        {"a dynamic frame measured", [](GLEngineString &s) { s.frameSize(); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        GLEngineString string(u"Anna"_s, font(12)), madeThatWay(u"Anna"_s, font(12));
        // Asking before the change puts a key in store, so a setter that fails to discard it is
        // caught by the comparison below.
        const QString before = string.lookKey();
        c.apply(string);
        // This string has not been asked for its key yet, so its key is worked out after the
        // change and cannot be stale.
        c.apply(madeThatWay);
        EXPECT_NE(string.lookKey(), before);
        EXPECT_EQ(string.lookKey(), madeThatWay.lookKey());
    }
    GLEngineString string(u"Anna"_s, font(12)), dynamic(u"Anna"_s, font(12));
    // The way back matters too: after a static frame and a return to dynamic, the key must equal
    // that of a string that was dynamic throughout, with no trace of the 100 by 50 frame.
    string.useStaticFrame(QSizeF(100, 50));
    const QString inStaticFrame = string.lookKey();
    string.useDynamicFrame();
    EXPECT_NE(string.lookKey(), inStaticFrame);
    EXPECT_EQ(string.lookKey(), dynamic.lookKey());
}

TEST(GlStringPicture, StringsOfOneLookShareOnePictureAndTheOthersKeepTheirOwn)
{
    GLEngineTextAttributes red = font(12, true);
    red.foregroundColor = QColor(200, 0, 0);
    // The strings differ from the first in one respect at a time: nothing, the colour, the weight,
    // or a single letter of the name.
    GLEngineString first(u"Anna Schmidt"_s, font(12, true)), same(u"Anna Schmidt"_s, font(12, true)),
        otherColour(u"Anna Schmidt"_s, red), notBold(u"Anna Schmidt"_s, font(12)),
        otherName(u"Anna Schmitt"_s, font(12, true));
    // Equal frames and margins for the whole set, so that these cannot be what separates the
    // looks.
    for (GLEngineString *string : {&first, &same, &otherColour, &notBold, &otherName}) {
        string->useStaticFrame(QSizeF(100, 50));
        string->setMargins(QSizeF(0, 0));
    }
    // The first string is listed twice, at 0 and 5, so repeats within one request are covered as
    // well.
    const std::vector<GLEngineString *> strings{&first, &same, &otherColour, &notBold, &otherName, &first};
    const std::vector<QImage> images = GLEngineString::textureImages(strings);
    ASSERT_EQ(images.size(), strings.size());
    // Equal cache keys mean that the images share their data; equal pixels in two separate copies
    // would not satisfy this.
    EXPECT_EQ(images[1].cacheKey(), images[0].cacheKey());
    EXPECT_EQ(images[5].cacheKey(), images[0].cacheKey());
    for (std::size_t i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares with the picture the string gives by itself, which also proves that results
        // come back in the order of the request.
        EXPECT_TRUE(images[i] == strings[i]->textureImage());
        // Entries 2 to 4 are the other colour, the lighter weight and the other name.
        if (i >= 2 && i <= 4)
            EXPECT_FALSE(images[i] == images[0]);
    }
}

class GlStringTexture : public GlTestFixture {};

TEST_F(GlStringTexture, ChangesDropTheTextureButAnUnchangedFrameModeKeepsIt)
{
    GLEngineString string(QStringLiteral("Text"), font(12));
    string.genTexture();
    const unsigned name = string.texName();
    ASSERT_NE(name, 0u);
    // The texture takes whole pixels, so a fractional frame is rounded up: a width of 40.2 needs
    // 41.
    EXPECT_EQ(string.texSize(),
              QSizeF(std::ceil(string.frameSize().width()), std::ceil(string.frameSize().height())));
    string.useDynamicFrame(); // already dynamic
    // Asking for the mode already in use must not throw the texture away, or it would have to be
    // made afresh for nothing.
    EXPECT_EQ(string.texName(), name);
    string.setTextColor(Qt::red); // the glyphs keep their own colour, the texture goes all the same
    EXPECT_EQ(string.texName(), 0u);
    // The name must be gone from GL too; setting the member to 0 alone would leak the texture.
    // This needs the context to be current still.
    EXPECT_FALSE(glIsTexture(name));
}

// The pixels of a string's texture, read back (rectangle or square target alike).
QImage texturePixels(const GLEngineString &string)
{
    // The string must have its texture and the context be current. glGetTexImage writes the
    // complete level, so this buffer has to match the texture's real size.
    QImage image(string.texSize().toSize(), QImage::Format_RGBA8888);
    glBindTexture(string.textureTarget(), string.texName());
    // Rows of four-byte pixels are multiples of 4 long, so this alignment adds no padding and
    // agrees with QImage's own rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(string.textureTarget(), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image;
}

TEST_F(GlStringTexture, TexturesMadeTogetherAreThoseMadeOneByOne)
{
    // Long and short names, wrapped in a static frame, a box, a dynamic frame, one already made.
    std::vector<std::unique_ptr<GLEngineString>> strings;
    const QStringList names{u"Anna"_s,
                            u"Johann Friedrich Wilhelm von Hohenzollern"_s,
                            u"Zoë Ødegård"_s,
                            u"Li"_s,
                            u"Maria Magdalena Müller-Lüdenscheidt"_s,
                            u"Eva"_s,
                            u"Karl der Große"_s,
                            u"Ü"_s,
                            u"Joséphine"_s};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Even positions are bold, so both weights occur in one batch.
        auto string = std::make_unique<GLEngineString>(names[i], font(12, i % 2 == 0));
        // Positions 2, 5 and 8 keep their dynamic frames; the others get the static one, in which
        // long names wrap.
        if (i % 3 != 2) {
            string->useStaticFrame(QSizeF(100, 50));
            string->setMargins(QSizeF(0, 0));
        }
        if (i == 4)
            string->setBoxColor(QColor(20, 40, 200, 180));
        strings.push_back(std::move(string));
    }
    // Made ahead of the batch, so that one entry arrives with a texture already in place.
    strings[5]->genTexture();
    const unsigned madeBefore = strings[5]->texName();
    std::vector<GLEngineString *> batch;
    for (const auto &string : strings)
        batch.push_back(string.get());
    // A null entry must be passed over without upsetting the rest of the batch.
    batch.push_back(nullptr);
    GLEngineString::genTextures(batch);
    EXPECT_EQ(strings[5]->texName(), madeBefore) << "a string with a texture keeps it";

    for (std::size_t i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(names[qsizetype(i)].toStdString());
        GLEngineString &string = *strings[i];
        ASSERT_NE(string.texName(), 0u);
        // Read before the texture is deleted and made again; both readings go through the same
        // function, so only the way of making it differs.
        const QImage together = texturePixels(string);
        string.deleteTexture();
        string.genTexture();
        const QImage alone = texturePixels(string);
        EXPECT_EQ(together.size(), alone.size());
        EXPECT_TRUE(together == alone);
        // Agreement between the two textures would not reveal a fault common to both, so the
        // picture itself is the third witness. It is converted because the readback is in R, G, B,
        // A bytes.
        EXPECT_TRUE(alone == string.renderedImage().convertToFormat(QImage::Format_RGBA8888));
    }
}

TEST_F(GlStringTexture, WithoutACurrentContextTheTextureStaysUntilOneIsFound)
{
    GLEngineString string(QStringLiteral("Text"), font(12));
    string.genTexture();
    const unsigned name = string.texName();
    ASSERT_NE(name, 0u);
    // Without a current context GL cannot delete anything. The string therefore has to keep the
    // name; forgetting it would leave the texture with nobody able to free it.
    m_gl->context()->doneCurrent();
    string.deleteTexture();
    EXPECT_EQ(string.texName(), name);
    ASSERT_TRUE(m_gl->makeCurrent());
    EXPECT_TRUE(glIsTexture(name));
    // The same call, repeated with the context current, now does the deletion.
    string.deleteTexture();
    EXPECT_EQ(string.texName(), 0u);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(GlStringTexture, WithoutAContextNoTextureIsMade)
{
    m_gl->context()->doneCurrent();
    GLEngineString string(QStringLiteral("Text"), font(12));
    // Drawing makes a missing texture on demand, so it must cope with having no context and leave
    // the name at 0.
    string.drawAtPoint({0, 0});
    EXPECT_EQ(string.texName(), 0u);
}

// A view that draws one string in a top-down projection over a grey background.
class StringView final : public GLEngineView {
public:
    void draw() override
    {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom is height() and top is 0, so y grows downwards and one unit is one pixel of the
        // view, as in a QImage.
        glOrtho(0, width(), height(), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Without blending, the transparent parts of the texture would not let the grey show
        // through.
        GLEngineGL::enableBlending();
        glColor4f(1, 1, 1, 1);
        if (string)
            string->drawAtPoint({20, 20});
    }
    // Borrowed, and may be null: the view then draws its background only.
    GLEngineString *string = nullptr;
};

// Where, from `from` on along a line, the value first falls to `level` (between two pixels).
double crossing(const std::function<double(int)> &value, int from, int to, double level)
{
    for (int i = from; i < to; ++i) {
        const double a = value(i), b = value(i + 1);
        // Finds falling edges only and interpolates between the two pixels: 0.9 at 10 and 0.1 at
        // 11 cross 0.5 at 10 + 0.4 / 0.8 = 10.5. As value(i + 1) is read up to `to`, that index
        // must itself be valid. Without a crossing the result is −1.
        if (a >= level && b < level)
            return i + (a - level) / (a - b);
    }
    return -1.0;
}

TEST(GlStringInView, TheTextIsUprightWithItsShadowThreePixelsDownAndRight)
{
    // One run of this test has rectangle textures hidden by Mesa (MESA_EXTENSION_OVERRIDE).
    const bool rectanglesHidden = qEnvironmentVariableIsSet("ARBORLY_GL_RECTANGLES_HIDDEN");
    auto *view = new StringView;
    const auto host = GlTestScene::showInHost(view, {300, 120});
    // A filled square, whose shadow's edges can be measured.
    GLEngineString square(QString(QChar(0x25A0)), font(48));
    GLEngineString label(QStringLiteral("Shadow"), font(24, true));
    view->string = &square;
    // This first frame also makes the square's texture, whose target is checked below.
    const QImage picture = view->grabFramebuffer();
    // The extension check asks GL, so it runs with the view's context current.
    view->makeCurrent();
    EXPECT_EQ(GLEngineGL::hasRectangleTextures(), !rectanglesHidden);
    view->doneCurrent();
    EXPECT_EQ(square.textureTarget(), unsigned(rectanglesHidden ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE_EXT));
    GlTestScene::savePicture(
        picture,
        QString::fromLatin1(rectanglesHidden ? "gl-string-shadow-square-textures" : "gl-string-shadow"));

    // The texture shows the string's picture unscaled and upright at (20, 20), as it lies over the
    // grey background.
    QImage expected(picture.size(), QImage::Format_RGB32);
    // The clear colour 0.5 as a byte: 0.5 * 255 = 127.5, rounded to 128.
    expected.fill(QColor(128, 128, 128));
    const QImage own = square.renderedImage();
    {
        // The inner scope ends the painter before the expected picture is read.
        QPainter painter(&expected);
        painter.drawImage(20, 20, own);
    }
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            worst = std::max(
                worst, GlTestScene::colourDistance(picture.pixelColor(x, y), expected.pixelColor(x, y)));
    EXPECT_LE(worst, 24) << "the drawn text differs from its picture";

    // In that picture the shadow's edges lie 3 pixels right of and below the square's: a symmetric
    // blur keeps an edge's half-way point where the edge was.
    QRect text;
    // Grows a rectangle around the solid, nearly white pixels, which leaves out the shadow and the
    // smoothed edge.
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (GlTestScene::luminance(own.pixelColor(x, y)) > 230 && own.pixelColor(x, y).alpha() == 255)
                text |= QRect(x, y, 1, 1);
    // Fails early if too little was found, since the centre and edges of this rectangle steer the
    // measurements below.
    ASSERT_GT(text.width(), 12);
    auto coverage = [&](int x, int y) { return own.pixelColor(x, y).alpha() / 255.0; };
    // Weighted by alpha, so that a transparent pixel counts as 0 whatever colour it holds. Red
    // alone is enough because the text is white and the shadow dark.
    auto whiteness = [&](int x, int y) {
        return own.pixelColor(x, y).redF() * own.pixelColor(x, y).alphaF();
    };
    // Lines through the middle of the square meet its edges squarely and stay away from the
    // corners, where the blur would round the profile.
    const int row = text.center().y(), column = text.center().x();
    // Edges at pixel boundaries: a pixel's centre is half a pixel in.
    const double textRight =
        crossing([&](int x) { return whiteness(x, row); }, column, own.width() - 1, 0.5) + 0.5;
    const double textBottom =
        crossing([&](int y) { return whiteness(column, y); }, row, own.height() - 1, 0.5) + 0.5;
    // Starts just past the solid square, where the alpha comes from the shadow. The level 0.35 has
    // to be half the shadow's full opacity to mark its edge, so a change to that opacity must be
    // followed here.
    const double shadowRight =
        crossing([&](int x) { return coverage(x, row); }, text.right() + 1, own.width() - 1, 0.35) + 0.5;
    const double shadowBottom =
        crossing([&](int y) { return coverage(column, y); }, text.bottom() + 1, own.height() - 1, 0.35) + 0.5;
    // A crossing that is not found cannot slip through: if both returned −1, the difference would
    // be 0.
    EXPECT_NEAR(shadowRight - textRight, 3.0, 0.3);
    EXPECT_NEAR(shadowBottom - textBottom, 3.0, 0.3);

    // Only saves a picture of ordinary text to look at; nothing is checked on it.
    view->string = &label;
    GlTestScene::savePicture(
        view->grabFramebuffer(),
        QString::fromLatin1(rectanglesHidden ? "gl-string-label-square-textures" : "gl-string-label"));
}

TEST(GlStringInView, TheTexturesOfAViewsStringsGoWithItsContext)
{
    // Declared outside the inner block so that it outlives the host, the view and their context.
    GLEngineString label(QStringLiteral("Gone"), font(12));
    {
        auto *view = new StringView;
        const auto host = GlTestScene::showInHost(view, {120, 60});
        view->string = &label;
        view->grabFramebuffer();
        EXPECT_NE(label.texName(), 0u);
    }
    // A name left over from the dead context could belong to nothing, or to another texture, in
    // the next one, so the string must have dropped it.
    EXPECT_EQ(label.texName(), 0u);
}

} // namespace
