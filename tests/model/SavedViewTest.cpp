// Saved charts and reports: their own classes, the drawing and thumbnail of a chart, the framed
// thumbnail, and the text of a report, each read back from a saved and reopened document.

#include "ModelFixture.h"

#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "model/SavedChart.h"
#include "model/SavedReport.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/store/FetchRequest.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <iostream>

namespace {

using namespace Qt::Literals::StringLiterals;

class SavedViewTest : public ModelFixture {
protected:
    // Saves the fixture's context, opens the document again into holder and fetches the entity
    // there, so a test reads what was stored and not what is still in memory. The caller must keep
    // holder alive as long as it uses the result, since the object comes from that context. More
    // or fewer than one object, or an object of another class, gives nullptr.
    template <typename T> T *reopenedSingle(std::unique_ptr<ObjectContext> &holder, const QString &entity)
    {
        EXPECT_TRUE(context().save().ok());
        holder = reopen();
        const Result<QList<ManagedObject *>> found = holder->executeFetchRequest(FetchRequest(entity));
        EXPECT_TRUE(found.ok() && found->size() == 1);
        // The expectation above only records a failure and goes on, so success is tested again
        // before size() and first() are reached.
        return found && found->size() == 1 ? dynamic_cast<T *>(found->first()) : nullptr;
    }
};

// Objects keep the order in which they are added: the chart test finds its second box again as
// objects().at(1).
void addBox(Drawplane &layer, QPointF origin, QSizeF size)
{
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    box->setPropertyValue(u"origin"_s, origin);
    box->setPropertyValue(u"size"_s, size);
    layer.addGraphicsObject(box);
}

// One flat colour, which the framed thumbnail test looks for again in the result. PNG loses
// nothing, so that colour can be compared exactly.
QByteArray pngOfSize(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST_F(SavedViewTest, EntitiesAreMadeAsTheirOwnClassesAndStampedOnInsert)
{
    // insert() hands back a general object; the cast succeeds only if the entity name led to an
    // instance of the class itself.
    auto *chart = dynamic_cast<SavedChart *>(insert(u"SavedChart"_s));
    auto *report = dynamic_cast<SavedReport *>(insert(u"SavedReport"_s));
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(chart->date().isValid());
    EXPECT_TRUE(report->date().isValid());
    EXPECT_FALSE(chart->printToMultiplePages()) << "an absent value reads as false";
}

TEST_F(SavedViewTest, ChartDrawingThumbnailAndSettingsReadBack)
{
    Drawplane layer;
    addBox(layer, {25, 25}, {400, 100}); // four to one: the thumbnail is 256 x 64 plus the margins' share
    addBox(layer, {25, 150}, {100, 50});
    auto *chart = dynamic_cast<SavedChart *>(insert(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    chart->setTitle(u"Ahnen"_s);
    chart->setDrawplane(layer);
    chart->setPrintToMultiplePages(true);

    std::unique_ptr<ObjectContext> reopened;
    SavedChart *back = reopenedSingle<SavedChart>(reopened, u"SavedChart"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(), u"Ahnen"_s);
    EXPECT_TRUE(back->printToMultiplePages());
    // drawplane() hands over a drawing that the caller owns, separate from layer. Comparing count
    // and the bounds of the second object shows that order and geometry came through the store.
    const std::unique_ptr<Drawplane> drawing = back->drawplane();
    ASSERT_EQ(drawing->objects().size(), 2u);
    EXPECT_EQ(drawing->objects().at(1)->bounds(), layer.objects().at(1)->bounds());

    const QImage thumbnail = QImage::fromData(back->thumbnailData());
    ASSERT_FALSE(thumbnail.isNull());
    const QSize optimal = layer.optimalRectForAllObjects().size().toSize();
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), SavedChart::thumbnailSide)
        << "a small drawing is enlarged to the thumbnail square";
    // Both sides of the thumbnail are whole pixels, which shifts the proportion a little, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), double(optimal.width()) / optimal.height(),
                0.02);
}

// A pedigree of text boxes joined by lines, its top at y.
void fillPedigree(Drawplane &layer, int generations, qreal y = 0)
{
    // The generation above the current one. Box i hangs from previous[i / 2], so boxes 4 and 5 are
    // both joined to box 2.
    std::vector<GraphicsObjectPtr> previous;
    for (int generation = 0; generation < generations; ++generation) {
        // Each generation doubles: 1, 2, 4 and so on. Seven generations make 127 boxes, and ten
        // such pedigrees the 1,270 of the large chart.
        const int count = 1 << generation;
        std::vector<GraphicsObjectPtr> boxes;
        for (int i = 0; i < count; ++i) {
            auto box = GraphicsBaseObject::create<GraphicsFramedTextBox>(&layer);
            // count + i numbers the boxes without gaps across generations: generation 2 has count
            // 4 and so holds persons 4 to 7, dated 1990 - 60 = 1930.
            box->setPropertyValue(
                u"attributedString"_s,
                AttributedString::value(
                    u"<b>Person %1</b><br>* 1 MAY %2"_s.arg(count + i).arg(1990 - 30 * generation)));
            box->setPropertyValue(u"size"_s, QSizeF(150, 60));
            // The widest generation sets the width: 170 points for each of its boxes, 150 for the
            // box and 20 for the gap. Seven generations give 170 * 64 = 10,880. Each box is
            // centred in its share of that width, and the 75 taken off is half a box, so the first
            // box of the last row starts at 85 - 75 = 10.
            const qreal width = 170.0 * (1 << (generations - 1));
            box->moveObjectTo({width * (i + 0.5) / count - 75, y + 120.0 * generation});
            layer.addGraphicsObject(box);
            // The first generation has nothing above it and gets no line.
            if (!previous.empty()) {
                auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
                line->setOriginObject(previous[size_t(i / 2)]);
                line->setDestionationObject(box);
                layer.addGraphicsObject(line);
            }
            boxes.push_back(box);
        }
        previous = std::move(boxes);
    }
}

// The mean difference of the channels over the pixels, 0 to 255, of the images averaged over
// squares of side block (what the eye sees of a thumbnail in the list).
double meanDifference(const QImage &a, const QImage &b, int block)
{
    // Rounds up, so a rest smaller than a block still gets a pixel: 257 wide in blocks of 4 gives
    // 65. A block of 1 leaves the size of a as it is. Both images are brought to this one size, so
    // the loops below may read y at the coordinates of x.
    const QSize coarse((a.width() + block - 1) / block, (a.height() + block - 1) / block);
    const QImage x = a.convertToFormat(QImage::Format_ARGB32)
                         .scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32)
                         .scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    // Four channels for each pixel: in a 2 by 2 image, one channel of one pixel that is 160 off
    // gives 160 / 16 = 10. An image without pixels would divide by zero, so the callers first make
    // sure that there is a thumbnail.
    return sum / (4.0 * x.width() * x.height());
}

