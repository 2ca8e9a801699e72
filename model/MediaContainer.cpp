/*
 * Links media to a container through MediaRelation objects and imports media from files. The path
 * methods hand over to the MediaFiles functions, which read a file under a size limit, check its
 * content and only then insert a medium, its relation and its values. Bitmaps may be scaled down
 * and have their resolution tags set to 72 dots per inch on the way. insertMediaWithRelation and
 * addMedia take back what they inserted when a later step of theirs fails. Listing, reordering and
 * the choice of the best picture work on the relations sorted by their order value.
 */
#include "model/MediaContainer.h"

#include "drawing/GraphicsUtilities.h"
#include "model/MediaAudio.h"
#include "model/MediaFiles.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QtDebug>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

const QString mediaRelationsKey = QStringLiteral("mediaRelations");
const QString relationEntity = QStringLiteral("MediaRelation");

// --- resolution tags, rewritten in place ---------------------------------------------------------
// One pixel per point is 72 dots per inch, 2835 dots per metre in the formats that count metres.

constexpr quint32 dotsPerMetreAt72 = 2835;

// The checksum PNG keeps for each chunk. The table, built on the first call, holds the result of
// the eight bit steps for each byte value, so the loop below handles a whole byte at a time. The
// inversions at the start and the end belong to the definition; the text 123456789 must give
// 0xCBF43926.
quint32 crc32(const char *data, qsizetype length)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < length; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// PNG: the physical pixel size chunk "pHYs" (before the image data), when it gives metres.
bool rewritePngResolution(QByteArray &bytes)
{
    // The first chunk follows the signature of 8 bytes.
    qsizetype pos = 8;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 bytes must remain
    // before the fixed parts can be read.
    while (pos + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + pos);
        const QByteArray type = bytes.mid(pos + 4, 4);
        // The data must fit in what is left: with 100 bytes and a chunk at 33, a length above 100
        // - 33 - 12 = 55 ends the scan.
        if (length > quint32(bytes.size() - pos - 12))
            return false;
        // The size chunk has to stand before the image data, so there is nothing to look for from
        // here on.
        if (type == "IDAT" || type == "IEND")
            return false;
        if (type == "pHYs" && length == 9) {
            char *data = bytes.data() + pos + 8;
            if (quint8(data[8]) != 1)
                return false; // an aspect ratio only: no resolution to remove
            // 72 / 0.0254 is 2834.6, rounded to 2835; a file that already says so in both
            // directions counts as unchanged.
            if (qFromBigEndian<quint32>(data) == dotsPerMetreAt72 &&
                qFromBigEndian<quint32>(data + 4) == dotsPerMetreAt72)
                return false;
            qToBigEndian<quint32>(dotsPerMetreAt72, data);
            qToBigEndian<quint32>(dotsPerMetreAt72, data + 4);
            // The checksum covers the 4 type bytes and the 9 data bytes and is stored behind them,
            // at 8 + 9 = 17 from the chunk's start. It has to be computed after both values are
            // written, or readers would find the chunk damaged.
            qToBigEndian<quint32>(crc32(bytes.constData() + pos + 4, 4 + 9), bytes.data() + pos + 17);
            return true;
        }
        pos += 12 + qsizetype(length);
    }
    return false;
}

