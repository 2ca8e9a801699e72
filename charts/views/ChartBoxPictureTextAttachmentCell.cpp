#include "charts/views/ChartBoxPictureTextAttachmentCell.h"

#include "model/Person.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QMutex>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

QSize ChartBoxPictureTextAttachmentCell::cellSize(const QSize &imageSize)
{
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return QSize(cellWidth, cellWidth);
    const int height =
        std::max(1, int(std::lround(double(cellWidth) * imageSize.height() / imageSize.width())));
    // A sliver of a panorama or a tower of a picture stays a readable cell.
    return QSize(cellWidth, std::min(height, 4 * cellWidth));
}

namespace {

// The HTML of the pictures encoded so far, by their pixels: a chart of thousands of boxes often
// shows the same picture many times, and encoding it as PNG was most of such a box's cost. Bounded;
// a full cache starts afresh.
class EncodedPictures {
public:
    static EncodedPictures &shared()
    {
        static EncodedPictures pictures;
        return pictures;
    }
    static QByteArray key(const QImage &image)
    {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        const int header[] = {image.width(), image.height(), int(image.format()), int(image.bytesPerLine())};
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(header), sizeof header));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        return hash.result();
    }
    std::optional<QString> find(const QByteArray &key)
    {
        const QMutexLocker locker(&m_mutex);
        const auto it = m_html.constFind(key);
        return it == m_html.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    void insert(const QByteArray &key, const QString &html)
    {
        const QMutexLocker locker(&m_mutex);
        if (m_html.size() >= maximumCount)
            m_html.clear();
        m_html.insert(key, html);
    }
    void clear()
    {
        const QMutexLocker locker(&m_mutex);
        m_html.clear();
    }

private:
    static constexpr qsizetype maximumCount = 256;
    QMutex m_mutex;
    QHash<QByteArray, QString> m_html;
};

} // namespace

QString ChartBoxPictureTextAttachmentCell::htmlForImage(const QImage &image)
{
    if (image.isNull())
        return {};
    EncodedPictures &encoded = EncodedPictures::shared();
    const QByteArray key = EncodedPictures::key(image);
    if (std::optional<QString> known = encoded.find(key))
        return *known;
    const QSize size = cellSize(image.size());
    const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG"))
        return {};
    const QString html = u"<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"/>"_s.arg(
        QString::fromLatin1(png.toBase64()), QString::number(size.width()), QString::number(size.height()));
    encoded.insert(key, html);
    return html;
}

void ChartBoxPictureTextAttachmentCell::forgetEncodedPictures()
{
    EncodedPictures::shared().clear();
}

const QString &ChartBoxPictureTextAttachmentCell::placeholderHtml()
{
    static const QString html = htmlForImage(Person::noPicturePresentPicture());
    return html;
}

QString ChartBoxPictureTextAttachmentCell::htmlForPerson(const Person &person)
{
    // Asked at twice the cell's size so that the fitted picture is cut no smaller than it is drawn.
    const QImage picture = person.bestImageWithSize(QSizeF(cellWidth * 2, cellWidth * 8));
    if (picture.isNull())
        return placeholderHtml();
    const QString html = htmlForImage(picture);
    return html.isEmpty() ? placeholderHtml() : html;
}