TEST_F(SavedViewTest, ALargeChartsThumbnailLooksAsWhenDrawnAtTheLargestSize)
{
    // Ten pedigrees of seven generations, one below the other: 1,270 boxes, some 10,900 by 8,300
    // points, more than twice the largest image each way.
    Drawplane layer;
    // Seven rows 120 apart take up 840 points. The last row of a pedigree ends at 720 + 60 = 780,
    // which leaves 60 free before the next one begins.
    for (int pedigree = 0; pedigree < 10; ++pedigree)
        fillPedigree(layer, 7, 840.0 * pedigree);
    const QSizeF drawn = layer.optimalRectForAllObjects().size();
    // Guards the premise of the test: if the maximum side grows or the pedigrees shrink, this
    // stops the test before it compares images that no longer show the case.
    ASSERT_GT(std::min(drawn.width(), drawn.height()), 2.0 * Drawplane::maximumImageSide);
    const QImage thumbnail = SavedChart::thumbnailFromData(SavedChart::thumbnailDataForDrawplane(layer));
    ASSERT_FALSE(thumbnail.isNull());
    // The drawing is wider than tall, so the width is the side that reaches the full length.
    EXPECT_EQ(thumbnail.width(), SavedChart::thumbnailSide);
    // As it was made: from the drawing at the size of the largest image.
    const QImage before = SavedChart::thumbnailOfPicture(layer.pngImage());
    ASSERT_EQ(before.size(), thumbnail.size());
    // Both images are written only when this variable names a directory; the checks below do not
    // depend on it.
    const QString screens = qEnvironmentVariable("ARBORLY_SCREENS_DIR");
    if (!screens.isEmpty()) {
        thumbnail.save(screens + u"/saved-chart-thumbnail.png"_s);
        before.save(screens + u"/saved-chart-thumbnail-from-largest-image.png"_s);
    }
    const double pixels = meanDifference(thumbnail, before, 1);
    // Averaging 4 by 4 pixels first lets neighbouring differences of opposite sign cancel out, so
    // this value tells whether an area as a whole became lighter or darker.
    const double seen = meanDifference(thumbnail, before, 4);
    // The boxes fall on the same pixels; what differs is the lines, thinner than a pixel: reduced
    // sixteen times, the largest image leaves them broken into dark dots, drawn at four times the
    // size they stay even and faint (the screenshots show both).
    EXPECT_LT(pixels, 6.0) << "pixel by pixel";
    EXPECT_LT(seen, 6.0) << "averaged over 4 by 4";
    // Not a blank: the boxes' frames and the lines show.
    QImage blank(thumbnail.size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    // Two empty images would pass both limits above, so the thumbnail must also differ from a
    // fully transparent one.
    EXPECT_GT(meanDifference(thumbnail, blank, 1), 2.0);
    std::cout << "thumbnail difference " << pixels << " per pixel, " << seen << " over 4x4\n";
}

TEST_F(SavedViewTest, ReadingAThumbnailLeavesLargerPicturesReadable)
{
    // The limit belongs to the whole process, not to one reader. A thumbnail decode that lowered
    // it and did not put it back would make later, larger pictures fail to load.
    const int limit = QImageReader::allocationLimit();
    Drawplane layer;
    fillPedigree(layer, 3, 0);
    ASSERT_FALSE(SavedChart::thumbnailFromData(SavedChart::thumbnailDataForDrawplane(layer)).isNull());
    EXPECT_EQ(QImageReader::allocationLimit(), limit);
    // Six megabytes decoded, as a photograph of a medium is.
    QImage photo(1500, 1000, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray bytes = encoded(photo, "PNG");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer);
    // A refused read gives a null image of size 0 by 0, so it shows up here as a wrong size,
    // together with the reader's own message.
    EXPECT_EQ(reader.read().size(), QSize(1500, 1000)) << reader.errorString().toStdString();
}

TEST_F(SavedViewTest, EmptyChartHasNoThumbnailAndAnEmptyDrawing)
{
    Drawplane empty;
    auto *chart = dynamic_cast<SavedChart *>(insert(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    chart->setDrawplane(empty);
    EXPECT_TRUE(chart->thumbnailData().isEmpty());
    EXPECT_TRUE(chart->thumbnailWithFrame().isNull());
    // Even an empty chart gives a drawing and not a null pointer; the result is used here without
    // a check.
    EXPECT_TRUE(chart->drawplane()->objects().empty());

    chart->setDrawplaneData("not an archive"_ba);
    EXPECT_TRUE(chart->drawplane()->objects().empty()) << "a drawing that does not read opens empty";
}

TEST_F(SavedViewTest, FramedThumbnailForcesTheWidthAndAddsTheCard)
{
    auto *chart = dynamic_cast<SavedChart *>(insert(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    chart->setThumbnailData(pngOfSize({128, 256}));
    const QImage framed = chart->thumbnailWithFrame();
    // With the same margin in both directions, only a picture doubled to 256 by 512 plus 64 each
    // way gives 320 by 576. Centred, it spans 32 to 288 across and 32 to 544 down, so the point at
    // y 24 lies above the picture and the one at y 566 below it.
    EXPECT_EQ(framed.size(), QSize(320, 576));
    const QImage argb = framed.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(argb.pixelColor(160, 288), QColor(200, 40, 40)) << "the thumbnail in the middle";
    EXPECT_EQ(argb.pixelColor(160, 24), QColor(Qt::white)) << "the card around it";
    EXPECT_EQ(argb.pixelColor(1, 1).alpha(), 0) << "outside the card and its shadow";
    EXPECT_GT(argb.pixelColor(160, 566).alpha(), 0) << "the shadow below the card";
}

TEST_F(SavedViewTest, ReportTextAndImageStoreReadBack)
{
    auto *report = dynamic_cast<SavedReport *>(insert(u"SavedReport"_s));
    ASSERT_NE(report, nullptr);
    // An attribute without a value, an umlaut and an escaped sign: markup that was parsed and
    // written anew could come back changed, while the comparison below wants the same characters.
    const QString html = u"<h1 contentEditable>Familie Müller</h1><p>1 &lt; 2</p>"_s;
    report->setTitle(u"Familienbericht"_s);
    report->setHTMLString(html);
    report->setDataProviderData(KeyedArchiver::archivedDataWithRootObject(u"images"_s));

    std::unique_ptr<ObjectContext> reopened;
    SavedReport *back = reopenedSingle<SavedReport>(reopened, u"SavedReport"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(), u"Familienbericht"_s);
    EXPECT_EQ(back->htmlString(), html);
    EXPECT_FALSE(back->dataProviderData().isEmpty());
}

TEST_F(SavedViewTest, ReportWithoutOrWithUnreadableTextShowsNone)
{
    auto *report = dynamic_cast<SavedReport *>(insert(u"SavedReport"_s));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->htmlString().isEmpty());
    // Written by key, past setHTMLString, so that the stored bytes are no archive at all. The next
    // step stores a proper archive that holds a number, which fails later, when the content is
    // taken as text.
    ASSERT_TRUE(report->setValueForKey(u"attributedStringData"_s, "garbage"_ba).ok());
    EXPECT_TRUE(report->htmlString().isEmpty());
    ASSERT_TRUE(
        report->setValueForKey(u"attributedStringData"_s, KeyedArchiver::archivedDataWithRootObject(42))
            .ok());
    EXPECT_TRUE(report->htmlString().isEmpty()) << "an archive of something else than text";
}

} // namespace