// TIFF (a file, or the Exif block of a JPEG at base): XResolution and YResolution of the first
// image directory become 72/1 per inch.
bool rewriteTiffResolution(QByteArray &bytes, qsizetype base, qsizetype limit)
{
    // The header takes 8 bytes: the byte order mark, a fixed number and the offset of the first
    // directory.
    if (base + 8 > limit)
        return false;
    const bool little = bytes.at(base) == 'I';
    const auto u16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(bytes.constData() + at)
                      : qFromBigEndian<quint16>(bytes.constData() + at);
    };
    const auto u32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(bytes.constData() + at)
                      : qFromBigEndian<quint32>(bytes.constData() + at);
    };
    const auto put16 = [&](quint16 value, qsizetype at) {
        little ? qToLittleEndian(value, bytes.data() + at) : qToBigEndian(value, bytes.data() + at);
    };
    const auto put32 = [&](quint32 value, qsizetype at) {
        little ? qToLittleEndian(value, bytes.data() + at) : qToBigEndian(value, bytes.data() + at);
    };
    // Offsets count from the start of the TIFF data, not of the file: in an Exif block at base 30,
    // an offset of 8 means byte 38. An offset below 8 would point into the header and is refused.
    const qsizetype directory = base + qsizetype(u32(base + 4));
    if (directory < base + 8 || directory + 2 > limit)
        return false;
    const int count = u16(directory);
    // Each entry takes 12 bytes after the 2 of the count, so 10 entries need 122 bytes before the
    // limit. This check is what lets the loop read entries without testing each one.
    if (directory + 2 + qsizetype(count) * 12 > limit)
        return false;
    // Positions are collected first and written after the whole directory has been read, so a bad
    // offset in a later entry returns with the bytes untouched.
    QList<qsizetype> rationals;
    qsizetype unitAt = -1;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = directory + 2 + qsizetype(i) * 12;
        const quint16 tag = u16(entry);
        const quint16 type = u16(entry + 2);
        const quint32 values = u32(entry + 4);
        // Tags 282 and 283 are the horizontal and vertical resolution. Type 5 is a fraction of two
        // 32-bit numbers, too long for the entry's 4 value bytes, so the entry holds its offset.
        if ((tag == 282 || tag == 283) && type == 5 && values == 1) {
            const qsizetype at = base + qsizetype(u32(entry + 8));
            if (at < base + 8 || at + 8 > limit)
                return false;
            rationals.append(at);
        } else if (tag == 296 && type == 3 && values == 1) {
            // A 16-bit value fits into the entry itself, so the unit is read and written in place.
            unitAt = entry + 8;
        }
    }
    if (unitAt >= 0 && u16(unitAt) == 1)
        return false; // no absolute unit: no resolution to remove
    bool changed = false;
    for (const qsizetype at : std::as_const(rationals)) {
        const quint32 numerator = u32(at);
        const quint32 denominator = u32(at + 4);
        // Without a unit tag the format's default applies, which is the inch.
        const bool inch = unitAt < 0 || u16(unitAt) == 2;
        // Comparing by multiplication accepts any fraction equal to 72: 720000/10000 is left as it
        // stands. A zero denominator is replaced.
        if (inch && denominator != 0 && numerator == 72 * denominator)
            continue;
        put32(72, at);
        put32(1, at + 4);
        changed = true;
    }
    // The unit is written last because the loop reads the old one for each value. With centimetres
    // (3), changing it earlier could make the second value pass as already given per inch.
    if (changed && unitAt >= 0)
        put16(2, unitAt);
    return changed;
}

