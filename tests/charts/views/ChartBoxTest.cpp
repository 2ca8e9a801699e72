// Chart boxes without a pane: heights fitted on several threads match those fitted one by one,
// and the boxes draw afterwards on the main thread; pictures encoded and decoded once stand only
// for the same pixels.

#include "charts/views/ChartBox.h"
#include "charts/views/ChartBoxPictureTextAttachmentCell.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/RichTextDocument.h"

#include <QFont>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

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

namespace {

// A box whose text is set before it is committed, as the charts' boxes make theirs.
class TextBox : public ChartBox {
public:
    QString text;
    void generateContent() override { contentString() = text; }
};

QString eventsTable(int index, int rows)
{
    return u"<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\"><tr><td colspan=\"3\">"_s +
           ChartBox::styledInFont(u"Person %1 with a name long enough to wrap"_s.arg(index), QFont()) +
           u"</td></tr>"_s +
           QString(u"<tr><td>"_s + ChartBox::styledInFont(u"1 MAY 1900"_s, QFont()) +
                   u"</td><td>Birth</td></tr>"_s)
               .repeated(rows) +
           u"</table>"_s;
}

} // namespace

// Texts laid out on helper threads while the boxes are still being made: every box gets the
// height it gets alone, including boxes whose text or width changed after the text was handed
// over, and the boxes draw as boxes fitted one by one do.
TEST(ChartBoxTest, HeightsLaidOutAheadMatchThoseFittedOneByOne)
{
    const auto make = [](Drawplane &layer, bool ahead) {
        ChartBox::forgetFittedHeights();
        std::optional<ChartBox::FittingAhead> fitting;
        if (ahead)
            fitting.emplace();
        std::vector<std::shared_ptr<TextBox>> boxes;
        std::vector<ChartBox *> raw;
        for (int i = 0; i < 120; ++i) {
            auto box = GraphicsBaseObject::create<TextBox>(&layer);
            box->setPropertyValue(u"size"_s, QSizeF(i % 3 == 0 ? 120 : 200, 10));
            box->setPropertyValue(u"origin"_s, QPointF(250.0 * (i % 4), 90.0 * (i / 4)));
            box->text = eventsTable(i, i % 4);
            box->generateContentOnly();
            layer.addGraphicsObject(box);
            boxes.push_back(box);
            raw.push_back(box.get());
        }
        // After the hand-over: one box narrower, one with another text.
        boxes[5]->setPropertyValue(u"size"_s, QSizeF(90, 10));
        boxes[7]->setPropertyValue(u"attributedString"_s, AttributedString::value(eventsTable(7, 6)));
        ChartBox::fitHeights(raw);
        return boxes;
    };
    Drawplane aheadLayer;
    const auto fittedAhead = make(aheadLayer, true);
    Drawplane alikeLayer;
    const auto fittedTogether = make(alikeLayer, false);
    for (size_t i = 0; i < fittedAhead.size(); ++i) {
        const QSizeF ahead = fittedAhead[i]->size();
        EXPECT_EQ(ahead, fittedTogether[i]->size()) << i;
        // The fitting grows the box by the text's inset (5) on each side.
        fittedAhead[i]->setPropertyValue(u"size"_s, QSizeF(ahead.width() - 2 * 5, 10));
        fittedAhead[i]->sizeHeightToFit();
        EXPECT_EQ(fittedAhead[i]->size(), ahead) << i;
    }
    EXPECT_EQ(fittedAhead[5]->size().width(), 90 + 2 * 5);
    EXPECT_GT(fittedAhead[5]->size().height(), fittedAhead[1]->size().height()) << "narrower: it wraps more";
    EXPECT_GT(fittedAhead[7]->size().height(), fittedAhead[3]->size().height()) << "the longer text";
    const QImage ahead = aheadLayer.pngImage();
    ASSERT_FALSE(ahead.isNull());
    EXPECT_EQ(ahead, alikeLayer.pngImage());
}

// A fitting ahead that no fitting takes up (a chart with nothing to fit) ends with its helper
// threads; one made while another lives does nothing, and texts committed after a fitting are
// fitted as before.
TEST(ChartBoxTest, AFittingAheadEndsWithoutAFittingAndOnlyOneIsAtWork)
{
    Drawplane layer;
    auto box = GraphicsBaseObject::create<TextBox>(&layer);
    box->setPropertyValue(u"size"_s, QSizeF(200, 10));
    box->text = eventsTable(1, 2);
    {
        ChartBox::FittingAhead unused;
        box->generateContentOnly();
    }
    ChartBox::forgetFittedHeights();
    {
        ChartBox::FittingAhead outer;
        {
            ChartBox::FittingAhead inner;
        }
        box->generateContentOnly();
        ChartBox::fitHeights({box.get()});
        const QSizeF first = box->size();
        box->text = eventsTable(1, 5);
        box->setPropertyValue(u"size"_s, QSizeF(200, 10));
        box->generateContentOnly();
        ChartBox::fitHeights({box.get()});
        EXPECT_GT(box->size().height(), first.height());
    }
    const QSizeF together = box->size();
    box->setPropertyValue(u"size"_s, QSizeF(200, 10));
    box->sizeHeightToFit();
    EXPECT_EQ(box->size(), together);
}

// The spans the boxes' texts are made of: the family without quotes, the size with one decimal,
// the weight and style only when set, the text escaped with its line breaks.
TEST(ChartBoxTest, StyledTextsAreSpansOfTheirFont)
{
    const auto font = [](const QString &family, double size, bool bold, bool italic) {
        QFont made(family);
        made.setPointSizeF(size);
        made.setBold(bold);
        made.setItalic(italic);
        return made;
    };
    const struct {
        QFont font;
        QString text;
        QString span;
    } cases[] = {
        {font(u"Sans"_s, 12, false, false), u"Anna"_s,
         u"<span style=\"font-family:'Sans'; font-size:12.0pt;\">Anna</span>"_s},
        {font(u"Sans"_s, 14.4, true, false), u"A & B"_s,
         u"<span style=\"font-family:'Sans'; font-size:14.4pt; font-weight:bold;\">A &amp; B</span>"_s},
        {font(u"Se'ri\"f;"_s, 9.5, false, true), u"<i>\r\nx\ry\nz"_s,
         u"<span style=\"font-family:'Serif'; font-size:9.5pt; font-style:italic;\">&lt;i&gt;<br/>x<br/>y<br/>z</span>"_s},
        {font(u"Mono 100%1"_s, 10, true, true), QString(),
         u"<span style=\"font-family:'Mono 100%1'; font-size:10.0pt; font-weight:bold; font-style:italic;\"></span>"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChartBox::styledInFont(c.text, c.font), c.span) << c.span.toStdString();
}
