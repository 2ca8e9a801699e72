#include "drawing/objects/RichTextDocument.h"

#include "drawing/objects/BoundedCache.h"
#include "drawing/objects/TableHtmlImport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The inline pictures decoded so far, by a digest of their URL: the boxes of a chart often show
// the same picture (the placeholder above all), and each box's document would decode it again.
// Documents are laid out on several threads.
BoundedCache<QByteArray, QImage> &decodedPictures()
{
    static BoundedCache<QByteArray, QImage> pictures(256);
    return pictures;
}

} // namespace

RichTextDocument::RichTextDocument(QObject *parent) : QTextDocument(parent)
{
    setUndoRedoEnabled(false);
}

bool RichTextDocument::setRichText(const QString &html, TableHtmlImport::Kept *kept)
{
    if (html.size() > maximumHtmlLength) {
        clear();
        return false;
    }
    // The charts' own form is built directly; anything else goes through the HTML import.
    if (!TableHtmlImport::build(*this, html, kept))
        setHtml(html);
    return true;
}

QSizeF RichTextDocument::layOut(const QString &html, qreal width, TableHtmlImport::Kept *kept)
{
    setRichText(html, kept);
    setDocumentMargin(0);
    setTextWidth(width);
    // Kept glyphs: a table lays out its cells more than once and would shape them again, and a
    // text kept for drawing is drawn without shaping.
    for (QTextBlock block = begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    return documentLayout()->documentSize();
}

void RichTextDocument::forgetDecodedPictures()
{
    decodedPictures().clear();
}

QVariant RichTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource || name.scheme() != u"data"_s)
        return {};
    // data:[<type>][;base64],<payload>
    const QByteArray whole = name.toString(QUrl::FullyEncoded).toLatin1();
    const QByteArray key = QCryptographicHash::hash(whole, QCryptographicHash::Sha1);
    BoundedCache<QByteArray, QImage> &decoded = decodedPictures();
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

namespace {

// The application's font in a private of its own: equal to it in every property (and resolve
// mask), shared with no other thread.
QFont unsharedDefaultFont()
{
    QFont font;
    const uint mask = font.resolveMask();
    const bool kerning = font.kerning();
    font.setKerning(!kerning); // detaches
    font.setKerning(kerning);
    font.setResolveMask(mask);
    return font;
}

} // namespace

RichTextMeasurer::RichTextMeasurer()
    : m_font(unsharedDefaultFont()), m_kept(std::make_unique<TableHtmlImport::Kept>())
{
}

RichTextMeasurer::~RichTextMeasurer() = default;

QSizeF RichTextMeasurer::size(const QString &html, qreal width) const
{
    RichTextDocument text;
    text.setDefaultFont(m_font);
    return text.layOut(html, width, m_kept.get());
}
