// Saved charts and reports: their own classes, the drawing and thumbnail of a chart, the framed
// thumbnail, and the text of a report, each read back from a saved and reopened document.

#include "ModelFixture.h"

#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "model/SavedChart.h"
#include "model/SavedReport.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/store/FetchRequest.h"

#include <QBuffer>
#include <QPainter>

namespace {

using namespace Qt::Literals::StringLiterals;

class SavedViewTest : public ModelFixture {
protected:
    template <typename T> T *reopenedSingle(std::unique_ptr<ObjectContext> &holder, const QString &entity)
    {
        EXPECT_TRUE(context().save().ok());
        holder = reopen();
        const Result<QList<ManagedObject *>> found = holder->executeFetchRequest(FetchRequest(entity));
        EXPECT_TRUE(found.ok() && found->size() == 1);
        return found && found->size() == 1 ? dynamic_cast<T *>(found->first()) : nullptr;
    }
};

void addBox(Drawplane &layer, QPointF origin, QSizeF size)
{
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    box->setPropertyValue(u"origin"_s, origin);
    box->setPropertyValue(u"size"_s, size);
    layer.addGraphicsObject(box);
}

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
    const std::unique_ptr<Drawplane> drawing = back->drawplane();
    ASSERT_EQ(drawing->objects().size(), 2u);
    EXPECT_EQ(drawing->objects().at(1)->bounds(), layer.objects().at(1)->bounds());

    const QImage thumbnail = QImage::fromData(back->thumbnailData());
    ASSERT_FALSE(thumbnail.isNull());
    const QSize optimal = layer.optimalRectForAllObjects().size().toSize();
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), SavedChart::thumbnailSide)
        << "a small drawing is enlarged to the thumbnail square";
    EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), double(optimal.width()) / optimal.height(),
                0.02);
}

TEST_F(SavedViewTest, EmptyChartHasNoThumbnailAndAnEmptyDrawing)
{
    Drawplane empty;
    auto *chart = dynamic_cast<SavedChart *>(insert(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    chart->setDrawplane(empty);
    EXPECT_TRUE(chart->thumbnailData().isEmpty());
    EXPECT_TRUE(chart->thumbnailWithFrame().isNull());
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
    ASSERT_TRUE(report->setValueForKey(u"attributedStringData"_s, "garbage"_ba).ok());
    EXPECT_TRUE(report->htmlString().isEmpty());
    ASSERT_TRUE(
        report->setValueForKey(u"attributedStringData"_s, KeyedArchiver::archivedDataWithRootObject(42))
            .ok());
    EXPECT_TRUE(report->htmlString().isEmpty()) << "an archive of something else than text";
}

} // namespace