// JPEG: the density of the JFIF header and the resolution of an Exif block.
bool rewriteJpegResolution(QByteArray &bytes)
{
    bool changed = false;
    // The first segment follows the two bytes of the start marker.
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (quint8(bytes.at(pos)) != 0xFF)
            break;
        const quint8 marker = quint8(bytes.at(pos + 1));
        // Further 0xFF bytes may pad the space before a marker; moving one byte on finds the real
        // marker code.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // These markers stand alone without a length field, so the two bytes after them must not
        // be read as one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        // Compressed image data starts after 0xDA and 0xD9 ends the picture; what follows is not a
        // chain of segments to walk.
        if (marker == 0xDA || marker == 0xD9)
            break;
        // The length counts its own two bytes but not the marker: a length of 16 at position 2
        // puts the data at 6 and the next segment at 20.
        const qsizetype length = qFromBigEndian<quint16>(bytes.constData() + pos + 2);
        const qsizetype data = pos + 4;
        const qsizetype end = pos + 2 + length;
        if (length < 2 || end > bytes.size())
            break;
        // The 12 bytes are the name with its zero (5), the version (2), the unit (1) and two
        // densities of 2 bytes each, which puts the unit at offset 7.
        if (marker == 0xE0 && end - data >= 12 && bytes.mid(data, 5) == QByteArray("JFIF\0", 5)) {
            char *units = bytes.data() + data + 7;
            // Unit 0 gives only an aspect ratio and is left alone. Another unit, such as dots per
            // centimetre, is replaced together with both densities.
            if (quint8(*units) != 0 && (quint8(*units) != 1 || qFromBigEndian<quint16>(units + 1) != 72 ||
                                        qFromBigEndian<quint16>(units + 3) != 72)) {
                *units = 1;
                qToBigEndian<quint16>(72, units + 1);
                qToBigEndian<quint16>(72, units + 3);
                changed = true;
            }
        } else if (marker == 0xE1 && end - data >= 14 && bytes.mid(data, 6) == QByteArray("Exif\0\0", 6)) {
            // The call stands before the "or": with changed first, a JFIF header already rewritten
            // would short-circuit it and leave the Exif resolution as it was.
            changed = rewriteTiffResolution(bytes, data + 6, end) || changed;
        }
        pos = end;
    }
    return changed;
}

// BMP: the pixels per metre of an information header, when it gives any.
bool rewriteBmpResolution(QByteArray &bytes)
{
    // The information header starts at 14 with its own size. From 40 bytes on it has the two
    // densities, at 38 and 42, so the file must reach byte 46.
    if (bytes.size() < 46 || qFromLittleEndian<quint32>(bytes.constData() + 14) < 40)
        return false;
    char *x = bytes.data() + 38;
    char *y = bytes.data() + 42;
    const quint32 oldX = qFromLittleEndian<quint32>(x);
    const quint32 oldY = qFromLittleEndian<quint32>(y);
    if ((oldX == 0 && oldY == 0) || (oldX == dotsPerMetreAt72 && oldY == dotsPerMetreAt72))
        return false;
    qToLittleEndian(dotsPerMetreAt72, x);
    qToLittleEndian(dotsPerMetreAt72, y);
    return true;
}

// The whole file, or an error naming the path and the reason. Only a regular file up to the
// largest medium is read: a named pipe would block the window, a device never end.
Result<QByteArray> readWholeFile(const QString &path)
{
    const auto refused = [&path](const QString &why) {
        return Error{QStringLiteral("the file %1 cannot be read: %2").arg(path, why)};
    };
    // Opened without waiting (a pipe with no writer would wait for one), then asked what it is.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    // Once this succeeds, the QFile closes the descriptor on every way out of the function; when
    // it fails the descriptor is still ours to close.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return refused(file.errorString());
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(status.st_mode))
        return refused(QStringLiteral("it is not a regular file"));
    // The size is tested before reading, so an oversized file costs no memory.
    if (status.st_size > MediaFiles::largestFileSize)
        return refused(QStringLiteral("it is larger than %1 MB").arg(MediaFiles::largestFileSize >> 20));
    // A file that grows while it is read stops at the limit, one byte over telling it grew past it.
    QByteArray bytes = file.read(MediaFiles::largestFileSize + 1);
    // A failed read can still leave some bytes, so the error is tested before the array is used.
    if (file.error() != QFileDevice::NoError)
        return refused(file.errorString());
    if (bytes.size() > MediaFiles::largestFileSize)
        return refused(QStringLiteral("it is larger than %1 MB").arg(MediaFiles::largestFileSize >> 20));
    return bytes;
}

// Logs why a file is refused and hands the reason to the caller; answers nullptr.
std::nullptr_t refuseFile(QString *why, const QString &reason)
{
    qWarning().noquote() << "Media: file refused:" << reason;
    if (why)
        *why = reason;
    // nullptr_t converts to whichever medium pointer the calling import function returns.
    return nullptr;
}

