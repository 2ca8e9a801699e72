#pragma once
// The drawing library's PNG writer: 8-bit RGBA, unfiltered rows at a fast compression level.
// Written here rather than by Qt's image writer, which tries every row filter on every row: for a
// chart (mostly empty, flat colours) that costs three times as much for about the same size. The
// stripes of a picture are compressed on helper threads (parallelFor); the bytes do not depend on
// how many took part.

#include <QByteArray>

#include <cstddef>

class QImage;

class PngWriter final {
public:
    PngWriter() = delete;

    // The image's pixels as QImage::convertToFormat(QImage::Format_RGBA8888) gives them; an
    // empty array for a null image or when compression fails.
    // maxThreads: the most threads compressing stripes (0: parallelFor's default); 1 where the
    // picture is one of many being written on several threads at once.
    static QByteArray pngData(const QImage &image, std::size_t maxThreads = 0);
};
