#include "drawing/objects/RichTextDocument.h"

#include "drawing/objects/TableHtmlImport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The inline pictures decoded so far, by a digest of their URL: the boxes of a chart often show
// the same picture (the placeholder above all), and each box's document would decode it again.
// Bounded; a full cache starts afresh. Documents are laid out on several threads.
class DecodedPictures {
public:
    static DecodedPictures &shared()
    {
        static DecodedPictures pictures;
        return pictures;
    }
    std::optional<QImage> find(const QByteArray &key)
    {
        const QMutexLocker locker(&m_mutex);
        const auto it = m_images.constFind(key);
        return it == m_images.cend() ? std::nullopt : std::optional<QImage>(*it);
    }
    void insert(const QByteArray &key, const QImage &image)
    {
        const QMutexLocker locker(&m_mutex);
        if (m_images.size() >= maximumCount)
            m_images.clear();
        m_images.insert(key, image);
    }
    void clear()
    {
        const QMutexLocker locker(&m_mutex);
        m_images.clear();
    }

private:
    static constexpr qsizetype maximumCount = 256;
    QMutex m_mutex;
    QHash<QByteArray, QImage> m_images;
};

} // namespace

RichTextDocument::RichTextDocument(QObject *parent) : QTextDocument(parent)
{
    setUndoRedoEnabled(false);
}

bool RichTextDocument::setRichText(const QString &html)
{
    if (html.size() > maximumHtmlLength) {
        clear();
        return false;
    }
    // The charts' own form is built directly; anything else goes through the HTML import.
    if (!TableHtmlImport::build(*this, html))
        setHtml(html);
    return true;
}

void RichTextDocument::forgetDecodedPictures()
{
    DecodedPictures::shared().clear();
}

QVariant RichTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource || name.scheme() != u"data"_s)
        return {};
    // data:[<type>][;base64],<payload>
    const QByteArray whole = name.toString(QUrl::FullyEncoded).toLatin1();
    const QByteArray key = QCryptographicHash::hash(whole, QCryptographicHash::Sha1);
    DecodedPictures &decoded = DecodedPictures::shared();
    if (std::optional<QImage> known = decoded.find(key))
        return *known;
    const qsizetype comma = whole.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray header = whole.mid(5, comma - 5);
    const QByteArray payload = whole.mid(comma + 1);
    const QByteArray bytes = header.endsWith(";base64")
                                 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                 : QByteArray::fromPercentEncoding(payload);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumPictureSide || size.height() > maximumPictureSide)
        return {};
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    decoded.insert(key, image);
    return image;
}
