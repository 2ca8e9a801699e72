/*
 * Finds the pictures under a folder, groups them into albums and makes their thumbnails.
 * generateWithFolder() walks the tree once and puts each picture, as one shared object, into the
 * library album, the album of its top-level folder if it has one, and the album of its month.
 * loadThumbnail() works separately, file by file: it tries the desktop's thumbnail cache and
 * decodes the picture when no cached image fits. It touches no album, so it can run on a worker
 * thread.
 */
#include "editing/media/iPhotoPanelAlbumData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

// Built once, at the first call. The entries are lower case, so callers must lower the suffix they
// look up.
const QSet<QString> &pictureSuffixes()
{
    static const QSet<QString> suffixes = [] {
        QSet<QString> result;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            result.insert(QString::fromLatin1(format).toLower());
        // Vector and container formats Qt reads but nobody keeps photos in.
        for (const char *other : {"svg", "svgz", "ico", "cur", "icns", "pdf"})
            result.remove(QString::fromLatin1(other));
        return result;
    }();
    return suffixes;
}

// A strict "less than", as std::sort requires. Paths that differ only in case count as equal.
bool comesBefore(const std::shared_ptr<iPhotoPanelAlbumDataImage> &one,
                 const std::shared_ptr<iPhotoPanelAlbumDataImage> &other)
{
    return one->getImagePath().compare(other->getImagePath(), Qt::CaseInsensitive) < 0;
}

// The text chunks of a PNG file before its picture data, keyword to text. Read here because Qt's
// reader splits keywords at colons, and the cache's keys are "Thumb::URI" and "Thumb::MTime".
QMap<QByteArray, QByteArray> pngTextChunks(const QByteArray &bytes)
{
    QMap<QByteArray, QByteArray> texts;
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return texts;
    // Skips the 8-byte signature. Each chunk then has a 4-byte length, a 4-byte type, its data and
    // a 4-byte checksum, hence the 12 below: a first chunk with 13 data bytes moves the position
    // from 8 to 33.
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
        const quint32 length =
            (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        const QByteArray type = bytes.mid(at + 4, 4);
        // The loop condition keeps the subtraction from going negative, so a length reaching past
        // the end stops the scan before any data is read. Texts found so far are still returned.
        if (type == "IDAT" || type == "IEND" || length > quint32(bytes.size() - at - 12))
            break;
        if (type == "tEXt") {
            const QByteArray data = bytes.mid(at + 8, qsizetype(length));
            const qsizetype zero = data.indexOf('\0');
            // Needs a separator with a non-empty keyword before it. A repeated keyword keeps its
            // last text.
            if (zero > 0)
                texts.insert(data.left(zero), data.mid(zero + 1));
        }
        at += 12 + qsizetype(length);
    }
    return texts;
}

// The cached thumbnail when it was made from the picture as it is now (its URI and modification
// time match), else a null image.
QImage currentCachedThumbnail(const QString &imagePath, const QFileInfo &info, int size)
{
    const QByteArray uri = QUrl::fromLocalFile(imagePath).toEncoded();
    for (const char *sizeClass : {"normal", "large"}) {
        QFile file(iPhotoPanelAlbumDataImage::cachedThumbnailPath(imagePath, QString::fromLatin1(sizeClass)));
        // A missing or oversized file (above 4 MiB) only rules out this size class; the next one
        // is still tried.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
            continue;
        const QByteArray bytes = file.readAll();
        const QMap<QByteArray, QByteArray> texts = pngTextChunks(bytes);
        if (texts.value("Thumb::URI") != uri)
            continue;
        bool ok = false;
        // Read as a double so that a time with a fraction matches too: "1700000000.25" becomes
        // 1700000000. A missing entry leaves ok false.
        const qint64 mtime = qint64(texts.value("Thumb::MTime").toDouble(&ok));
        if (!ok || mtime != info.lastModified().toSecsSinceEpoch())
            continue;
        QImage image = QImage::fromData(bytes, "PNG");
        if (image.isNull())
            continue;
        // Only shrinks: at size 64, a 128 x 96 image becomes 64 x 48, while a smaller one is
        // returned as it is.
        if (image.width() > size || image.height() > size)
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    return {};
}

} // namespace

// The name is read from imagePath before the path is moved away. Members are initialised in
// declaration order, so m_imageName must be declared before m_imagePath.
iPhotoPanelAlbumDataImage::iPhotoPanelAlbumDataImage(QString imagePath, QDateTime modified)
    : m_imageName(QFileInfo(imagePath).fileName()), m_imagePath(std::move(imagePath)),
      m_modified(std::move(modified))
{
}

