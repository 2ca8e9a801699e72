#include "drawing/PngWriter.h"

#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <cstring>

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

} // namespace

QByteArray PngWriter::pngData(const QImage &picture)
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

    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return {};
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    QByteArray compressed(qsizetype(deflateBound(&stream, uLong((rowBytes + 1) * image.height()))), Qt::Uninitialized);
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    QByteArray row(rowBytes + 1, '\0'); // filter type 0 first: the row as it is
    uchar *const pixels = reinterpret_cast<uchar *>(row.data()) + 1;
    int status = Z_OK;
    for (int top = 0; top < image.height() && status == Z_OK; top += bandRows) {
        const int rows = std::min(bandRows, image.height() - top);
        // A view of the band's rows, converted on its own.
        const QImage band =
            QImage(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format())
                .convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < rows && status == Z_OK; ++y) {
            std::memcpy(pixels, band.constScanLine(y), size_t(rowBytes));
            stream.next_in = reinterpret_cast<Bytef *>(row.data());
            stream.avail_in = uInt(row.size());
            status = deflate(&stream, top + y + 1 == image.height() ? Z_FINISH : Z_NO_FLUSH);
        }
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return {};
    compressed.truncate(compressed.size() - qsizetype(stream.avail_out));
    appendPngChunk(out, "IDAT", compressed);
    appendPngChunk(out, "IEND", {});
    return out;
}
