/*
 * Decodes the stored bytes of a picture medium into images, thumbnails and PNG files, and tells
 * why bytes are no usable picture. The bytes stay in their original format and picture() decodes
 * them again on each call. Decoding goes by content: a PDF header leads to the PDF probe, other
 * bytes to Qt's image reader, then to the Photoshop reader, and last to an archive that wraps file
 * bytes. Thumbnails either scale the full picture or, where the format allows it, have the decoder
 * produce a smaller one. Crop regions are fractions of the upright picture counted from its
 * lower-left corner.
 */
#include "model/MediaPicture.h"

#include "drawing/GraphicsUtilities.h"
#include "model/MediaContainer.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/media/PdfProbe.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <cmath>

namespace {

// Shared by the setter and both key lookups below, so that writing and reading under this key
// reach the same bytes.
const QString pictureDataKey = QStringLiteral("pictureData");

// The first page of a PDF at one pixel per point; null when the bytes are no readable PDF. Read
// by the PDF probe, in a process of its own with a time limit: Qt's PDF library can loop on a
// damaged document.
QImage firstPageOfPdf(const QByteArray &bytes, QString *why = nullptr)
{
    // A failed probe is reported through why, if given, and as a null image. Callers that only
    // want the picture can therefore leave why out.
    const Result<PdfProbe::Document> document = PdfProbe::read(bytes);
    if (!document) {
        if (why)
            *why = document.error();
        return {};
    }
    return document->firstPage;
}

// Photoshop files: the merged image behind the layers, for grey, indexed and RGB pictures of 8
// or 16 bits per channel, raw or PackBits-compressed; null for anything else or a damaged file.
class PsdReader {
public:
    explicit PsdReader(const QByteArray &bytes) : m_bytes(bytes) {}

