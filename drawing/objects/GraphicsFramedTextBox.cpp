/*
 * Lays out rich text inside a framed box and draws it by one of two ways: a light form for simple
 * texts, or a full text document for the rest. Both layouts are made on first use and kept until
 * propertyDidChange() hears of a new text, size or inset, which clears their "current" flags. Code
 * that writes m_properties directly must therefore call propertyDidChange() itself, as
 * initWithCoder() does. The archive holds the text a second time as UTF-8, and on loading that
 * copy wins over the one among the properties.
 */
#include "drawing/objects/GraphicsFramedTextBox.h"

#include "drawing/StringAdditions.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/PropertyChecks.h"
#include "drawing/objects/RichTextDocument.h"
#include "drawing/objects/SimpleRichText.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

GraphicsFramedTextBox::GraphicsFramedTextBox() = default;

// Defined here because the header only declares RichTextDocument and SimpleRichText, and deleting
// them through a unique_ptr needs the complete types.
GraphicsFramedTextBox::~GraphicsFramedTextBox() = default;

QStringList GraphicsFramedTextBox::archiveClasses() const
{
    return {u"GraphicsFramedTextBox"_s, u"GraphicsFramedBox"_s, u"GraphicsBox"_s, u"GraphicsBaseObject"_s,
            u"NSObject"_s};
}

void GraphicsFramedTextBox::addStandardProperties()
{
    // Its box part depends on the frame limits.
    const StandardPropertiesPart part(*this, typeid(GraphicsFramedTextBox), frameLimitsSignature());
    if (part.taken())
        return;
    GraphicsFramedBox::addStandardProperties();
    // The property holds rich text, so the plain placeholder is escaped; a "<" in a translation
    // would otherwise be read as markup.
    m_properties.insert(
        u"attributedString"_s,
        AttributedString::value(localizedString(u"_NoText"_s, u"Drawplane"_s).toHtmlEscaped()));
    InspectorEntry text;
    text.editorClass = u"TextView"_s;
    text.editorTitle = localizedString(u"_Text"_s, u"Drawplane"_s);
    text.order = -1;
    m_userInterfaceProperties.insert(u"attributedString"_s, text);
    m_properties.insert(u"textRectInset"_s, 2);
}

void GraphicsFramedTextBox::propertyDidChange(const QString &key)
{
    GraphicsFramedBox::propertyDidChange(key);
    // An empty key is treated as a change that may concern any property.
    if (key.isEmpty() || key == u"attributedString"_s || key == u"size"_s || key == u"textRectInset"_s) {
        m_documentCurrent = false;
        m_simpleTextCurrent = false;
    }
}

const SimpleRichText *GraphicsFramedTextBox::simpleText() const
{
    // The flag is kept apart from the pointer because null is a valid result: it records that the
    // text is not simple, and saves trying again on each drawing.
    if (!m_simpleTextCurrent) {
        m_simpleText = SimpleRichText::fromHtml(richTextProperty(u"attributedString"_s));
        const qreal inset = numberProperty(u"textRectInset"_s, 2);
        // The text gets the width between the insets: 200 with an inset of 2 leaves 196, and a box
        // narrower than its insets gives 0. If the layout fails, the null result sends
        // drawContent() to the document.
        if (m_simpleText && !m_simpleText->layOut(std::max<qreal>(size().width() - 2 * inset, 0)))
            m_simpleText.reset();
        m_simpleTextCurrent = true;
    }
    return m_simpleText.get();
}

RichTextDocument &GraphicsFramedTextBox::document() const
{
    if (!m_document)
        m_document = std::make_unique<RichTextDocument>();
    if (!m_documentCurrent) {
        m_document->setRichText(richTextProperty(u"attributedString"_s));
        // The inset is the only margin; one from the document would shift the text and narrow its
        // lines.
        m_document->setDocumentMargin(0);
        const qreal inset = numberProperty(u"textRectInset"_s, 2);
        m_document->setTextWidth(std::max<qreal>(size().width() - 2 * inset, 0));
        // A block's layout otherwise drops its shaped glyphs after laying out and shapes the
        // text again on every draw.
        for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        m_documentCurrent = true;
    }
    return *m_document;
}

