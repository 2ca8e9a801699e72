/*
 * Checks that the fixture's OpenGL context is current and usable, that the renderer's name can be
 * read only while a context is current, and that a cleared colour comes back from an offscreen
 * framebuffer.
 */
#include "tests/support/GlTestHelpers.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <iostream>

namespace {

using GlTestHelpers = GlTestFixture;

TEST_F(GlTestHelpers, ContextIsCurrentAndNamesItsRenderer)
{
    ASSERT_TRUE(m_gl);
    EXPECT_EQ(QOpenGLContext::currentContext(), m_gl->context());
    EXPECT_TRUE(m_gl->context()->isValid());
    const QString renderer = GlTest::rendererString();
    EXPECT_FALSE(renderer.isEmpty());
    std::cout << "GL renderer: " << renderer.toStdString() << std::endl;

    // With no context the name must come back empty; making the context current again must bring
    // back the same name.
    m_gl->context()->doneCurrent();
    EXPECT_TRUE(GlTest::rendererString().isEmpty()) << "no context is current";
    ASSERT_TRUE(m_gl->makeCurrent());
    EXPECT_EQ(GlTest::rendererString(), renderer);
}

TEST_F(GlTestHelpers, ClearColourReadsBack)
{
    QOpenGLFramebufferObject fbo(16, 16);
    ASSERT_TRUE(fbo.isValid());
    ASSERT_TRUE(fbo.bind());
    QOpenGLFunctions *gl = m_gl->functions();
    gl->glViewport(0, 0, 16, 16);

    struct Colour {
        float r, g, b;
        std::array<int, 3> bytes;
    };
    // Two colours in turn, so a pixel left over from the first clear cannot pass the second.
    for (const Colour &colour :
         {Colour{0.2f, 0.4f, 0.6f, {51, 102, 153}}, Colour{1.0f, 0.0f, 0.5f, {255, 0, 128}}}) {
        gl->glClearColor(colour.r, colour.g, colour.b, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        std::array<GLubyte, 4> pixel{};
        gl->glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        ASSERT_EQ(gl->glGetError(), GLenum(GL_NO_ERROR));
        // Channels are scaled by 255: 0.2 gives 51 exactly, but 0.5 gives 127.5, which may be
        // stored as 127 or 128, so a difference of one is allowed.
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(int(pixel[i]) - colour.bytes[i]), 1) << "channel " << i;
        EXPECT_EQ(pixel[3], 255);
    }
    fbo.release();
}

} // namespace