    // Walks the file front to back: fixed header, three length-prefixed sections, then the merged
    // image. Reads past the end through u16 and u32 answer 0, so a short header fails the
    // signature, size or depth tests instead of needing a check per field.
    QImage read()
    {
        if (!m_bytes.startsWith("8BPS") || u16(4) != 1)
            return {};
        const int channels = u16(12);
        const quint32 height = u32(14);
        const quint32 width = u32(18);
        const int depth = u16(22);
        const int mode = u16(24);
        // Modes 1, 2 and 3 are grey, indexed and RGB, as the pixel loop treats them. The upper
        // bounds also keep width and height within int for QImage.
        if (channels < 1 || channels > 56 || width == 0 || height == 0 || width > 30000 || height > 30000 ||
            (depth != 8 && depth != 16) || (mode != 1 && mode != 2 && mode != 3))
            return {};
        qsizetype pos = 26;
        const qsizetype paletteAt = pos + 4;
        const quint32 paletteLength = u32(pos);
        // The palette holds 256 reds, then 256 greens, then 256 blues, so the highest offset used
        // is 512 + 255 = 767. The section loop then proves these bytes exist, because it must find
        // the next section's length behind them.
        if (mode == 2 && paletteLength < 768)
            return {};
        for (int section = 0; section < 3; ++section) { // colour data, resources, layers
            if (pos + 4 > m_bytes.size())
                return {};
            // Each section is a four-byte length followed by that many bytes. An empty colour
            // section at 26 puts the next one at 30.
            pos += 4 + qsizetype(u32(pos));
        }
        if (pos + 2 > m_bytes.size())
            return {};
        const int compression = u16(pos);
        pos += 2;
        // Colour planes come first and one more is taken as alpha: up to four for RGB, up to two
        // otherwise. Further channels are not unpacked.
        const int used = std::min(channels, mode == 3 ? 4 : 2);
        const qsizetype rowBytes = qsizetype(width) * (depth / 8);
        std::vector<QByteArray> planes(static_cast<size_t>(used));
        if (compression == 0) {
            for (int c = 0; c < used; ++c) {
                // Raw planes lie one behind the other, each a full width by height, so pos moves
                // on by a whole plane.
                const qsizetype length = rowBytes * height;
                if (pos + length > m_bytes.size())
                    return {};
                planes[size_t(c)] = m_bytes.mid(pos, length);
                pos += length;
            }
        } else if (compression == 1) {
            // A table of two-byte row lengths precedes the packed rows. It covers all channels,
            // not just the used ones, so the data starts after channels * height * 2 bytes: 800
            // for 4 channels of 100 rows. Row 5 of channel 2 then has its length at (2 * 100 + 5)
            // * 2 = 410 in the table.
            const qsizetype counts = pos;
            pos += qsizetype(channels) * height * 2;
            for (int c = 0; c < used; ++c) {
                QByteArray &plane = planes[size_t(c)];
                plane.reserve(rowBytes * height);
                for (quint32 row = 0; row < height; ++row) {
                    const qsizetype countAt = counts + (qsizetype(c) * height + row) * 2;
                    if (countAt + 2 > m_bytes.size())
                        return {};
                    const qsizetype length = u16(countAt);
                    if (pos + length > m_bytes.size() || !unpackBits(pos, length, rowBytes, plane))
                        return {};
                    // Moves by the length from the table, not by what unpackBits consumed, so
                    // leftover bytes in one row cannot shift the next.
                    pos += length;
                }
            }
        } else {
            return {};
        }
        QImage image(int(width), int(height), QImage::Format_ARGB32);
        const int step = depth / 8; // 16-bit samples: the high byte is enough for display
        for (quint32 y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            for (quint32 x = 0; x < width; ++x) {
                // Every plane has the same layout, so one offset serves all channels. With 16-bit
                // samples, width 100, row 2 and column 3 it is (2 * 100 + 3) * 2 = 406, the high
                // byte because samples are big-endian.
                const qsizetype at = (qsizetype(y) * width + x) * step;
                const auto sample = [&](int c) { return quint8(planes[size_t(c)].at(at)); };
                if (mode == 3) {
                    line[x] = qRgba(sample(0), used > 1 ? sample(1) : 0, used > 2 ? sample(2) : 0,
                                    used > 3 ? sample(3) : 255);
                } else if (mode == 1) {
                    line[x] = qRgba(sample(0), sample(0), sample(0), used > 1 ? sample(1) : 255);
                } else {
                    const int index = sample(0);
                    line[x] = qRgb(quint8(m_bytes.at(paletteAt + index)),
                                   quint8(m_bytes.at(paletteAt + 256 + index)),
                                   quint8(m_bytes.at(paletteAt + 512 + index)));
                }
            }
        }
        return image;
    }

private:
    // Big-endian, as Photoshop files store numbers; 0 when the two bytes are not all there.
    quint16 u16(qsizetype at) const
    {
        return at + 2 <= m_bytes.size() ? qFromBigEndian<quint16>(m_bytes.constData() + at) : 0;
    }
    quint32 u32(qsizetype at) const
    {
        return at + 4 <= m_bytes.size() ? qFromBigEndian<quint32>(m_bytes.constData() + at) : 0;
    }
    // One PackBits row of exactly rowBytes bytes.
    bool unpackBits(qsizetype pos, qsizetype length, qsizetype rowBytes, QByteArray &out) const
    {
        const qsizetype end = pos + length;
        const qsizetype target = out.size() + rowBytes;
        // A header of 0 or more copies the next header + 1 bytes: 2 copies three. A negative one
        // repeats the next byte 1 - header times: -3 gives four. -128 does nothing. A run may
        // overshoot the row, which the final size comparison turns into a failure.
        while (pos < end && out.size() < target) {
            const int header = qint8(m_bytes.at(pos++));
            if (header >= 0) {
                const qsizetype count = header + 1;
                if (pos + count > end)
                    return false;
                out.append(m_bytes.constData() + pos, count);
                pos += count;
            } else if (header != -128) {
                if (pos >= end)
                    return false;
                out.append(QByteArray(1 - header, m_bytes.at(pos++)));
            }
        }
        return out.size() == target;
    }

