// PNG and PDF exports of a chart read back with the boxes where the screen shows them, written
// whole or not at all; printing puts the chart on one page.

#include "ChartTestSupport.h"

#include "app/panes/ButtonBarButton.h"
#include "charts/views/AncestorChartBox.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/ChartView.h"
#include "drawing/objects/Drawplane.h"
#include "model/Person.h"

#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The middle of the root box in an image of the drawing's optimal rectangle at that scale.
QPoint rootInImage(AncestorChartPane *pane, double scale)
{
    // Subtracting the top left of the optimal rectangle turns a drawing position into an offset
    // from the image's corner, and the scale turns that into pixels. With the rectangle starting
    // at (-50, -20), a box centre of (150, 80) and scale 2, the result is (400, 200).
    const QRectF optimal = pane->drawplane()->optimalRectForAllObjects();
    const QRectF box(pane->rootBox()->origin(), pane->rootBox()->size());
    return ((box.center() - optimal.topLeft()) * scale).toPoint();
}

} // namespace

// Replaces the save dialog with a chooser that answers nextFile and records the type it was asked
// for. A test therefore sets nextFile before it starts an export; an empty name stands for a
// cancelled dialog.
class ChartExportTest : public ChartWindowTest {
protected:
    void SetUp() override
    {
        ChartWindowTest::SetUp();
        ASSERT_TRUE(m_files.isValid());
        // The chooser belongs to the view class, not to one view, and it holds a pointer to this
        // fixture.
        BaseChartView::setSaveChooser([this](QWidget *, const QString &type) {
            chosenTypes << type;
            return nextFile;
        });
        pane = openChart(u"personObject"_s, personWithAncestors());
        ASSERT_NE(pane, nullptr);
        // A small chart is enough for most tests; settling lets the queued work finish before a
        // test measures anything.
        pane->setValueForKey(2, u"generationsCount"_s);
        settle();
    }
    void TearDown() override
    {
        // Removes the chooser before the fixture is destroyed; otherwise a later export would call
        // through a dangling pointer.
        BaseChartView::setSaveChooser({});
        ChartWindowTest::TearDown();
    }
    QString file(const QString &name) const { return m_files.filePath(name); }

    // The folder and its contents are deleted with the fixture, so exports of one test are never
    // found by the next.
    QTemporaryDir m_files;
    QString nextFile;
    QStringList chosenTypes;
    AncestorChartPane *pane = nullptr;
};

TEST_F(ChartExportTest, APngReadsBackWithTheBoxesWhereTheScreenShowsThem)
{
    nextFile = file(u"chart.png"_s);
    QTest::mouseClick(pane->saveAsPNGButton(), Qt::LeftButton);
    EXPECT_EQ(chosenTypes, QStringList{u"png"_s});
    const QImage written(nextFile);
    ASSERT_FALSE(written.isNull());
    const QImage expected = pane->drawplane()->pngImage();
    EXPECT_EQ(written.size(), expected.size());
    const QRectF optimal = pane->drawplane()->optimalRectForAllObjects();
    // The scale is measured from the written image, not assumed: 1600 pixels for a rectangle 800
    // wide give 2.
    const double scale = written.width() / optimal.width();
    const QColor root = written.pixelColor(rootInImage(pane, scale) + QPoint(0, 20));
    EXPECT_NE(root, QColor(Qt::white));
    // A fully transparent pixel also differs from opaque white, so the check above would pass on
    // an empty spot without this one.
    EXPECT_GT(root.alpha(), 0) << "a box, not the background";
    EXPECT_EQ(written.pixelColor(1, 1).alpha(), 0) << "the margin stays clear";

    // The same chart on screen: the box's colour where the view shows the box.
    ChartView *view = pane->graphicsView();
    view->setScalingFactor(100);
    // The grab holds only what the view currently shows, so the box has to be brought into view
    // first.
    view->focusPoint(pane->rootBox()->origin());
    QCoreApplication::processEvents();
    const QImage screen = view->grab().toImage();
    // Here the offset is in drawing units and is added before the conversion, whereas the image
    // check above adds its 20 after scaling, in pixels.
    const QPointF onScreen = view->viewPointFromLayerPoint(pane->rootBox()->origin() + QPointF(20, 20));
    EXPECT_NE(screen.pixelColor(onScreen.toPoint()), QColor(Qt::white));
}

