/*
 * Asks the current context what it supports and hides the answer from the callers. The array
 * locking goes through entries(), which keeps the looked-up functions until another context is
 * current, so a draw costs no new lookup. Lock and unlock calls must come in pairs around a draw,
 * in the same context.
 */
#include "gl/engine/GLEngineGL.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstring>

namespace GLEngineGL {

bool hasRectangleTextures()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context && context->hasExtension(QByteArrayLiteral("GL_ARB_texture_rectangle"));
}

namespace {
using LockArrays = void (*)(GLint, GLsizei);
using UnlockArrays = void (*)();

struct Entries {
    LockArrays lock = nullptr;
    UnlockArrays unlock = nullptr;
};

// The entry points of the current context, looked up once per context.
Entries entries()
{
    static QOpenGLContext *known = nullptr;
    static Entries found;
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (context != known) {
        known = context;
        // Cleared first, so that a context without the extension doesn't inherit the previous
        // one's pointers.
        found = {};
        if (context && context->hasExtension(QByteArrayLiteral("GL_EXT_compiled_vertex_array"))) {
            found.lock = reinterpret_cast<LockArrays>(context->getProcAddress("glLockArraysEXT"));
            found.unlock = reinterpret_cast<UnlockArrays>(context->getProcAddress("glUnlockArraysEXT"));
        }
    }
    return found;
}
} // namespace

void enableBlending()
{
    glEnable(GL_BLEND);
    // Alpha 0.5 over an opaque 1 gives 0.5 * 1 + 1 * 0.5 = 1; with GL_SRC_ALPHA for alpha too it
    // would be 0.75.
    if (QOpenGLContext *context = QOpenGLContext::currentContext())
        context->functions()->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                                  GL_ONE_MINUS_SRC_ALPHA);
}

void lockArrays(GLint first, GLsizei count)
{
    if (const Entries e = entries(); e.lock && e.unlock)
        e.lock(first, count);
}

void unlockArrays()
{
    if (const Entries e = entries(); e.lock && e.unlock)
        e.unlock();
}

} // namespace GLEngineGL