    // A reference, not a copy: the bytes must outlive the reader. The callers here use a temporary
    // reader within a single expression.
    const QByteArray &m_bytes;
};

// Whether a BMP file holds all the pixels its header promises; the decoder fills in the rest.
bool isCompleteBmp(const QByteArray &bytes)
{
    // The last field read below, the compression at 30, ends at byte 34.
    if (bytes.size() < 34)
        return false;
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    if (u32(2) > quint32(bytes.size()))
        return false;
    // Shorter headers lay out their fields differently, so the size sum below does not apply and
    // the file passes.
    if (u32(14) < 40)
        return true;
    const qint64 width = qFromLittleEndian<qint32>(bytes.constData() + 18);
    const qint64 height = qFromLittleEndian<qint32>(bytes.constData() + 22);
    const qint64 bits = qFromLittleEndian<quint16>(bytes.constData() + 28);
    const quint32 compression = u32(30);
    if (compression != 0 && compression != 3)
        return true; // run-length data has no fixed size
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
    // 32 bytes. The height is negative for files stored top row first, hence the absolute value.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return qint64(u32(10)) + stride * std::abs(height) <= bytes.size();
}

// Tests the start-of-image marker and the first byte of the marker that follows it.
bool isJpegData(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}

bool isPngData(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

} // namespace

QByteArray MediaPicture::pictureData() const
{
    return storedBytes();
}

// Replaces the bytes as given; neither checkPictureData nor any size reduction runs here.
void MediaPicture::setPictureData(const QByteArray &data)
{
    replaceStoredBytes(data, QStringLiteral("MediaPictureData"), QStringLiteral("picture"), pictureDataKey);
}

bool MediaPicture::isPDFData(const QByteArray &bytes)
{
    // Readers accept the header anywhere in the first kilobyte.
    return bytes.left(1024).contains("%PDF-");
}

bool MediaPicture::isPDF() const
{
    return isPDFData(pictureData());
}

// Answers null for empty or undecodable bytes. The PDF test comes first and looks only for the
// header, so bytes that carry it are never tried as another format, even when the PDF cannot be
// read.
QImage MediaPicture::imageFromPictureData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    if (isPDFData(bytes))
        return firstPageOfPdf(bytes);
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // Upright as the camera held it (the EXIF orientation of JPEG and TIFF files).
    reader.setAutoTransform(true);
    if (QImage image = reader.read(); !image.isNull())
        return image;
    // Reached when Qt's reader fails. Bytes without the Photoshop signature are refused at once.
    return PsdReader(bytes).read();
}

// Stricter than imageFromPictureData, which accepts whatever a decoder can show. For a JPEG the
// last end marker must follow the last start of scan, so the end marker of an embedded preview
// does not make a cut-off file look complete.
Result<void> MediaPicture::checkPictureData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return Error{QStringLiteral("the file is empty")};
    if (isPDFData(bytes)) {
        QString why;
        if (firstPageOfPdf(bytes, &why).isNull())
            return Error{why};
        return success();
    }
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    // Told apart by signature before Qt's reader is asked, so a damaged Photoshop file gets its
    // own reason and not the one for an unknown format.
    if (bytes.startsWith("8BPS")) {
        if (PsdReader(bytes).read().isNull())
            return Error{
                QStringLiteral("not a Photoshop picture the program reads (grey, indexed or RGB of 8 or "
                               "16 bits) or a damaged one")};
        return success();
    }
    QImageReader reader(&device);
    // Asked before reading: a failed read leaves the reader without a format.
    const QString format = QString::fromLatin1(reader.format()).toUpper();
    if (format.isEmpty())
        return Error{QStringLiteral("not a picture format the program reads")};
    if (reader.read().isNull())
        return Error{
            QStringLiteral("the %1 picture cannot be decoded: %2").arg(format, reader.errorString())};
    // The decoders show what there is of a cut-off file; the end markers tell it is complete.
    if (isJpegData(bytes) && bytes.lastIndexOf("\xFF\xD9") < bytes.lastIndexOf("\xFF\xDA"))
        return Error{QStringLiteral("the JPEG picture is truncated")};
    if (isPngData(bytes) && !bytes.contains("IEND"))
        return Error{QStringLiteral("the PNG picture is truncated")};
    if (bytes.startsWith("BM") && !isCompleteBmp(bytes))
        return Error{QStringLiteral("the BMP picture is truncated")};
    return success();
}