bool endsInPdf(const QString &path)
{
    return path.endsWith(QLatin1String("pdf"), Qt::CaseInsensitive);
}

} // namespace

QList<ManagedObject *> MediaContainer::mediaRelations() const
{
    return objectsForKey(mediaRelationsKey);
}

// The leading bytes choose the format, not a file name, and the tags are changed in a copy without
// re-encoding the picture. Data of another format, PDF data and data with nothing to change come
// back as given.
QByteArray MediaContainer::removeDPIInformationFromImageData(const QByteArray &bytes)
{
    if (bytes.size() < 8 || MediaPicture::isPDFData(bytes))
        return bytes;
    QByteArray rewritten = bytes;
    bool changed = false;
    // The TIFF marks below contain a zero byte and are therefore given with their length; as plain
    // literals they would end at it.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        changed = rewritePngResolution(rewritten);
    else if (bytes.startsWith("\xFF\xD8\xFF"))
        changed = rewriteJpegResolution(rewritten);
    else if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        changed = rewriteTiffResolution(rewritten, 0, rewritten.size());
    else if (bytes.startsWith("BM"))
        changed = rewriteBmpResolution(rewritten);
    return changed ? rewritten : bytes;
}

// Reduces a picture only when the setting is on, the data is over 512 KB, it is not a PDF and it
// can be decoded; otherwise the given bytes come back. A picture that passes these tests is stored
// as PNG even when neither side exceeds 1000 pixels and no scaling happens.
QByteArray MediaContainer::checkIfPictureNeedsDownscaling(const QByteArray &bytes)
{
    if (UserDefaults::standard().integer(QStringLiteral("reduceLargePictureSizesForMedia")) == 0)
        return bytes;
    // The limit itself still passes: 524288 bytes are kept, 524289 go on to be reduced.
    if (double(bytes.size()) / 1024.0 <= 512.0)
        return bytes;
    // Documents stay as they are; only bitmaps are re-encoded.
    if (MediaPicture::isPDFData(bytes))
        return bytes;
    QImage image = MediaPicture::imageFromPictureData(bytes);
    if (image.isNull())
        return bytes;
    if (image.width() > 1000 || image.height() > 1000) {
        const QSizeF fitted =
            GraphicsUtilities::proportionallyScaleSize(QSizeF(image.size()), QSizeF(1000, 1000));
        // A very narrow picture could round to a side of 0, for instance from 0.2, and an image of
        // that size would be empty; the lower bound keeps one pixel.
        const QSize size(std::max(1, int(std::round(fitted.width()))),
                         std::max(1, int(std::round(fitted.height()))));
        // The size computed above already carries the proportions, so the scaling must take it
        // exactly.
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDotsPerMeterX(int(dotsPerMetreAt72));
    image.setDotsPerMeterY(int(dotsPerMetreAt72));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        // A failed write is no reason to refuse the import; the caller goes on with the full-size
        // bytes.
        qWarning().noquote() << "Media: a large picture could not be reduced:" << writer.errorString();
        return bytes;
    }
    return png;
}

// Inserts an object of the entity and links it to this container; answers nullptr with nothing
// left behind when either step fails. The medium has to exist first because addMedia links two
// objects of the same context.
BaseMedia *MediaContainer::insertMediaWithRelation(const QString &entityName)
{
    if (isDeleted()) {
        qWarning().noquote() << "Media: a deleted object cannot get a new" << entityName;
        return nullptr;
    }
    const Result<ManagedObject *> media = context()->insertNewObject(entityName);
    if (!media) {
        qWarning().noquote() << "Media:" << media.error();
        return nullptr;
    }
    auto *typed = dynamic_cast<BaseMedia *>(*media);
    if (!typed) {
        qWarning().noquote() << "Media: the entity" << entityName << "is not a medium";
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context()->deleteObject(*media);
        return nullptr;
    }
    if (!addMedia(typed)) {
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context()->deleteObject(typed);
        return nullptr;
    }
    return typed;
}

