#pragma once
// Rich text of a drawable (Qt rich text, HTML) that loads nothing from disk or the network:
// only pictures stored inline as data: URLs are shown. Rich text arrives in documents from
// other people, and a plain QTextDocument resolves local file URLs by itself.

#include <QFont>
#include <QSizeF>
#include <QTextDocument>

#include <memory>

namespace TableHtmlImport {
class Kept;
}

class RichTextDocument final : public QTextDocument {
public:
    // Larger texts and inline pictures are not shown.
    static constexpr qsizetype maximumHtmlLength = 8 * 1024 * 1024;
    static constexpr int maximumPictureSide = 8192;

    explicit RichTextDocument(QObject *parent = nullptr);
    // Sets the text; false (and an empty document) when it is longer than maximumHtmlLength.
    // Given kept, a text of the charts' form is built from what earlier texts left there.
    bool setRichText(const QString &html, TableHtmlImport::Kept *kept = nullptr);
    // Sets the text and lays it out at the width without a document margin; answers its size.
    QSizeF layOut(const QString &html, qreal width, TableHtmlImport::Kept *kept = nullptr);
    // Drops the inline pictures decoded so far (a benchmark's cold build).
    static void forgetDecodedPictures();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Lays out rich texts for their size only, in a default font equal to the application's but a
// copy of its own. Threads that lay out texts in the one shared font take turns on its engines
// and its reference count, and together do much more work than each would alone. Made and used
// on one thread.
class RichTextMeasurer {
public:
    RichTextMeasurer();
    ~RichTextMeasurer();
    RichTextMeasurer(const RichTextMeasurer &) = delete;
    RichTextMeasurer &operator=(const RichTextMeasurer &) = delete;

    // The size of the HTML laid out at the width without a document margin, as a RichTextDocument
    // in the application's font lays it out.
    QSizeF size(const QString &html, qreal width) const;

private:
    QFont m_font;
    // What the texts measured so far leave for the next: a few empty tables and span formats.
    std::unique_ptr<TableHtmlImport::Kept> m_kept;
};
