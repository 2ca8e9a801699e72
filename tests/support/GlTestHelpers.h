#pragma once
// Helpers for OpenGL tests: a current context on an offscreen surface without any window, and the
// renderer's name. They need a display, so such tests are of the gl kind (xvfb-run with Mesa).

#include "platform/foundation/Result.h"

#include <QString>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions;

// Owns a context and its offscreen surface; the context is released before both are destroyed.
class OffscreenGlContext final {
public:
    OffscreenGlContext();
    ~OffscreenGlContext();
    OffscreenGlContext(const OffscreenGlContext &) = delete;
    OffscreenGlContext &operator=(const OffscreenGlContext &) = delete;

    // Creates the surface and the context and makes the context current; the error names the step that
    // failed.
    Result<void> create(const QSurfaceFormat &format = QSurfaceFormat::defaultFormat());

    bool makeCurrent();
    QOpenGLContext *context() const { return m_context.get(); }
    QOffscreenSurface *surface() const { return m_surface.get(); }
    QOpenGLFunctions *functions() const; // of the context; nullptr before create()

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
};

namespace GlTest {

Result<std::unique_ptr<OffscreenGlContext>>
makeCurrentOffscreenContext(const QSurfaceFormat &format = QSurfaceFormat::defaultFormat());

// GL_RENDERER of the current context ("llvmpipe (LLVM …)" under Mesa); empty when none is current.
QString rendererString();

} // namespace GlTest

// A test whose body runs with a current offscreen context (`m_gl`); setting up fails the test
// when no context can be made.
class GlTestFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<OffscreenGlContext> m_gl;
};
