#include "drawing/objects/RichTextDocument.h"

#include "drawing/objects/TableHtmlImport.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QUrl>

using namespace Qt::StringLiterals;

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

QVariant RichTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource || name.scheme() != u"data"_s)
        return {};
    // data:[<type>][;base64],<payload>
    const QByteArray whole = name.toString(QUrl::FullyEncoded).toLatin1();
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
    return image;
}
