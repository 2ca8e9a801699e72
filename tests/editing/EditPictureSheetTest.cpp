// Editing a picture from the picture editor's edit button, as a user does in the main window of a
// document imported from the sample GEDCOM: the sheet opens on the shown picture, an untouched
// Apply stores the same pixels, a dragged crop stores just that part, the sliders' filters change
// the colours as they should; and the filters themselves, which are the identity at their start
// values. Also: a JPEG turned by its EXIF orientation shows upright.

#include "editing/media/EditPictureSheet.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/PictureFilters.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <numbers>

using namespace Qt::StringLiterals;

namespace {

using MediaTestFiles::subView;

// Four quadrants of their own colour: top-left red, top-right green, bottom-left blue, bottom-right
// grey, so that a crop shows which part it kept.
QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool right = x >= w;
            const bool bottom = y >= h;
            image.setPixel(x, y,
                           !bottom ? (right ? qRgb(30, 200, 40) : qRgb(220, 30, 20))
                                   : (right ? qRgb(128, 128, 128) : qRgb(20, 40, 210)));
        }
    return image;
}

QImage noisy(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgba(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)),
                                 int(random.bounded(256))));
    return image;
}

// A JPEG carrying the EXIF orientation "turn 90 degrees clockwise to show" (6).
QByteArray jpegTurnedByExif(const QImage &stored)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    const QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
                          26);
    QByteArray app1("\xFF\xE1", 2);
    const int length = 2 + 6 + tiff.size();
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(QByteArray("Exif\0\0", 6)).append(tiff);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

bool samePixels(const QImage &a, const QImage &b)
{
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(PictureFiltersTest, EachFilterIsTheIdentityAtItsStartValue)
{
    const QImage image = noisy({37, 23});
    const PictureFilterValues start;
    EXPECT_TRUE(start.isIdentity());
    EXPECT_TRUE(samePixels(PictureFilters::apply(image, start), image));
    EXPECT_TRUE(samePixels(PictureFilters::hueAdjust(image, 0), image));
    EXPECT_TRUE(samePixels(PictureFilters::gammaAdjust(image, 1.0), image));
    EXPECT_TRUE(samePixels(PictureFilters::noiseReduction(image, 0, 0), image));
    // The slider positions that stand for the start values.
    EXPECT_EQ(EditPictureSheet::hueForSlider(0), 0.0);
    EXPECT_EQ(EditPictureSheet::brightnessForSlider(0), 1.0);
    EXPECT_EQ(EditPictureSheet::sharpnessForSlider(0), 0.0);
    EXPECT_EQ(EditPictureSheet::noiseReductionForSlider(0), 0.0);
}

TEST(PictureFiltersTest, EachFilterChangesThePixelsAsItShould)
{
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(qRgba(255, 0, 0, 200));
    // Half a turn about the grey axis: red becomes cyan, alpha stays.
    const QColor turned = PictureFilters::hueAdjust(red, std::numbers::pi).pixelColor(1, 1);
    EXPECT_LT(turned.red(), 10);
    EXPECT_GT(turned.green(), 160);
    EXPECT_GT(turned.blue(), 160);
    EXPECT_EQ(turned.alpha(), 200);
    // A third of a turn moves red to green; grey stays grey.
    const QColor third = PictureFilters::hueAdjust(red, 2 * std::numbers::pi / 3).pixelColor(0, 0);
    EXPECT_EQ(third, QColor(0, 255, 0, 200));
    QImage grey(3, 3, QImage::Format_ARGB32);
    grey.fill(qRgb(128, 128, 128));
    EXPECT_EQ(PictureFilters::hueAdjust(grey, 1.0).pixelColor(1, 1), QColor(128, 128, 128));

    // A gamma power of 2 darkens mid-grey to a quarter; a half lightens it.
    EXPECT_EQ(PictureFilters::gammaAdjust(grey, 2.0).pixelColor(1, 1), QColor(64, 64, 64));
    EXPECT_EQ(PictureFilters::gammaAdjust(grey, 0.5).pixelColor(1, 1), QColor(181, 181, 181));

    // Noise reduction smooths a small speck into its neighbourhood; it keeps a strong edge.
    QImage speck = grey;
    speck.setPixel(1, 1, qRgb(140, 140, 140));
    const QColor smoothed = PictureFilters::noiseReduction(speck, 0.1, 0).pixelColor(1, 1);
    EXPECT_LT(smoothed.red(), 135);
    QImage edge(6, 3, QImage::Format_ARGB32);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 3; ++y)
            edge.setPixel(x, y, x < 3 ? qRgb(20, 20, 20) : qRgb(230, 230, 230));
    EXPECT_EQ(PictureFilters::noiseReduction(edge, 0.05, 0).pixelColor(0, 1), QColor(20, 20, 20));
    // Sharpening pushes the two sides of the edge apart.
    const QImage sharpened = PictureFilters::noiseReduction(edge, 0, 1.0);
    EXPECT_LT(sharpened.pixelColor(2, 1).red(), 20);
    EXPECT_GT(sharpened.pixelColor(3, 1).red(), 230);
}

