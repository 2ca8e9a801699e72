/*
 * Builds one large Drawplane in memory and hands it to the caller, who owns it. makeChart() adds
 * the boxes first, then the connection lines that join them, then free lines and texts in turn, so
 * the boxes are the first 4,000 objects added. The template parameter swaps the class of the boxes
 * while the layout stays the same. All additions lie between one beginEditing() and its
 * endEditing().
 */
#pragma once
// The benchmarks' drawing: 10,000 drawables shaped like a large chart (4,000 person boxes with
// rich text in rows of 80, 4,000 connection lines between them, 1,000 lines, 1,000 free texts).

#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsText.h"

#include <QString>

#include <memory>
#include <vector>

namespace bench {

using namespace Qt::StringLiterals;

constexpr int boxCount = 4000;
constexpr int columns = 80;

// Box: the class of the person boxes (a text box, or a chart's own kind of one).
template <typename Box = GraphicsFramedTextBox> std::unique_ptr<Drawplane> makeChart()
{
    auto layer = std::make_unique<Drawplane>();
    layer->beginEditing();
    std::vector<std::shared_ptr<Box>> boxes;
    for (int i = 0; i < boxCount; ++i) {
        auto box = GraphicsBaseObject::create<Box>(layer.get());
        // Columns are 200 apart and the 50 rows 120 apart: box 85 is in column 5 of row 1, at
        // (1000, 120).
        box->setPropertyValue(u"origin"_s, QPointF((i % columns) * 200.0, (i / columns) * 120.0));
        box->setPropertyValue(u"size"_s, QSizeF(150, 50));
        box->setPropertyValue(
            u"attributedString"_s,
            AttributedString::value(u"<b>Person %1</b><br/><i>* 18%2</i>"_s.arg(i).arg(i % 100)));
        box->setPropertyValue(u"roundEdges"_s, 5.0);
        layer->addGraphicsObject(box);
        boxes.push_back(box);
    }
    for (int i = 0; i < boxCount; ++i) {
        auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(layer.get());
        line->setOriginObject(boxes[size_t(i)]);
        // Each box is joined to the one below it, box 85 to box 165. The modulo wraps the last row
        // round to the first, so box 3985 is joined to box 65.
        line->setDestionationObject(boxes[size_t((i + columns) % boxCount)]);
        layer->addGraphicsObject(line);
    }
    for (int i = 0; i < 1000; ++i) {
        auto line = GraphicsBaseObject::create<GraphicsLine>(layer.get());
        line->setPropertyValue(u"origin"_s, QPointF((i % 40) * 400.0 + 20, (i / 40) * 200.0 + 100));
        line->setPropertyValue(u"destination"_s, QPointF(150, 30));
        line->setPropertyValue(u"lineType"_s, i % 2);
        line->setPropertyValue(u"arrowEnd"_s, 1);
        layer->addGraphicsObject(line);
        auto text = GraphicsBaseObject::create<GraphicsText>(layer.get());
        text->setPropertyValue(u"origin"_s, QPointF((i % 40) * 400.0 + 200, (i / 40) * 200.0 + 160));
        text->setPropertyValue(u"text"_s, u"Generation %1"_s.arg(i));
        layer->addGraphicsObject(text);
    }
    layer->endEditing();
    return layer;
}

} // namespace bench
