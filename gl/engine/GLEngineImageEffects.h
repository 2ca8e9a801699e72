#pragma once
// Effects on pictures before they become textures.

class QImage;

namespace GLEngineImageEffects {

// The alpha of a premultiplied image blurred (three box blurs, close to a Gaussian blur of that
// radius in pixels) and made black: a drop shadow of whatever was drawn into it.
void blurShadow(QImage &image, double radius);

} // namespace GLEngineImageEffects
