/*
 * Makes an OpenGL context current on an offscreen surface, so that tests can draw without a
 * window. OffscreenGlContext owns the pair, makeCurrentOffscreenContext wraps creation into one
 * result, and GlTestFixture holds that result for the length of a test. Failures travel as Result
 * errors up to the assertion in SetUp.
 */
#include "tests/support/GlTestHelpers.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

OffscreenGlContext::OffscreenGlContext() = default;

OffscreenGlContext::~OffscreenGlContext()
{
    // Releases the context just when it is the current one, so that another context made current
    // since then stays so.
    if (m_context && QOpenGLContext::currentContext() == m_context.get())
        m_context->doneCurrent();
}

Result<void> OffscreenGlContext::create(const QSurfaceFormat &format)
{
    // On a repeated call the old context goes before the surface it was current on is replaced.
    m_context.reset();
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(format);
    m_surface->create();
    if (!m_surface->isValid())
        return Error{
            QStringLiteral("no offscreen surface (is there a display? gl tests run under xvfb-run)")};
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create())
        return Error{QStringLiteral("no OpenGL context could be created")};
    if (!m_context->makeCurrent(m_surface.get()))
        return Error{QStringLiteral("the OpenGL context could not be made current")};
    return success();
}

bool OffscreenGlContext::makeCurrent()
{
    return m_context && m_surface && m_context->makeCurrent(m_surface.get());
}

QOpenGLFunctions *OffscreenGlContext::functions() const
{
    return m_context ? m_context->functions() : nullptr;
}

namespace GlTest {

Result<std::unique_ptr<OffscreenGlContext>> makeCurrentOffscreenContext(const QSurfaceFormat &format)
{
    auto gl = std::make_unique<OffscreenGlContext>();
    // The error is wrapped anew because Result<void> and the returned Result are different types.
    if (const Result<void> created = gl->create(format); !created)
        return Error{created.error()};
    return gl;
}

QString rendererString()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return {};
    // glGetString may return null, which is turned into an empty string.
    const GLubyte *renderer = context->functions()->glGetString(GL_RENDERER);
    return renderer ? QString::fromLatin1(reinterpret_cast<const char *>(renderer)) : QString();
}

} // namespace GlTest

void GlTestFixture::SetUp()
{
    Result<std::unique_ptr<OffscreenGlContext>> gl = GlTest::makeCurrentOffscreenContext();
    ASSERT_TRUE(gl.ok()) << gl.error().toStdString();
    // Reached after the assertion has passed, so value() is there to be moved out.
    m_gl = std::move(gl).value();
}

void GlTestFixture::TearDown()
{
    m_gl.reset();
}
