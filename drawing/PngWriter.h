#pragma once
// The drawing library's PNG writer: 8-bit RGBA, unfiltered rows at a fast compression level (or, on
// request, rows less their left neighbours compressed as runs).
// Written here rather than by Qt's image writer, which tries every row filter on every row: for a
// chart (mostly empty, flat colours) that costs three times as much for about the same size. The
// stripes of a picture are compressed on helper threads (parallelFor); the bytes do not depend on
// how many took part.

#include <QByteArray>

#include <cstddef>

class QImage;

struct PngWriterOptions {
    // Each row as its bytes less those of the pixel to its left, compressed as runs only: on flat
    // pictures with few colours (charts) several times faster than unfiltered rows, and no larger.
    bool subtractedRuns = false;
    // The most threads compressing stripes (0: parallelFor's default); 1 where the picture is one
    // of many that are written on several threads at once.
    std::size_t maxThreads = 0;
};

class PngWriter final {
public:
    PngWriter() = delete;

    // The image's pixels as QImage::convertToFormat(QImage::Format_RGBA8888) gives them; an
    // empty array for a null image or when compression fails.
    static QByteArray pngData(const QImage &image, const PngWriterOptions &options = {});
};