MediaPicture *MediaContainer::createNewMediaPicture()
{
    // insertMediaWithRelation has checked for BaseMedia only, so the entity name and the class of
    // the cast must be kept matching here and in the three methods below. A nullptr stays nullptr
    // through the cast.
    return static_cast<MediaPicture *>(insertMediaWithRelation(QStringLiteral("MediaPicture")));
}

MediaAudio *MediaContainer::createNewMediaAudio()
{
    return static_cast<MediaAudio *>(insertMediaWithRelation(QStringLiteral("MediaAudio")));
}

MediaVideo *MediaContainer::createNewMediaVideo()
{
    return static_cast<MediaVideo *>(insertMediaWithRelation(QStringLiteral("MediaVideo")));
}

MediaURL *MediaContainer::createNewMediaURL()
{
    return static_cast<MediaURL *>(insertMediaWithRelation(QStringLiteral("MediaURL")));
}

MediaPicture *MediaContainer::createNewMediaPictureWithPath(const QString &path)
{
    return MediaFiles::createPicture(*this, path);
}

// Whatever can refuse the file runs before the insertion, so a refused file leaves the container
// unchanged. The reason goes to why for a refused file; a failed insertion is logged and leaves
// why untouched.
MediaPicture *MediaFiles::createPicture(MediaContainer &container, const QString &path, QString *why)
{
    const Result<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return refuseFile(why, bytes.error());
    if (const Result<void> checked = MediaPicture::checkPictureData(*bytes); !checked)
        return refuseFile(why, QStringLiteral("%1: %2").arg(path, checked.error()));
    // Documents keep their bytes exactly; bitmaps may be reduced and lose their resolution.
    const bool document = endsInPdf(path) || MediaPicture::isPDFData(*bytes);
    // Reduction comes first; whichever bytes it answers, the original or a new PNG, then pass
    // through the tag rewriting.
    const QByteArray stored = document ? *bytes
                                       : MediaContainer::removeDPIInformationFromImageData(
                                             MediaContainer::checkIfPictureNeedsDownscaling(*bytes));
    MediaPicture *picture = container.createNewMediaPicture();
    if (!picture)
        return nullptr;
    // The title drops the last extension only: "anna.1920.jpg" becomes "anna.1920".
    picture->setTitle(QFileInfo(path).completeBaseName());
    picture->setPictureData(stored);
    return picture;
}

MediaAudio *MediaContainer::createNewMediaAudioWithPath(const QString &path)
{
    return MediaFiles::createAudio(*this, path);
}

MediaAudio *MediaFiles::createAudio(MediaContainer &container, const QString &path, QString *why)
{
    const Result<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return refuseFile(why, bytes.error());
    const QFileInfo info(path);
    // The check gets the suffix beside the bytes because the bytes are probed without the file's
    // name.
    if (const Result<void> checked = MediaAudio::checkAudioData(*bytes, info.suffix()); !checked)
        return refuseFile(why, QStringLiteral("%1: %2").arg(path, checked.error()));
    MediaAudio *audio = container.createNewMediaAudio();
    if (!audio)
        return nullptr;
    // The suffix is kept in the case the path has, since fileNameForName appends it as stored.
    audio->setSuffix(info.suffix());
    audio->setTitle(info.completeBaseName());
    audio->setAudioData(*bytes);
    return audio;
}

MediaVideo *MediaContainer::createNewMediaVideoWithPath(const QString &path)
{
    return MediaFiles::createVideo(*this, path);
}

MediaVideo *MediaFiles::createVideo(MediaContainer &container, const QString &path, QString *why)
{
    const Result<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return refuseFile(why, bytes.error());
    const QFileInfo info(path);
    // Checked ahead of the insertion like a sound, so an unplayable file never needs to be taken
    // out again.
    if (const Result<void> checked = MediaVideo::checkVideoData(*bytes, info.suffix()); !checked)
        return refuseFile(why, QStringLiteral("%1: %2").arg(path, checked.error()));
    MediaVideo *video = container.createNewMediaVideo();
    if (!video)
        return nullptr;
    video->setSuffix(info.suffix());
    video->setTitle(info.completeBaseName());
    video->setVideoData(*bytes);
    return video;
}