// Null when there are no bytes or no decoder accepts them. The archive is tried last, after the
// bytes have failed as a picture file.
QImage MediaPicture::picture() const
{
    const QByteArray bytes = pictureData();
    if (bytes.isEmpty())
        return {};
    if (QImage image = imageFromPictureData(bytes); !image.isNull())
        return image;
    // An image kept as an archive of its file bytes.
    const Result<QVariant> archived = KeyedUnarchiver::unarchiveObjectWithData(bytes);
    if (archived && archived->typeId() == QMetaType::QByteArray)
        return imageFromPictureData(archived->toByteArray());
    return {};
}

QImage MediaPicture::icon() const
{
    return picture();
}

QImage MediaPicture::thumbnailFittingInSize(const QSizeF &size) const
{
    return thumbnailOfPictureFittingInSize(picture(), size);
}

QImage MediaPicture::thumbnailOfPictureFittingInSize(const QImage &image, const QSizeF &size)
{
    return thumbnailOfImage(image, QRectF(QPointF(0, 0), QSizeF(image.size())), size);
}

// The quick way to a thumbnail. PDF, Photoshop and archived pictures that the reduced decoding
// answers with null go through the full picture() instead.
QImage MediaPicture::pictureDecodedFittingInSize(const QSizeF &size) const
{
    const QByteArray bytes = pictureData();
    if (QImage image = pictureDataDecodedFittingInSize(bytes, size); !image.isNull())
        return image;
    return thumbnailFittingInSize(size);
}

QImage MediaPicture::pictureDataDecodedFittingInSize(const QByteArray &bytes, const QSizeF &size,
                                                     const QRectF &region)
{
    if (bytes.isEmpty() || isPDFData(bytes))
        return {};
    // A null region (no width and no height) means the whole picture; one with just a single
    // positive side has no area and gives null.
    const bool whole = region.isNull();
    if (!whole && !(region.width() > 0 && region.height() > 0))
        return {};
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    // The size comes without decoding the pixels. Formats that report none or cannot scale while
    // decoding are read in full and reduced at the end.
    if (stored.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The scaled size is that of the stored pixels, before the EXIF turn.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // The region and the requested size refer to the upright picture, so a quarter turn swaps
        // the stored sides. The 90-degree flag is also contained in the 270-degree turn and the
        // mirrored quarter turns.
        const QSizeF upright = turned ? QSizeF(stored.height(), stored.width()) : QSizeF(stored);
        // Decoded so that the region (or the whole) still touches the size.
        const QSizeF regionSize =
            whole ? upright : QSizeF(upright.width() * region.width(), upright.height() * region.height());
        const QSizeF fitted = GraphicsUtilities::proportionallyScaleSize(regionSize, size);
        // The factor that fits the region is applied to the whole picture. For 4000 by 3000
        // pixels, a region of half of each side and a box of 200 by 150, 2000 by 1500 shrinks by
        // 0.1; the whole is decoded at 400 by 300 and the crop has 200 by 150.
        const double factor = regionSize.width() > 0 ? fitted.width() / regionSize.width() : 1.0;
        QSize target(int(std::ceil(upright.width() * factor)), int(std::ceil(upright.height() * factor)));
        // Back to the stored orientation: an upright target of 300 by 400 is requested as 400 by
        // 300, and the reader turns it after scaling.
        if (turned)
            target.transpose();
        if (target.width() > 0 && target.height() > 0 && target.width() < stored.width() &&
            target.height() < stored.height())
            reader.setScaledSize(target);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    if (whole)
        return thumbnailOfPictureFittingInSize(image, size);
    const double width = image.width();
    const double height = image.height();
    // Measured on the decoded image, which may be smaller than the stored one; fractions fit
    // either.
    const double cropWidth = std::round(width * region.width());
    const double cropHeight = std::round(height * region.height());
    if (cropWidth <= 0 || cropHeight <= 0)
        return {};
    // The region counts from the lower-left corner, image rows from the top.
    const QRectF crop(std::round(width * region.x()), height - std::round(height * region.y()) - cropHeight,
                      cropWidth, cropHeight);
    return thumbnailOfImage(image, crop, size);
}

// The same picture can be cut differently in each container, because the region hangs on the
// relation between the two. Without a relation or a picture assignment the whole picture is shown.
QImage MediaPicture::thumbnailFittingInSizeForMediaContainer(const QSizeF &size,
                                                             const MediaContainer *container) const
{
    const MediaRelation *relation = findRelationToMediaContainer(container);
    const auto *assignment =
        relation ? dynamic_cast<const MediaRelationAssignmentPicture *>(relation->mediaRelationAssignment())
                 : nullptr;
    if (!assignment)
        return thumbnailFittingInSize(size);
    const QImage image = picture();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    const QRectF region = assignment->rect();
    const double width = image.width();
    const double height = image.height();
    const double cropWidth = std::round(width * region.width());
    const double cropHeight = std::round(height * region.height());
    // A region without area has nothing to show; the whole picture stands in.
    if (cropWidth <= 0 || cropHeight <= 0)
        return thumbnailFittingInSize(size);
    const double x = std::round(width * region.x());
    // With 1000 rows, y 0.1 and height 0.3, the crop starts at row 1000 - 100 - 300 = 600.
    const double yFromBottom = std::round(height * region.y());
    // The region counts from the lower-left corner, image rows from the top.
    const QRectF crop(x, height - yFromBottom - cropHeight, cropWidth, cropHeight);
    return thumbnailOfImage(image, crop, size);
}

QImage MediaPicture::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("Media.png"));
}

