// Chart boxes without a pane: heights fitted on several threads match those fitted one by one,
// and the boxes draw afterwards on the main thread; pictures encoded and decoded once stand only
// for the same pixels.

#include "charts/views/ChartBox.h"
#include "charts/views/ChartBoxPictureTextAttachmentCell.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/RichTextDocument.h"

#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ChartBoxTest, HeightsFittedOnSeveralThreadsMatchAndTheBoxesDrawAfterwards)
{
    Drawplane layer;
    std::vector<std::shared_ptr<ChartBox>> boxes;
    std::vector<ChartBox *> raw;
    for (int i = 0; i < 600; ++i) {
        auto box = GraphicsBaseObject::create<ChartBox>(&layer);
        box->setPropertyValue(u"size"_s, QSizeF(200, 60));
        box->setPropertyValue(u"origin"_s, QPointF(0, 120.0 * i));
        // Texts of different lengths: the heights differ from box to box.
        box->setPropertyValue(
            u"attributedString"_s,
            AttributedString::value(u"<table><tr><td colspan=\"3\"><b>Box %1</b></td></tr>"_s.arg(i) +
                                    QString(u"<tr><td>1 MAY 1900</td><td>Birth</td></tr>"_s).repeated(i % 5) +
                                    u"</table>"_s));
        layer.addGraphicsObject(box);
        boxes.push_back(box);
        raw.push_back(box.get());
    }
    ChartBox::fitHeights(raw);
    for (size_t i = 0; i < boxes.size(); i += 37) {
        const QSizeF together = boxes[i]->size();
        boxes[i]->setPropertyValue(u"size"_s, QSizeF(200, 60));
        boxes[i]->sizeHeightToFit();
        EXPECT_EQ(boxes[i]->size(), together) << i;
    }
    EXPECT_GT(boxes[4]->size().height(), boxes[0]->size().height());
    // Drawn on this thread after the fitting on others (a text laid out there must not be drawn).
    const QImage picture = layer.pngImage();
    EXPECT_FALSE(picture.isNull());
}

// Heights kept from an earlier fitting stand only for the same text at the same width.
TEST(ChartBoxTest, AFittingAgainKeepsHeightsAndMeasuresChangedTextsAndWidths)
{
    ChartBox::forgetFittedHeights();
    Drawplane layer;
    const auto text = [](int rows) {
        return AttributedString::value(
            u"<table><tr><td colspan=\"3\"><b>Kept</b></td></tr>"_s +
            QString(u"<tr><td>1 MAY 1900</td><td>Birth</td></tr>"_s).repeated(rows) + u"</table>"_s);
    };
    auto box = GraphicsBaseObject::create<ChartBox>(&layer);
    box->setPropertyValue(u"size"_s, QSizeF(200, 10));
    box->setPropertyValue(u"attributedString"_s, text(1));
    layer.addGraphicsObject(box);
    ChartBox::fitHeights({box.get()});
    const QSizeF first = box->size();

    // The same text again: the same height.
    box->setPropertyValue(u"size"_s, QSizeF(200, 10));
    ChartBox::fitHeights({box.get()});
    EXPECT_EQ(box->size(), first);

    // A longer text at the same width is measured, not given the kept height.
    box->setPropertyValue(u"size"_s, QSizeF(200, 10));
    box->setPropertyValue(u"attributedString"_s, text(4));
    ChartBox::fitHeights({box.get()});
    EXPECT_GT(box->size().height(), first.height());
    const QSizeF longer = box->size();
    box->setPropertyValue(u"size"_s, QSizeF(200, 10));
    box->sizeHeightToFit();
    EXPECT_EQ(box->size(), longer);

    // The first text in a narrow box wraps: its height is measured at that width.
    box->setPropertyValue(u"attributedString"_s, text(1));
    box->setPropertyValue(u"size"_s, QSizeF(40, 10));
    ChartBox::fitHeights({box.get()});
    const QSizeF narrow = box->size();
    EXPECT_GT(narrow.height(), first.height());
    box->setPropertyValue(u"size"_s, QSizeF(40, 10));
    box->sizeHeightToFit();
    EXPECT_EQ(box->size(), narrow);
}

// Pictures are encoded once and decoded once for many boxes: the same pixels give the same text
// and the same image, other pixels (one changed pixel among them) their own.
TEST(ChartBoxTest, APictureEncodedAndDecodedOnceStandsOnlyForTheSamePixels)
{
    ChartBox::forgetFittedHeights();
    const auto filled = [](QRgb colour) {
        QImage image(64, 80, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    const QImage red = filled(qRgb(200, 30, 30));
    const QImage blue = filled(qRgb(30, 30, 200));
    QImage touched = red.copy();
    touched.setPixel(10, 10, qRgb(0, 0, 0));

    const QString redHtml = ChartBoxPictureTextAttachmentCell::htmlForImage(red);
    EXPECT_EQ(ChartBoxPictureTextAttachmentCell::htmlForImage(red.copy()), redHtml) << "the same pixels";
    const QString blueHtml = ChartBoxPictureTextAttachmentCell::htmlForImage(blue);
    const QString touchedHtml = ChartBoxPictureTextAttachmentCell::htmlForImage(touched);
    EXPECT_NE(blueHtml, redHtml);
    EXPECT_NE(touchedHtml, redHtml) << "one pixel differs";
    ChartBoxPictureTextAttachmentCell::forgetEncodedPictures();
    EXPECT_EQ(ChartBoxPictureTextAttachmentCell::htmlForImage(red), redHtml) << "encoded anew alike";

    // Each text's document shows its own picture, however often one was decoded before.
    const auto shownColour = [](const QString &html) {
        const qsizetype start = html.indexOf(u"src=\""_s) + 5;
        const QUrl source(html.mid(start, html.indexOf(u'"', start) - start));
        RichTextDocument document;
        document.setRichText(html);
        const QImage image = document.resource(QTextDocument::ImageResource, source).value<QImage>();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(shownColour(redHtml), QColor(200, 30, 30)) << round;
        EXPECT_EQ(shownColour(blueHtml), QColor(30, 30, 200)) << round;
        EXPECT_EQ(shownColour(touchedHtml), QColor(200, 30, 30)) << round;
    }
}
