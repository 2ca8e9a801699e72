#include "gl/globe/views/MapChartDrawing.h"

#include "gl/engine/GLEngineGL.h"

namespace MapChartDrawing {

void beginMarks(bool additive)
{
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_EXT);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glEnable(GL_POINT_SMOOTH);
    // Lines are not smoothed (only points are): smoothing wide lines costs the software renderer
    // most of a frame.
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void endMarks()
{
    glDepthMask(GL_TRUE);
}

} // namespace MapChartDrawing
