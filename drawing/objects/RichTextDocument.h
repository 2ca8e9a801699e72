#pragma once
// Rich text of a drawable (Qt rich text, HTML) that loads nothing from disk or the network:
// only pictures stored inline as data: URLs are shown. Rich text arrives in documents from
// other people, and a plain QTextDocument resolves local file URLs by itself.

#include <QTextDocument>

class RichTextDocument final : public QTextDocument {
public:
    // Larger texts and inline pictures are not shown.
    static constexpr qsizetype maximumHtmlLength = 8 * 1024 * 1024;
    static constexpr int maximumPictureSide = 8192;

    explicit RichTextDocument(QObject *parent = nullptr);
    // Sets the text; false (and an empty document) when it is longer than maximumHtmlLength.
    bool setRichText(const QString &html);
    // Drops the inline pictures decoded so far (a benchmark's cold build).
    static void forgetDecodedPictures();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