TEST_F(ChartExportTest, PdfBackgroundIsWhiteUnlessTransparentIsChosen)
{
    struct Case {
        const char *name;
        int transparent;
        int cornerAlpha;
    };
    const Case cases[] = {{"white", 0, 255}, {"transparent", 1, 0}};
    for (const Case &c : cases) {
        // Set before the click, so that the export runs with this case's background.
        setDefault(u"exportPDFsWithTransparentBackground"_s, c.transparent);
        nextFile = file(QString::fromLatin1(c.name) + u".pdf"_s);
        QTest::mouseClick(pane->saveAsPDFButton(), Qt::LeftButton);
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(nextFile), QPdfDocument::Error::None) << c.name;
        ASSERT_EQ(pdf.pageCount(), 1) << c.name;
        const QSizeF points = pdf.pagePointSize(0);
        // Rendering at the page size in points gives about one pixel per point, so the pixel at
        // (2, 2) lies close to the page's corner.
        const QImage page = pdf.render(0, points.toSize());
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.pixelColor(2, 2).alpha(), c.cornerAlpha) << c.name;
        // The colour of a fully transparent corner means nothing, so only the opaque case compares
        // it.
        if (c.cornerAlpha) {
            EXPECT_EQ(page.pixelColor(2, 2).rgb(), QColor(Qt::white).rgb()) << c.name;
        }
        const QRectF optimal = pane->drawplane()->optimalRectForAllObjects();
        const QColor root =
            page.pixelColor(rootInImage(pane, page.width() / optimal.width()) + QPoint(0, 20));
        // rgb() drops the alpha, so a transparent black pixel would count as not white; the alpha
        // check that follows rules that out.
        EXPECT_NE(root.rgb(), QColor(Qt::white).rgb()) << c.name << ": the root box where the screen has it";
        EXPECT_GT(root.alpha(), 0) << c.name;
    }
}

TEST_F(ChartExportTest, CancelledEmptyOrFailedExportsLeaveNoFile)
{
    // Cancelled: the chooser answers nothing.
    nextFile.clear();
    // Called on the view instead of through the button, because the click would not hand back the
    // result.
    EXPECT_EQ(pane->graphicsView()->saveAsPNG(), BaseChartView::ExportResult::Cancelled);
    EXPECT_TRUE(alertMessages.isEmpty());

    // A folder that does not exist: the user hears of it, nothing half written stays.
    nextFile = file(u"missing/chart.pdf"_s);
    EXPECT_EQ(pane->graphicsView()->saveAsPDF(), BaseChartView::ExportResult::WriteFailed);
    EXPECT_EQ(alertMessages.size(), 1);
    EXPECT_FALSE(QFile::exists(nextFile));

    // An existing file is replaced only by a complete one.
    nextFile = file(u"kept.png"_s);
    {
        // The inner block closes the file, so its content is on disk before the export is tried.
        QFile old(nextFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Without an object the pane opens with nothing to draw.
    AncestorChartPane *empty = openChart(QString(), nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->graphicsView()->saveAsPNG(), BaseChartView::ExportResult::EmptyChart);
    QFile kept(nextFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // The count runs on from the failed PDF: one alert for that, one more for the empty chart,
    // none for the cancelled export.
    EXPECT_EQ(alertMessages.size(), 2);
}

TEST_F(ChartExportTest, PrintingPutsTheChartOnOnePage)
{
    // Six generations instead of the fixture's two make a larger chart, which still has to fit on
    // a single page.
    pane->setValueForKey(6, u"generationsCount"_s);
    settle();
    EXPECT_EQ(pane->horizontalPagination(), ViewForPrinting::FitPagination);
    EXPECT_EQ(pane->viewForPrinting(), pane->graphicsView());
    const QString path = file(u"printed.pdf"_s);
    {
        // The writer is destroyed at the end of this block, before the file is read back.
        QPdfWriter printer(path);
        ChartView *view = pane->graphicsView();
        view->beginPrintingOperation();
        EXPECT_TRUE(view->printPages(printer));
        view->endPrintingOperation();
    }
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
}
