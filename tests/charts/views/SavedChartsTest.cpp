// Saving a chart into the document: the naming sheet, the saved-charts list with its thumbnail
// and the sidebar's count, the drawing read back pixel for pixel from the saved file, removal, and
// a chart whose drawing does not read.

#include "ChartTestSupport.h"

#include "app/panes/ButtonBarButton.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/CustomSaveSheetController.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/SavedChartsPane.h"
#include "drawing/objects/Drawplane.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/controllers/ArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentTestFixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// The tests follow a chart from the pane through the naming sheet into the document's store, then
// to the list in the sidebar. Stored charts are read from the context and the sidebar's number
// from its controller, so both sides are checked separately.
class SavedChartsTest : public ChartWindowTest {
protected:
    int sidebarCount() const { return window()->topLevelPaneListController()->savedChartsCount(); }
};

TEST_F(SavedChartsTest, ASavedChartIsListedReadBackPixelForPixelAndRemoved)
{
    AncestorChartPane *pane = openChart(u"personObject"_s, personWithAncestors());
    ASSERT_NE(pane, nullptr);
    pane->setValueForKey(3, u"generationsCount"_s);
    // Lets the events caused by the new generation count run before the chart is saved.
    QCoreApplication::processEvents();
    // The sidebar's number is compared with this starting value instead of a fixed one.
    const int countBefore = sidebarCount();
    EXPECT_TRUE(savedCharts(context()).isEmpty()) << "nothing is stored before the user saves";

    QTest::mouseClick(pane->saveGraphicsButton(), Qt::LeftButton);
    CustomSaveSheetController *sheet = pane->saveSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->saveNameField()->text(), pane->chartDisplayName());
    // The field already holds the suggested name; selecting it all makes the typed text replace
    // it.
    sheet->saveNameField()->selectAll();
    // The angle brackets check that the title is kept as plain text: store and list must both give
    // it back unchanged.
    typeInto(sheet->saveNameField(), u"Pedigree <draft>"_s);
    screenshotWithSheet(sheet->saveSheet(), u"ancestor-chart-save-sheet"_s);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(savedCharts(context()).size(), 1);
    SavedChart *chart = savedCharts(context()).front();
    EXPECT_EQ(chart->title(), u"Pedigree <draft>"_s);
    EXPECT_FALSE(chart->thumbnailData().isEmpty());
    QTRY_COMPARE(sidebarCount(), countBefore + 1);
    // Taken while the chart's pane is still the current one, since the sidebar click below moves
    // to another pane. It is the reference for the drawing read from the file.
    const QImage onScreen = pane->drawplane()->pngImage();

    clickSidebarItem(u"Saved Charts"_s);
    auto *list = dynamic_cast<SavedChartsPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    AquaSelectionContextualTableView *table = list->savedChartsTableView();
    ASSERT_EQ(table->model()->rowCount(), 1);
    // Column 1 holds the title, column 0 the thumbnail as its decoration.
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), u"Pedigree <draft>"_s);
    const QImage thumbnail = table->model()->index(0, 0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.height() <= SavedChartsPane::thumbnailHeight, true);
    screenshot(u"saved-charts-list"_s);

    // The document is saved and read again from its file.
    ASSERT_TRUE(document()->saveDocument(nullptr));
    // A second context on the saved file shares no objects with the open document, so what it
    // finds must have been written. It has to stay alive while its charts are used.
    std::unique_ptr<ObjectContext> reopened = DocumentTestFixture::openStoreAtPath(document()->fileURL());
    ASSERT_NE(reopened, nullptr);
    const QList<SavedChart *> stored = savedCharts(*reopened);
    ASSERT_EQ(stored.size(), 1);
    const QImage readBack = stored.front()->drawplane()->pngImage();
    ASSERT_FALSE(readBack.isNull());
    EXPECT_EQ(readBack.size(), onScreen.size());
    // QImage's comparison fails on differing formats even when the pixels agree, so both images
    // are brought to the same one first.
    EXPECT_TRUE(readBack.convertToFormat(QImage::Format_ARGB32) ==
                onScreen.convertToFormat(QImage::Format_ARGB32))
        << "the saved chart draws as the pane did";
    EXPECT_FALSE(stored.front()->thumbnailWithFrame().isNull());

    clickRow(table, 0);
    // The button works on the selected row: the click enables it, and after the removal it is
    // disabled again.
    ASSERT_TRUE(list->removeButton()->isEnabled());
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    // The row and the stored chart are gone at once, while the sidebar's number follows later and
    // is polled.
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_TRUE(savedCharts(context()).isEmpty());
    QTRY_COMPARE(sidebarCount(), countBefore);
    EXPECT_FALSE(list->removeButton()->isEnabled());
    screenshot(u"saved-charts-empty"_s);
}

TEST_F(SavedChartsTest, ACancelledSaveStoresNothing)
{
    AncestorChartPane *pane = openChart(u"personObject"_s, personWithAncestors());
    ASSERT_NE(pane, nullptr);
    pane->saveGraphics();
    ASSERT_NE(pane->saveSheet(), nullptr);
    QTest::mouseClick(pane->saveSheet()->cancelButton(), Qt::LeftButton);
    // Gives a delayed save the chance to run, so that the empty store below means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(savedCharts(context()).isEmpty());
}

TEST_F(SavedChartsTest, AChartWhoseDrawingDoesNotReadIsNotOpened)
{
    auto *chart = dynamic_cast<SavedChart *>(*context().insertNewObject(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    chart->setTitle(u"Damaged"_s);
    // The data starts with the header of a binary property list, but no valid content follows, so
    // reading has to fail after the first bytes look right.
    chart->setDrawplaneData(QByteArray("bplist00 not a chart"));
    clickSidebarItem(u"Saved Charts"_s);
    auto *list = dynamic_cast<SavedChartsPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    clickRow(list->savedChartsTableView(), 0);
    // The row is selected first because editChart takes no chart as argument. Failure shows as
    // false plus exactly one alert that names the chart.
    EXPECT_FALSE(list->editChart());
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_TRUE(alertMessages.front().contains(u"Damaged"_s));
    EXPECT_EQ(chart->drawplaneData(), QByteArray("bplist00 not a chart"))
        << "the stored drawing is untouched";
}
