// Chart boxes without a pane: heights fitted on several threads match those fitted one by one,
// and the boxes draw afterwards on the main thread.

#include "charts/views/ChartBox.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"

#include <QImage>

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
