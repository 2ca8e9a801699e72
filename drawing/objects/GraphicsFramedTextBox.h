#pragma once
// A framed box with a rich text inside ("attributedString", Qt rich text), inset by
// "textRectInset"; it can size its height to the text. The text is stored once more in the
// archive under "attributedStringData" and loads no resource from outside (RichTextDocument).

#include "drawing/objects/GraphicsFramedBox.h"

#include <memory>

class RichTextDocument;
class SimpleRichText;

class GraphicsFramedTextBox : public GraphicsFramedBox {
public:
    GraphicsFramedTextBox();
    ~GraphicsFramedTextBox() override;

    // Sets the size to (width + 2 inset, text height + 2 inset), the text laid out in the
    // current width: each call grows the box by 2 insets (callers set the width first).
    virtual void sizeHeightToFit();
    void drawContent(QPainter &painter) override;
    QStringList archiveClasses() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;
    Result<void> initWithCoder(KeyedUnarchiver &coder) override;

    // The text as laid out for drawing (its width is the box's inner width).
    RichTextDocument &document() const;

protected:
    void addStandardProperties() override;
    void propertyDidChange(const QString &key) override;

private:
    // The text laid out without a document when it has the simple form, else null.
    const SimpleRichText *simpleText() const;

    mutable std::unique_ptr<RichTextDocument> m_document;
    mutable bool m_documentCurrent = false;
    mutable std::unique_ptr<SimpleRichText> m_simpleText;
    mutable bool m_simpleTextCurrent = false;
};