MediaURL *MediaContainer::createNewMediaURLWithPath(const QString &url)
{
    MediaURL *link = createNewMediaURL();
    // The text is handed over as given: no file is read and nothing about the address is tested
    // here.
    if (link)
        link->setUrl(url);
    return link;
}

BaseMedia *MediaContainer::createNewMediaWithPath(const QString &path)
{
    return MediaFiles::createMedium(*this, path);
}

// The extension alone picks the import function, in any case of letters, and that function then
// checks the content. A name without an extension gives an empty text, which is in none of the
// lists and is refused.
BaseMedia *MediaFiles::createMedium(MediaContainer &container, const QString &path, QString *why)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    static const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("psd"), QStringLiteral("pdf"),  QStringLiteral("bmp"),
                                      QStringLiteral("tiff")};
    static const QStringList videos{QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("avi")};
    static const QStringList sounds{QStringLiteral("mp3"), QStringLiteral("aiff"), QStringLiteral("m4a")};
    if (pictures.contains(extension))
        return createPicture(container, path, why);
    if (videos.contains(extension))
        return createVideo(container, path, why);
    if (sounds.contains(extension))
        return createAudio(container, path, why);
    return refuseFile(why,
                      QStringLiteral("%1: the program adds no files of the kind “%2”").arg(path, extension));
}

// Links the medium to this container and answers the relation. Adding a medium twice answers the
// relation it already has, so a container gets no second link to it this way. nullptr means that
// nothing was linked.
MediaRelation *MediaContainer::addMedia(BaseMedia *media)
{
    if (!media) {
        qWarning("Media: no medium to add");
        return nullptr;
    }
    if (media->context() != context() || isDeleted() || media->isDeleted()) {
        qWarning("Media: a medium of another document or a deleted object cannot be linked");
        return nullptr;
    }
    if (MediaRelation *existing = media->findRelationToMediaContainer(this))
        return existing;
    const Result<ManagedObject *> inserted = context()->insertNewObject(relationEntity);
    if (!inserted) {
        qWarning().noquote() << "Media:" << inserted.error();
        return nullptr;
    }
    auto *relation = dynamic_cast<MediaRelation *>(*inserted);
    // A relation of the wrong class is turned into a failed result here, so the next step is
    // skipped without touching the null pointer and the common cleanup below still deletes the
    // inserted object.
    Result<void> linked =
        relation ? relation->setValueForKey(QStringLiteral("baseMedia"), KeyValueCoding::toVariant(media))
                 : Result<void>(Error{QStringLiteral("the entity MediaRelation is not "
                                                     "of the class MediaRelation")});
    if (linked)
        linked = relation->setValueForKey(QStringLiteral("mediaContainer"), KeyValueCoding::toVariant(this));
    if (!linked) {
        qWarning().noquote() << "Media:" << linked.error();
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)context()->deleteObject(*inserted);
        return nullptr;
    }
    return relation;
}

void MediaContainer::removeMediaRelation(MediaRelation *relation)
{
    if (!relation)
        return;
    // The relation's own context does the deletion; the medium is not deleted by this call.
    if (const Result<void> deleted = relation->context()->deleteObject(relation); !deleted)
        qWarning().noquote() << "Media:" << deleted.error();
}

// Deletes the link, and the medium too when no other container uses it: a picture linked to two
// persons survives the first removal and goes with the second.
void MediaContainer::removeMediaRelationAndMediaIfEmpty(MediaRelation *relation)
{
    if (!relation)
        return;
    // Both are read before the deletion, while the relation can still be asked for them.
    ObjectContext *owner = relation->context();
    BaseMedia *media = relation->baseMedia();
    removeMediaRelation(relation);
    // The pending deletion is worked through before the medium's remaining relations are counted.
    // The medium may itself be deleted by then, which the next test covers.
    owner->processPendingChanges();
    if (media && !media->isDeleted() && media->mediaContainerRelations().isEmpty())
        removeMedia(media);
}