// The file name is the MD5 of the encoded URI in hex, so the URI must be encoded exactly as the
// cache's writers do it. The file need not exist.
QString iPhotoPanelAlbumDataImage::cachedThumbnailPath(const QString &imagePath, const QString &sizeClass)
{
    const QByteArray uri = QUrl::fromLocalFile(imagePath).toEncoded();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/thumbnails/") + sizeClass + QLatin1Char('/') + name + QStringLiteral(".png");
}

QImage iPhotoPanelAlbumDataImage::loadThumbnail(const QString &imagePath, int size)
{
    const QFileInfo info(imagePath);
    if (!info.isFile())
        return {};
    QImage cached = currentCachedThumbnail(imagePath, info, size);
    if (!cached.isNull())
        return cached;
    QImageReader reader(imagePath);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scaling while decoding can spare the full-size image: 4000 x 3000 at size 64 is read as 64 x
    // 48. A later rotation by the auto transform gives 48 x 64, still within the limit.
    if (full.isValid() && (full.width() > size || full.height() > size))
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Catches formats that could not tell their size before decoding. A failed read stays null.
    if (!image.isNull() && (image.width() > size || image.height() > size))
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

iPhotoPanelAlbumData::iPhotoPanelAlbumData(QString albumName, int albumType)
    : m_albumName(std::move(albumName)), m_albumType(albumType)
{
}

QList<std::shared_ptr<iPhotoPanelAlbumData>> iPhotoPanelAlbumData::generateWithFolder(const QString &folder)
{
    const QDir root(folder);
    // The empty name is tested separately because QDir would take it for the current directory.
    if (folder.isEmpty() || !root.exists())
        return {};
    auto library = std::make_shared<iPhotoPanelAlbumData>(QFileInfo(root.absolutePath()).fileName(), Library);
    QMap<QString, std::shared_ptr<iPhotoPanelAlbumData>> folders; // by name
    const QStringList subFolders =
        root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Made before the walk, so a folder without pictures gets an album too.
    for (const QString &name : subFolders)
        folders.insert(name, std::make_shared<iPhotoPanelAlbumData>(name, Album));
    QMap<int, std::shared_ptr<iPhotoPanelAlbumData>> months; // by year * 12 + month

    const QSet<QString> &suffixes = pictureSuffixes();
    const QString prefix = root.absolutePath() + QLatin1Char('/');
    QDirIterator files(root.absolutePath(), QDir::Files, QDirIterator::Subdirectories);
    QList<std::shared_ptr<iPhotoPanelAlbumDataImage>> pictures;
    while (files.hasNext()) {
        files.next();
        const QFileInfo info = files.fileInfo();
        if (!suffixes.contains(info.suffix().toLower()))
            continue;
        pictures.append(
            std::make_shared<iPhotoPanelAlbumDataImage>(info.absoluteFilePath(), info.lastModified()));
    }
    std::sort(pictures.begin(), pictures.end(), comesBefore);
    // The sorted order carries over to the library and folder albums. As the albums share the
    // object, a thumbnail set through one is there in the others.
    for (const auto &picture : pictures) {
        library->appendImage(picture);
        // With the root "/p", "/p/Trip/a/x.jpg" becomes "Trip/a/x.jpg" and goes to the album
        // "Trip", however deep it lies. A picture directly in the root has no slash and gets no
        // folder album.
        const QString relative = picture->getImagePath().mid(prefix.size());
        const qsizetype slash = relative.indexOf(QLatin1Char('/'));
        if (slash > 0)
            if (const auto album = folders.value(relative.left(slash)))
                album->appendImage(picture);
        const QDate date = picture->modified().date();
        // Consecutive months get consecutive keys: December 2023 is 24287, January 2024 is 24288.
        // The map thus runs from the oldest month to the newest.
        const int key = date.year() * 12 + date.month() - 1;
        auto &month = months[key];
        if (!month)
            month = std::make_shared<iPhotoPanelAlbumData>(
                QLocale().standaloneMonthName(date.month()) + QLatin1Char(' ') + QString::number(date.year()),
                Month);
        month->appendImage(picture);
    }

    QList<std::shared_ptr<iPhotoPanelAlbumData>> albums{library};
    for (const QString &name : subFolders)
        albums.append(folders.value(name));
    for (const auto &month : std::as_const(months)) {
        QList<std::shared_ptr<iPhotoPanelAlbumDataImage>> byDate = month->getImages();
        // Stable, so pictures with the same time keep their path order.
        std::stable_sort(byDate.begin(), byDate.end(), [](const auto &one, const auto &other) {
            return one->modified() < other->modified();
        });
        // The month is rebuilt by appending in date order; the pictures themselves remain the
        // shared ones.
        auto sorted = std::make_shared<iPhotoPanelAlbumData>(month->getAlbumName(), Month);
        for (auto &picture : byDate)
            sorted->appendImage(std::move(picture));
        albums.append(sorted);
    }
    return albums;
}