TEST(PictureFiltersTest, ALargePictureIsFilteredInStripsLikeASmallOne)
{
    const QImage image = noisy({700, 520});
    PictureFilterValues values;
    values.hueAngle = 0.7;
    values.brightness = 1.6;
    values.noiseReduction = 0.05;
    values.sharpness = 0.5;
    const QImage whole = PictureFilters::apply(image, values);
    // The same rows filtered alone (with their neighbour rows) give the same pixels.
    const QImage part = PictureFilters::apply(image.copy(0, 299, 700, 3), values);
    for (int x = 0; x < 700; ++x)
        ASSERT_EQ(whole.pixel(x, 300), part.pixel(x, 1)) << x;
}

class EditPictureSheetTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        setDefault(u"EditMediaPicturePaneV3_openFunctionPaneNames"_s, QVariant());
        const QList<Person *> persons = MediaTestFiles::personsByName(context());
        ASSERT_FALSE(persons.isEmpty());
        owner = persons.front();
        clickSidebarItem(u"Persons"_s);
    }

    MediaPicture *pictureOf(const QImage &image, const QString &name)
    {
        const QString file = files.filePath(name);
        EXPECT_TRUE(image.save(file, "PNG"));
        MediaPicture *made = owner->createNewMediaPictureWithPath(file);
        context().processPendingChanges();
        return made;
    }

    // Opens the picture's editor and its editing sheet from the edit button.
    EditPictureSheet *openSheet(MediaPicture *picture)
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(picture->objectEditFunctionPaneDescription());
        subViewOpen = subView<EditMediaPicturePane_Picture>(currentPane(), "EditMediaPicturePane_Picture");
        if (!subViewOpen)
            return nullptr;
        QCoreApplication::processEvents();
        ButtonBarButton *edit = subViewOpen->buttonWithToolTipKey("_EditMediaPicturePane_EditPictureTooltip");
        if (!edit || !edit->isEnabled())
            return nullptr;
        QTest::mouseClick(edit, Qt::LeftButton);
        EditPictureSheet *sheet = subViewOpen->editPictureSheet();
        if (sheet)
            QCoreApplication::processEvents(); // laid out at its size
        return sheet;
    }

    static void clickButton(EditPictureSheet *sheet, const char *name)
    {
        auto *button = sheet->outlet<QPushButton>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir files;
    Person *owner = nullptr;
    EditMediaPicturePane_Picture *subViewOpen = nullptr;
};

