#pragma once
// The four picture filters of the picture editing sheet, ours on QImage: hue as a rotation of each
// colour about the grey axis, brightness as a gamma power, and noise reduction with sharpening over
// each pixel's 3 by 3 neighbourhood. Each is exactly the identity at its start value (angle 0,
// power 1, noise level 0 and sharpness 0): the image comes back unchanged, pixel for pixel.
// Alpha is kept as it is. Large images are worked on in strips on several threads.

#include <QImage>

struct PictureFilterValues {
    double hueAngle = 0;       // radians
    double brightness = 1.0;   // gamma power: above 1 darkens, below 1 lightens
    double sharpness = 0;      // 0 … 2: how much each pixel is pushed away from its neighbours' mean
    double noiseReduction = 0; // 0 … 0.1: differences from the neighbours' mean below this fraction
                               // of full scale are smoothed away
    bool isIdentity() const;
    bool operator==(const PictureFilterValues &) const = default;
};

namespace PictureFilters {

// The image through hue, gamma and noise reduction, in this order; the same image when the values
// are the identity. A null image stays null.
QImage apply(const QImage &image, const PictureFilterValues &values);

// The single steps, on an image of format ARGB32 (others are converted).
QImage hueAdjust(const QImage &image, double angle);
QImage gammaAdjust(const QImage &image, double power);
QImage noiseReduction(const QImage &image, double noiseLevel, double sharpness);

} // namespace PictureFilters
