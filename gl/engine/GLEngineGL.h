#pragma once
// The fixed-function OpenGL and GLU headers of the engine, and the extension entry points it looks
// up at run time in the current context.

#include <GL/glu.h>
#include <qopengl.h> // OpenGL as Qt includes it, so that Qt's headers agree with ours

#ifndef GL_TEXTURE_RECTANGLE_EXT
#define GL_TEXTURE_RECTANGLE_EXT 0x84F5
#endif

namespace GLEngineGL {

// Whether the current context offers rectangle textures ("GL_ARB_texture_rectangle" in its
// extension string); false without a current context.
bool hasRectangleTextures();

// Blending of source over destination by the source's alpha (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) for
// the colour, while the alpha adds up as one layer over another does: drawing over an opaque picture
// keeps it opaque (else the window would show through the view where text is drawn), and over a
// transparent one the result is the premultiplied picture the image read-back expects.
void enableBlending();

// glLockArraysEXT and glUnlockArraysEXT of the current context; nothing where it lacks them.
void lockArrays(GLint first, GLsizei count);
void unlockArrays();

} // namespace GLEngineGL