void MediaContainer::removeMedia(BaseMedia *media)
{
    if (!media)
        return;
    if (const Result<void> deleted = context()->deleteObject(media); !deleted)
        qWarning().noquote() << "Media:" << deleted.error();
}

QList<MediaRelation *> MediaContainer::sortedMediaRelations() const
{
    QList<MediaRelation *> relations = objectsOfClass<MediaRelation>(mediaRelationsKey);
    // The sort is stable, so relations with equal order values keep the sequence in which they
    // were fetched from the key.
    std::stable_sort(relations.begin(), relations.end(),
                     [](const MediaRelation *a, const MediaRelation *b) { return a->order() < b->order(); });
    return relations;
}

// Makes the medium the last one by giving its relation a value 100 above the present last: with
// orders 10, 20 and 30, moving the first gives 130, 20 and 30. The other relations are not
// renumbered.
void MediaContainer::orderMediaToBack(BaseMedia *media)
{
    const QList<MediaRelation *> relations = sortedMediaRelations();
    if (relations.size() == 1) {
        // A single relation gets this fixed value whatever medium was passed, nullptr included.
        relations.first()->setOrder(1000.0);
        return;
    }
    if (relations.size() < 2 || !media)
        return;
    MediaRelation *last = relations.last();
    MediaRelation *relation = media->findRelationToMediaContainer(this);
    // A medium that is already last keeps its value, so repeated calls do not push it up.
    if (!relation || relation == last)
        return;
    relation->setOrder(last->order() + 100.0);
}

QList<BaseMedia *> MediaContainer::allMedia() const
{
    QList<BaseMedia *> media;
    const QList<MediaRelation *> relations = sortedMediaRelations();
    for (const MediaRelation *relation : relations) {
        // A relation without a medium is passed over, so the list can be shorter than the
        // relations.
        if (BaseMedia *medium = relation->baseMedia())
            media.append(medium);
    }
    return media;
}

// Counts relations, not media: a relation whose medium is unset still answers true here while
// allMedia leaves it out.
bool MediaContainer::hasMedia() const
{
    return !mediaRelations().isEmpty();
}

QImage MediaContainer::hasMediaIcon() const
{
    return hasMedia() ? Images::imageNamed(QStringLiteral("HasMediaIcon.png")) : QImage();
}

// The lowest order wins among pictures: for a sound, picture A and picture B in that order the
// answer is A.
MediaPicture *MediaContainer::findBestMediaPictureRepresentation() const
{
    const QList<MediaRelation *> relations = sortedMediaRelations();
    for (const MediaRelation *relation : relations) {
        if (auto *picture = dynamic_cast<MediaPicture *>(relation->baseMedia()))
            return picture;
    }
    return nullptr;
}

QImage MediaContainer::bestImageWithSize(const QSizeF &size) const
{
    const MediaPicture *picture = findBestMediaPictureRepresentation();
    return picture ? picture->thumbnailFittingInSizeForMediaContainer(size, this) : QImage();
}

bool MediaContainer::isEmpty() const
{
    // One relation is enough to count as filled; without any, the base class judges the rest.
    if (hasMedia())
        return false;
    return NoteContainer::isEmpty();
}

// Computes the three media keys afresh at each request and passes other keys up to the base class.
std::optional<QVariant> MediaContainer::derivedValueForKey(const QString &key) const
{
    if (key == u"hasMedia")
        return hasMedia();
    if (key == u"hasMediaIcon")
        return variantOfImage(hasMediaIcon());
    if (key == u"allMedia")
        return variantListOfObjects(allMedia());
    return NoteContainer::derivedValueForKey(key);
}