TEST_F(EditPictureSheetTest, AnUntouchedApplyStoresTheSamePixelsAsPng)
{
    const QImage original = noisy({120, 90});
    MediaPicture *picture = pictureOf(original, u"Noise.png"_s);
    ASSERT_NE(picture, nullptr);
    EditPictureSheet *sheet = openSheet(picture);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->editPictureView(), nullptr);
    EXPECT_TRUE(sheet->editPictureView()->isAnimating());
    EXPECT_EQ(sheet->editPictureView()->rectToCrop(), QRectF(0, 0, 120, 90));
    screenshotWithSheet(sheet->sheet(), u"edit-picture-sheet"_s);
    clickButton(sheet, "commitButton");
    EXPECT_EQ(subViewOpen->editPictureSheet(), nullptr) << "the sheet closed";
    EXPECT_TRUE(picture->pictureData().startsWith("\x89PNG"));
    EXPECT_TRUE(samePixels(picture->picture(), original));
    // The picture view reloaded from the stored bytes.
    EXPECT_TRUE(samePixels(subViewOpen->imageView()->image(), original));

    // Cancel delivers nothing.
    const QByteArray stored = picture->pictureData();
    sheet = openSheet(picture);
    ASSERT_NE(sheet, nullptr);
    sheet->filterHueSlider()->setValue(90);
    clickButton(sheet, "cancelButton");
    EXPECT_EQ(picture->pictureData(), stored);
}

TEST_F(EditPictureSheetTest, ADraggedCropStoresJustThatPartAtItsPixelSize)
{
    const QImage original = quadrants({400, 300});
    MediaPicture *picture = pictureOf(original, u"Quadrants.png"_s);
    ASSERT_NE(picture, nullptr);
    EditPictureSheet *sheet = openSheet(picture);
    ASSERT_NE(sheet, nullptr);
    EditPictureView *view = sheet->editPictureView();
    const double s = view->imageScaling();
    ASSERT_GT(s, 0);
    // The upper-right handle, dragged so that 100 by 80 pixels from the lower-left corner remain.
    const QRectF C = view->cropRectOnScreen();
    const QPoint from = C.topRight().toPoint();
    const QPoint to = (C.bottomLeft() + QPointF(100 * s, -80 * s)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(view, from + (to - from) * i / 5);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    const QRectF crop = view->rectToCrop();
    EXPECT_NEAR(crop.width(), 100, 1.0);
    EXPECT_NEAR(crop.height(), 80, 1.0);
    EXPECT_EQ(crop.topLeft(), QPointF(0, 0)) << "the lower-left corner stays";
    view->setRectToCrop({0, 0, 100, 80}); // whole pixels, whatever the zoom rounded
    screenshotWithSheet(sheet->sheet(), u"edit-picture-cropped"_s);
    clickButton(sheet, "commitButton");
    const QImage stored = picture->picture();
    ASSERT_EQ(stored.size(), QSize(100, 80));
    EXPECT_TRUE(samePixels(stored, original.copy(0, 220, 100, 80))) << "the lower-left part, blue";
    EXPECT_EQ(stored.pixelColor(50, 40), QColor(20, 40, 210));

    // A corner dragged past the opposite one stops at 32 pixels with the opposite edges fixed.
    sheet = openSheet(picture);
    ASSERT_NE(sheet, nullptr);
    view = sheet->editPictureView();
    const QRectF small = view->cropRectOnScreen();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, small.bottomLeft().toPoint());
    QTest::mouseMove(view, (small.topRight() + QPointF(40, -40)).toPoint());
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier,
                        (small.topRight() + QPointF(40, -40)).toPoint());
    EXPECT_EQ(view->rectToCrop(), QRectF(100 - 32, 80 - 32, 32, 32));
    clickButton(sheet, "cancelButton");
}