QString MediaPicture::objectDescription() const
{
    if (title().isEmpty())
        return objectDescriptionsForAllRelatedMediaContainers();
    return descriptionWithFormat(QStringLiteral("%@ - %@"));
}

std::shared_ptr<FunctionPaneDescription> MediaPicture::objectEditFunctionPaneDescription() const
{
    return editPaneDescription(QStringLiteral("EditMediaPicturePane"));
}

// Anything under "data" makes the medium count as filled, without decoding it; otherwise the base
// class decides.
bool MediaPicture::isEmpty() const
{
    if (objectForKey(QStringLiteral("data")))
        return false;
    return BaseMedia::isEmpty();
}

// The extension matches saveToPath, which writes PNG whatever format the stored bytes have.
std::optional<QString> MediaPicture::fileNameForName(const QString &name) const
{
    return name + QStringLiteral(".png");
}

Result<void> MediaPicture::saveToPath(const QString &path) const
{
    const QByteArray bytes = pictureData();
    // A document has no bitmap of its own to write.
    if (isPDFData(bytes))
        return Error{QStringLiteral("The picture “%1” is a PDF document, not a bitmap.").arg(title())};
    const QImage image = picture();
    if (image.isNull())
        return Error{QStringLiteral("The picture “%1” has no bitmap to write.").arg(title())};
    // The format is given explicitly, so the extension of the path does not choose it.
    QImageWriter writer(path, "png");
    if (!writer.write(image))
        return Error{
            QStringLiteral("The picture cannot be written to %1: %2").arg(path, writer.errorString())};
    return success();
}

// Names the kind of assignment that thumbnailFittingInSizeForMediaContainer looks for when it cuts
// out a region.
std::optional<QString> MediaPicture::entityNameForMediaRelationAssignment() const
{
    return QStringLiteral("MediaRelationAssignmentPicture");
}

Result<void> MediaPicture::setValueForUndefinedKey(const QString &key, const QVariant &value)
{
    // An invalid value clears the bytes. A value of another type is not converted but left to the
    // base class.
    if (key == pictureDataKey && (!value.isValid() || value.typeId() == QMetaType::QByteArray)) {
        setPictureData(value.isValid() ? value.toByteArray() : QByteArray());
        return success();
    }
    return BaseMedia::setValueForUndefinedKey(key, value);
}

std::optional<QVariant> MediaPicture::derivedValueForKey(const QString &key) const
{
    if (key == pictureDataKey) {
        const QByteArray bytes = pictureData();
        // Absent bytes give an invalid QVariant inside a filled optional: the key is known but has
        // no value. Bytes that are empty but not null still come back as a byte array.
        return bytes.isNull() ? QVariant() : QVariant(bytes);
    }
    if (key == u"isPDF")
        return isPDF();
    return BaseMedia::derivedValueForKey(key);
}
