// Textures: the target and size an image is uploaded with, what the upload holds, and the view's
// cache of them.

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineView.h"
#include "tests/gl/GlTestScene.h"
#include "tests/support/GlTestHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(GlTextureUpload, SizeAndTargetFollowTheLargestTextureAndTheRectangleExtension)
{
    struct Case {
        const char *what;
        QSizeF image;
        bool rectangles;
        unsigned mode;
        QSizeF size;
    };
    const unsigned rect = GL_TEXTURE_RECTANGLE_EXT, square = GL_TEXTURE_2D;
    // An image over the limit of 2048 is scaled by its longer side, so 4000 x 1000 becomes 2048 x
    // 512. Without rectangle textures the result is a square on the longer side: 300 x 200 becomes
    // 300 x 300.
    const Case cases[] = {
        {"too wide, rectangle", {4000, 1000}, true, rect, {2048, 512}},
        {"as large as allowed", {2048, 2048}, true, rect, {2048, 2048}},
        {"small, rectangle", {300, 200}, true, rect, {300, 200}},
        {"without rectangles: stretched square", {300, 200}, false, square, {300, 300}},
        {"without rectangles, too wide", {4000, 1000}, false, square, {2048, 2048}},
        {"too tall, rectangle", {100, 5000}, true, rect, {2048.0 * 100 / 5000, 2048}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GLEngineTexture::Upload upload = GLEngineTexture::uploadFor(c.image, 2048, rect, c.rectangles);
        EXPECT_EQ(upload.textureMode, c.mode);
        // Sizes may be fractional: 100 x 5000 comes out 2048 * 100 / 5000 = 40.96 wide, hence a
        // comparison with a tolerance.
        EXPECT_NEAR(upload.size.width(), c.size.width(), 1e-9);
        EXPECT_NEAR(upload.size.height(), c.size.height(), 1e-9);
    }
}

class GlTexture : public GlTestFixture {};

// Asks about level 0 of whatever texture is bound to the target, so the caller binds its texture
// first. The start value of -1 satisfies none of the checks below, so a query that GL refuses
// shows up as a failure.
GLint levelParameter(unsigned target, GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(target, 0, name, &value);
    return value;
}

TEST_F(GlTexture, AnImageWithAlphaIsUploadedAsRgbaAndOneWithoutAsRgbTopRowFirst)
{
    // RGB32 has no alpha channel, and the two differently coloured rows tell which way up the
    // upload is.
    QImage opaque(4, 2, QImage::Format_RGB32);
    opaque.fill(Qt::blue);
    for (int x = 0; x < 4; ++x)
        opaque.setPixelColor(x, 0, Qt::red);
    const auto rgb = GLEngineTexture::fromImage(opaque, GL_TEXTURE_RECTANGLE_EXT);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->textureMode(),
              unsigned(GLEngineGL::hasRectangleTextures() ? GL_TEXTURE_RECTANGLE_EXT : GL_TEXTURE_2D));
    rgb->setTexture();
    EXPECT_EQ(levelParameter(rgb->textureMode(), GL_TEXTURE_ALPHA_SIZE), 0);
    EXPECT_GT(levelParameter(rgb->textureMode(), GL_TEXTURE_RED_SIZE), 0);
    // Four bytes for each texel, counted from the texture's size and not the image's: where
    // rectangles are missing, the 4 x 2 image is stretched to 4 x 4 and the read needs 64 bytes
    // instead of 32.
    std::vector<unsigned char> pixels(std::size_t(rgb->size().width() * rgb->size().height() * 4));
    glGetTexImage(rgb->textureMode(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[0], 255); // the first row read back is the image's top row: red
    EXPECT_EQ(pixels[2], 0);
    // The last texel starts four bytes before the end with its red byte; its blue byte is two
    // before the end.
    EXPECT_EQ(pixels[pixels.size() - 4], 0); // the last is blue
    EXPECT_EQ(pixels[pixels.size() - 2], 255);

    QImage translucent(3, 3, QImage::Format_ARGB32);
    translucent.fill(QColor(0, 255, 0, 128));
    const auto rgba = GLEngineTexture::fromImage(translucent, GL_TEXTURE_2D);
    ASSERT_NE(rgba, nullptr);
    rgba->setTexture();
    // Format_ARGB32 carries alpha, so the texture must keep eight bits of it. An odd size of 3 x 3
    // stays as it is for GL_TEXTURE_2D, without rounding up to a power of two.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_ALPHA_SIZE), 8);
    EXPECT_EQ(rgba->size(), QSizeF(3, 3));
}

TEST_F(GlTexture, ANullImageMakesNoTextureAndDeletingTwiceDeletesOnce)
{
    EXPECT_EQ(GLEngineTexture::fromImage(QImage(), GL_TEXTURE_2D), nullptr);
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto texture = GLEngineTexture::fromImage(image, GL_TEXTURE_2D);
    ASSERT_NE(texture, nullptr);
    // Kept apart from the object so that GL can still be asked about the name after the delete.
    const GLuint name = texture->glTextureID();
    // GL calls a generated name a texture once it has been bound, so this also shows that the
    // upload took place.
    EXPECT_TRUE(glIsTexture(name));
    texture->deleteTexture();
    EXPECT_TRUE(texture->hasBeenDeleted());
    EXPECT_FALSE(glIsTexture(name));
    // A new texture may get the freed name; a second delete must leave it alone.
    const auto next = GLEngineTexture::fromImage(image, GL_TEXTURE_2D);
    texture->deleteTexture();
    EXPECT_TRUE(glIsTexture(next->glTextureID()));
}

TEST(GlTextureCache, ResourcesAreSharedByNameMissingOnesAreNotCachedAndAllGoTogether)
{
    auto *view = new GLEngineView;
    const auto host = GlTestScene::showInHost(view, {100, 100});
    // Uploads outside of painting need the view's context made current by hand, and it stays
    // current until the textures have been removed.
    view->makeCurrent();
    const QString name = QStringLiteral("Birth.png");
    const auto first = view->textureForFileName(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fileName(), name);
    // Pointers are compared, so this asks for the same object and not for an equal one. The next
    // lookup names a target as well and still gets the cached texture.
    EXPECT_EQ(view->textureForFileName(name), first);
    EXPECT_EQ(view->textureForFileNameWithTextureMode(name, GL_TEXTURE_2D), first);

    EXPECT_EQ(view->textureForFileName(QStringLiteral("NoSuchImage.png")), nullptr);
    EXPECT_EQ(view->textures().size(), 1u);

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const auto own = view->createTextureForImage(image, GL_TEXTURE_2D);
    const auto again = view->createTextureForImage(image, GL_TEXTURE_2D);
    EXPECT_NE(own, again);
    EXPECT_EQ(view->findTextureForFileName(QString()), nullptr); // made from images: never found by name
    // Birth.png and the two made from the same image; the failed lookup added nothing.
    EXPECT_EQ(view->textures().size(), 3u);
    view->removeTexture(again);
    EXPECT_EQ(view->textures().size(), 2u);

    view->removeAllTextures();
    EXPECT_TRUE(view->textures().empty());
    // The pointers held here are still used after the cache is emptied: each texture knows it has
    // been deleted, and the named one has lost its file name.
    EXPECT_TRUE(first->hasBeenDeleted());
    EXPECT_TRUE(own->hasBeenDeleted());
    EXPECT_TRUE(first->fileName().isEmpty());
    view->doneCurrent();
}

} // namespace