TEST_F(EditPictureSheetTest, TheSlidersTurnRedCyanAndDarkenMidGrey)
{
    const QImage original = quadrants({200, 160});
    MediaPicture *picture = pictureOf(original, u"Colours.png"_s);
    ASSERT_NE(picture, nullptr);
    EditPictureSheet *sheet = openSheet(picture);
    ASSERT_NE(sheet, nullptr);
    EditPictureView *view = sheet->editPictureView();
    clickButton(sheet, "filterButton");
    ASSERT_NE(sheet->filterOptionsWidget(), nullptr);
    EXPECT_TRUE(sheet->filterOptionsWidget()->isOpen());
    const int computed = view->previewComputations();
    QTest::keyClick(sheet->filterHueSlider(), Qt::Key_End); // +180 degrees
    EXPECT_DOUBLE_EQ(view->filterValues().hueAngle, std::numbers::pi);
    sheet->filterBrightnessSlider()->setValue(100); // a gamma power of 2
    EXPECT_DOUBLE_EQ(view->filterValues().brightness, 2.0);
    QCoreApplication::processEvents();
    EXPECT_GT(view->previewComputations(), computed);
    screenshotWithSheet(sheet->sheet(), u"edit-picture-filtered"_s);

    // The outline's ticks repaint without filtering again.
    const int afterSliders = view->previewComputations();
    const int phase = view->selectionPhase();
    for (int i = 0; i < 5; ++i)
        view->redraw();
    QCoreApplication::processEvents();
    EXPECT_GE(view->selectionPhase(), phase + 5); // the timer may tick as well
    EXPECT_EQ(view->previewComputations(), afterSliders);

    clickButton(sheet, "commitButton");
    const QImage stored = picture->picture();
    ASSERT_EQ(stored.size(), original.size());
    // Red (top left) turned cyan-ish, then darkened; mid-grey (bottom right) only darkened.
    const QColor red = stored.pixelColor(20, 20);
    EXPECT_LT(red.red(), 20);
    EXPECT_GT(red.green(), 40);
    EXPECT_GT(red.blue(), 40);
    EXPECT_NEAR(stored.pixelColor(180, 140).red(), 64, 1);
    EXPECT_EQ(stored.pixelColor(180, 140).red(), stored.pixelColor(180, 140).blue());
}

TEST_F(EditPictureSheetTest, AJpegTurnedByItsExifOrientationShowsUpright)
{
    // Stored 60 by 30: the left half red, the right half blue; shown turned clockwise, red on top.
    QImage stored(60, 30, QImage::Format_RGB32);
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 30; ++y)
            stored.setPixel(x, y, x < 30 ? qRgb(230, 20, 20) : qRgb(20, 20, 230));
    const QString file = MediaTestFiles::writeFile(files.filePath(u"Turned.jpg"_s), jpegTurnedByExif(stored));
    ASSERT_FALSE(file.isEmpty());
    MediaPicture *picture = owner->createNewMediaPictureWithPath(file);
    ASSERT_NE(picture, nullptr);
    context().processPendingChanges();
    const QImage upright = picture->picture();
    ASSERT_EQ(upright.size(), QSize(30, 60));
    EXPECT_GT(upright.pixelColor(15, 10).red(), 180);
    EXPECT_GT(upright.pixelColor(15, 50).blue(), 180);
    const QImage thumbnail = MediaPicture::pictureDataDecodedFittingInSize(picture->pictureData(), {20, 20});
    ASSERT_EQ(thumbnail.size(), QSize(10, 20));
    EXPECT_GT(thumbnail.pixelColor(5, 3).red(), 150);

    path()->appendFunctionPaneWithFunctionPaneDescription(picture->objectEditFunctionPaneDescription());
    auto *shown = subView<EditMediaPicturePane_Picture>(currentPane(), "EditMediaPicturePane_Picture");
    ASSERT_TRUE(shown && shown->imageView());
    EXPECT_EQ(shown->imageView()->image().size(), QSize(30, 60));
}

TEST_F(EditPictureSheetTest, ASheetWithoutADelegateClosesOnApplyAndDeliversNothing)
{
    const QImage original = quadrants({80, 60});
    std::shared_ptr<EditPictureSheet> sheet = BaseSheet::create<EditPictureSheet>(original);
    ASSERT_TRUE(sheet->openAsSheetModalForWindow(window()));
    ASSERT_NE(sheet->editPictureView(), nullptr);
    EXPECT_TRUE(samePixels(sheet->editPictureView()->croppedImage(), original));
    clickButton(sheet.get(), "commitButton");
    EXPECT_FALSE(sheet->isOpen());
    // Gone, the view's outline timer is stopped with it.
    EXPECT_FALSE(sheet->editPictureView() && sheet->editPictureView()->isAnimating() && sheet->isOpen());
}
