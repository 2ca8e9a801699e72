#pragma once
// The photo library of the picture picker: the user's Pictures folder (XDG), read only. Its albums
// are the folder itself with every picture in it (type 0), each of its sub-folders with the
// pictures inside (type 2), and one album per month of the files' modification dates (type 1),
// oldest first. A picture's thumbnail comes from the freedesktop thumbnail cache when the cached
// one is current, else from the picture read scaled; both happen off the main thread
// (loadThumbnail is safe on any thread). Widget-free.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class iPhotoPanelAlbumDataImage {
public:
    iPhotoPanelAlbumDataImage(QString imagePath, QDateTime modified);

    const QString &getImageName() const { return m_imageName; }
    const QString &getImagePath() const { return m_imagePath; }
    const QDateTime &modified() const { return m_modified; }
    // The thumbnail once loaded; a null image before.
    const QImage &getThumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage &thumbnail) { m_thumbnail = thumbnail; }

    // The picture's thumbnail, fitted into size by size pixels: the cached one when current, else
    // the picture read scaled; a null image when neither can be read.
    static QImage loadThumbnail(const QString &imagePath, int size);
    // The freedesktop cache file that would hold the picture's thumbnail of that size class
    // ("normal" up to 128 pixels, "large" up to 256).
    static QString cachedThumbnailPath(const QString &imagePath, const QString &sizeClass);

private:
    QString m_imageName;
    QString m_imagePath;
    QDateTime m_modified;
    QImage m_thumbnail;
};

class iPhotoPanelAlbumData {
public:
    enum Type { Library = 0, Month = 1, Album = 2 };

    iPhotoPanelAlbumData(QString albumName, int albumType);

    const QString &getAlbumName() const { return m_albumName; }
    int getAlbumType() const { return m_albumType; }
    const QList<std::shared_ptr<iPhotoPanelAlbumDataImage>> &getImages() const { return m_images; }
    void appendImage(std::shared_ptr<iPhotoPanelAlbumDataImage> image) { m_images.append(std::move(image)); }

    // The albums of the library folder, in the order above; nothing when the folder is missing.
    // Pictures are the files whose suffix names a format the program reads; hidden files and
    // folders are left out.
    static QList<std::shared_ptr<iPhotoPanelAlbumData>> generateWithFolder(const QString &folder);

private:
    QString m_albumName;
    int m_albumType;
    QList<std::shared_ptr<iPhotoPanelAlbumDataImage>> m_images;
};
