#pragma once
// The picture of a person in a chart box's text: an inline image 32 points wide, its height
// following the picture's proportions. The picture is stored inside the box's text as PNG at the
// size it is drawn (so a saved chart carries its pictures and draws them again when read back);
// a person without picture shows the placeholder, encoded once for all boxes.

#include <QImage>
#include <QSize>
#include <QString>

class Person;

class ChartBoxPictureTextAttachmentCell final {
public:
    static constexpr int cellWidth = 32;

    ChartBoxPictureTextAttachmentCell() = delete;

    // 32 wide and 32 × height ÷ width high; (32, 32) for an empty size.
    static QSize cellSize(const QSize &imageSize);
    // The image of the picture scaled to its cell, as an inline rich-text image.
    static QString htmlForImage(const QImage &image);
    // The person's best picture, or the placeholder.
    static QString htmlForPerson(const Person &person);
    static const QString &placeholderHtml();
    // Drops the pictures encoded so far (a benchmark's cold build).
    static void forgetEncodedPictures();
};
