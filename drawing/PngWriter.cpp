#include "drawing/PngWriter.h"

#include "platform/foundation/ParallelFor.h"

#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void appendBigEndian32(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

void appendPngChunk(QByteArray &out, const char *type, const QByteArray &content)
{
    appendBigEndian32(out, quint32(content.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(content);
    appendBigEndian32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + start),
                                         uInt(out.size() - start))));
}

// Rows converted to straight RGBA bytes at a time: a chart's picture is tens of megabytes, and a
// band converted by Qt (its rounding, which differs between its code paths and processors) stays
// in the cache until it is compressed, where converting the whole image first does not.
constexpr int bandRows = 16;
// The rows are compressed in stripes of this many, each on its own and on several threads, joined
// into one stream (each but the last ends on a byte boundary without ending the stream). A fixed
// height keeps the file the same whatever the number of processors.
constexpr int stripeRows = 128;

struct Stripe {
    QByteArray deflated;
    uLong adler = 0;
    bool ok = false;
};

Stripe compressStripe(const QImage &image, int top, int rows)
{
    Stripe stripe;
    z_stream stream{};
    // Raw deflate: the stream's header and checksum are written once for all stripes.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return stripe;
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    stripe.deflated.resize(qsizetype(deflateBound(&stream, uLong((rowBytes + 1) * rows))) + 16);
    stream.next_out = reinterpret_cast<Bytef *>(stripe.deflated.data());
    stream.avail_out = uInt(stripe.deflated.size());
    stripe.adler = adler32(0, nullptr, 0);
    const bool last = top + rows == image.height();
    QByteArray row(rowBytes + 1, '\0'); // filter type 0 first: the row as it is
    uchar *const pixels = reinterpret_cast<uchar *>(row.data()) + 1;
    int status = Z_OK;
    for (int bandTop = top; bandTop < top + rows && status == Z_OK; bandTop += bandRows) {
        const int count = std::min(bandRows, top + rows - bandTop);
        // A view of the band's rows, converted on its own.
        const QImage band =
            QImage(image.constScanLine(bandTop), image.width(), count, image.bytesPerLine(), image.format())
                .convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < count && status == Z_OK; ++y) {
            std::memcpy(pixels, band.constScanLine(y), size_t(rowBytes));
            stripe.adler =
                adler32(stripe.adler, reinterpret_cast<const Bytef *>(row.constData()), uInt(row.size()));
            stream.next_in = reinterpret_cast<Bytef *>(row.data());
            stream.avail_in = uInt(row.size());
            const bool end = bandTop + y + 1 == top + rows;
            status = deflate(&stream, !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
        }
    }
    deflateEnd(&stream);
    stripe.ok = last ? status == Z_STREAM_END : status == Z_OK;
    stripe.deflated.truncate(stripe.deflated.size() - qsizetype(stream.avail_out));
    return stripe;
}

} // namespace

QByteArray PngWriter::pngData(const QImage &picture, std::size_t maxThreads)
{
    if (picture.isNull())
        return {};
    // A band is a view of the image's rows: formats with a colour table are converted first.
    const QImage image = picture.colorCount() > 0 ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian32(header, quint32(image.width()));
    appendBigEndian32(header, quint32(image.height()));
    header.append(char(8));             // bits per channel
    header.append(char(6));             // colour type: RGBA
    header.append(QByteArray(3, '\0')); // deflate, adaptive filtering, no interlace
    appendPngChunk(out, "IHDR", header);

    const int stripeCount = (image.height() + stripeRows - 1) / stripeRows;
    std::vector<Stripe> stripes;
    stripes.resize(size_t(stripeCount));
    parallelFor(size_t(stripeCount),
                [&](size_t begin, size_t end) {
                    for (size_t i = begin; i < end; ++i) {
                        const int top = int(i) * stripeRows;
                        stripes[i] = compressStripe(image, top, std::min(stripeRows, image.height() - top));
                    }
                },
                {.maxThreads = maxThreads});

    const qsizetype rowBytes = qsizetype(image.width()) * 4 + 1;
    QByteArray compressed("\x78\x01", 2); // deflate, 32 KiB window, fastest
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < stripeCount; ++i) {
        const Stripe &stripe = stripes[size_t(i)];
        if (!stripe.ok)
            return {};
        compressed.append(stripe.deflated);
        const int rows = std::min(stripeRows, image.height() - i * stripeRows);
        adler = adler32_combine(adler, stripe.adler, z_off_t(rowBytes * rows));
    }
    appendBigEndian32(compressed, quint32(adler));
    appendPngChunk(out, "IDAT", compressed);
    appendPngChunk(out, "IEND", {});
    return out;
}