void GraphicsFramedTextBox::drawContent(QPainter &painter)
{
    if (!properties().contains(u"attributedString"_s))
        return;
    const qreal inset = numberProperty(u"textRectInset"_s, 2);
    const QRectF area(0, 0, std::max<qreal>(size().width() - 2 * inset, 0),
                      std::max<qreal>(size().height() - 2 * inset, 0));
    // Most texts of a chart have the simple form, drawn without building a document.
    const SimpleRichText *simple = simpleText();
    RichTextDocument *text = simple ? nullptr : &document();
    // Text that fits needs no clip (each clip costs a saved painter state, in a PDF a graphics
    // state written out); the caller restores the painter after the whole object anyway.
    const QSizeF used = simple ? simple->size() : text->documentLayout()->documentSize();
    const bool fits = used.width() <= area.width() && used.height() <= area.height();
    if (!fits) {
        painter.save();
        // Set before the painter is moved, hence the translated rectangle: a box of 100 by 50 with
        // inset 2 is clipped to 96 by 46 starting at (2, 2).
        painter.setClipRect(area.translated(inset, inset), Qt::IntersectClip);
    }
    painter.translate(inset, inset);
    if (simple) {
        simple->draw(painter, QPointF(0, 0), area);
    } else {
        // Text without a colour of its own takes the palette's text colour. Fixing it to black
        // keeps the drawing independent of the application's theme.
        static const QPalette palette = [] {
            QPalette black;
            black.setColor(QPalette::Text, Qt::black);
            return black;
        }();
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = area;
        context.palette = palette;
        text->documentLayout()->draw(&painter, context);
    }
    // Undone by hand because text that fits was drawn without a saved painter state.
    painter.translate(-inset, -inset);
    if (!fits)
        painter.restore();
}

void GraphicsFramedTextBox::sizeHeightToFit()
{
    const qreal inset = numberProperty(u"textRectInset"_s, 2);
    const qreal width = size().width();
    RichTextDocument &text = document();
    // Measured with the full width, not the inner one, on the cached document itself, so that
    // document is marked for a new layout. A width of 100, inset 2 and text height 30.7 give a
    // size of 104 by 34, whose inner width is again the measured 100.
    const qreal height = std::trunc(StringAdditions::getHeightOfStringWhenDrawingWithWidth(text, width));
    m_documentCurrent = false;
    setPropertyValue(u"size"_s, QSizeF(width + 2 * inset, height + 2 * inset));
}

void GraphicsFramedTextBox::encodeWithCoder(KeyedArchiver &coder) const
{
    GraphicsFramedBox::encodeWithCoder(coder);
    coder.encodeBytes(u"attributedStringData"_s, richTextProperty(u"attributedString"_s).toUtf8());
}

Result<void> GraphicsFramedTextBox::initWithCoder(KeyedUnarchiver &coder)
{
    if (const Result<void> base = GraphicsFramedBox::initWithCoder(coder); !base)
        return base;
    // Without this entry the text that the base class loaded stays.
    if (!coder.containsValue(u"attributedStringData"_s))
        return success();
    const Result<QByteArray> data = coder.decodeBytes(u"attributedStringData"_s);
    if (!data)
        return Error{data.error()};
    // Compared in bytes before decoding, so a character outside ASCII counts more than once.
    if (data->size() > RichTextDocument::maximumHtmlLength)
        return Error{u"the text of a text box is too long"_s};
    // Text that is not UTF-8 is not ours: the text from the property archive stays.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString html = decoder(*data);
    if (decoder.hasError())
        return success();
    // Checked as a stored property is: the same limits, and a NUL dropped.
    const Result<QVariant> text =
        PropertyChecks::checkedValue(u"attributedString"_s, html, QVariant::fromValue(AttributedString{}));
    if (!text)
        return Error{text.error()};
    // Asked before the insert, while the dictionary still holds the text from the property archive
    // to compare with.
    if (m_properties.value(u"attributedString"_s) != *text)
        discardArchivedProperties();
    m_properties.insert(u"attributedString"_s, *text);
    // The insert above bypasses setPropertyValue(), so the kept layouts must be dropped here.
    propertyDidChange(u"attributedString"_s);
    return success();
}
