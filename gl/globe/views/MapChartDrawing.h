#pragma once
// The OpenGL state of the globe's marks in the scene pass (pins, lines, places): no texture, no
// lighting or colour material, smooth points, blending by the source's alpha (over what lies below,
// or adding to it), and no depth writes, so that the marks never hide one another; the depth test
// stays as it is, so the globe hides the marks on its far side.

namespace MapChartDrawing {

void beginMarks(bool additive);
// Depth writes on again.
void endMarks();

} // namespace MapChartDrawing
