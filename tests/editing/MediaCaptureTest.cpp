// Adding media from the photo library, the camera and the microphone, as a user meets them in the
// person editor of a document imported from the sample GEDCOM. The camera and the microphone are
// the fake devices of FakeCapture (this machine has neither); the countdown runs on a driven clock.

#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/ui/ButtonsOptionsWidget.h"
#include "editing/media/AddMediaController.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/MediaSlidingImageView.h"
#include "editing/media/RecordAudioSheet.h"
#include "editing/media/RecordLevelMeter.h"
#include "editing/media/RecordPictureSheet.h"
#include "editing/media/RecordPreviewView.h"
#include "editing/media/RecordStatusView.h"
#include "editing/media/RecordVideoSheet.h"
#include "editing/media/iPhotoPanel.h"
#include "editing/media/iPhotoPanelAlbumData.h"
#include "editing/subviews/SharedSubView_Media.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/FakeCapture.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using MediaTestFiles::subView;

// The visible sheet window holding a widget of that object name, or nullptr.
QDialog *openSheetWith(const QString &objectName)
{
    // Dialogs that are hidden do not count, so a sheet that was closed but still exists is not
    // found. The sheets are told apart by a widget inside them; the sound sheet and the video
    // sheet both have a recordButton.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->findChild<QWidget *>(objectName))
            return dialog;
    }
    return nullptr;
}

// The time can be set on an open file only, hence the opening for reading and writing. It has to
// be called after the content is written, since writing sets a new time. A failed ASSERT here ends
// this helper but not the test that called it.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The picture as PNG with the text chunks after its header, as the desktop's thumbnailers write
// them (Qt's writer cannot: it splits keywords at colons).
QByteArray pngWithTexts(const QImage &image, const QList<std::pair<QByteArray, QByteArray>> &texts)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The CRC-32 that PNG asks for, one bit at a time: it starts with all bits set and is inverted
    // at the end. Subtracting the lowest bit from zero gives a mask of all ones when the bit is 1
    // and of zeros when it is 0, so the polynomial is mixed in just when it is due.
    const auto crc32 = [](const QByteArray &data) {
        quint32 crc = 0xffffffffu;
        for (char c : data) {
            crc ^= quint8(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xffffffffu;
    };
    // PNG stores its numbers with the highest byte first: 258 becomes 0, 0, 1, 2.
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, 0);
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (24 - 8 * i)) & 0xff);
        return bytes;
    };
    QByteArray chunks;
    for (const auto &[key, value] : texts) {
        // The checksum covers the chunk's type and its data, but the length counts the data alone,
        // hence the 4 taken off. For the key Software and the value "a test" the body has 4 + 8 +
        // 1 + 6 = 19 bytes and the length says 15. The zero byte parts key from value.
        const QByteArray body = QByteArray("tEXt") + key + '\0' + value;
        chunks += bigEndian(quint32(body.size() - 4)) + body + bigEndian(crc32(body));
    }
    // After the signature (8) and the header chunk (4 + 4 + 13 + 4).
    png.insert(8 + 25, chunks);
    return png;
}

} // namespace

// The fixture puts a fake capture service, a driven clock and instant animations in place of the
// real ones, then picks one person as the owner of the media. Most of these are settings of whole
// classes, which outlive a test, so TearDown has to undo them.
class MediaCaptureTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        // The editor remembers which sub-views were open and which segment was chosen; both are
        // set back, so that the media box comes up the same way in each test.
        for (const char *key : {"EditPersonPaneV6_openFunctionPaneNames",
                                "EditPersonPaneV6_SharedSubView_Media_segmentControlLastSelection"})
            setDefault(QString::fromUtf8(key), QVariant());
        setDefault(u"AutoStartSlideShowInMediaPane"_s, false);
        setDefault(u"animateFloatingWidgets"_s, false);
        MediaSlidingImageView::setAnimationsInstant(true);
        RecordPictureSheet::setAnimationsInstant(true);
        // The clock reads the fixture's own field, so it has to be taken out again in TearDown
        // before the fixture is gone.
        RecordStatusView::setClock([this] { return now; });
        auto fake = std::make_unique<FakeCapture>();
        // The service takes over the fake in the next step, so a plain pointer is kept to steer it
        // from the tests.
        capture = fake.get();
        // Installing a service hands back the one before it, which is kept for TearDown to put
        // back.
        previousCapture = MediaCapture::setService(std::move(fake));
        FetchRequest fetch(u"Person"_s);
        // Sorting by last and first name makes the same person the owner in each run; a fetch
        // without an order promises none.
        fetch.setSortDescriptors({SortDescriptor(u"lastName"_s), SortDescriptor(u"firstName"_s)});
        Result<QList<ManagedObject *>> persons = context().executeFetchRequest(fetch);
        ASSERT_TRUE(persons && !persons->isEmpty());
        owner = dynamic_cast<Person *>(persons->front());
        ASSERT_NE(owner, nullptr);
        clickSidebarItem(u"Persons"_s);
    }
    void TearDown() override
    {
        // Sheets left open by a failed check go before the document does.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget) && widget->isVisible())
                QTest::keyClick(widget, Qt::Key_Escape);
        // The sheets finish closing before the service is exchanged, since their cameras and
        // recorders come from the fake.
        QCoreApplication::processEvents();
        // The fake that comes back from this call is not kept and is destroyed here, so the
        // capture pointer must not be used afterwards.
        MediaCapture::setService(std::move(previousCapture));
        iPhotoPanel::setLibraryFolder({});
        RecordStatusView::setClock({});
        RecordPictureSheet::setAnimationsInstant(false);
        MediaSlidingImageView::setAnimationsInstant(false);
        // The base class goes last, as the reverse of SetUp, because it takes down the document
        // that the steps above still need.
        SampleDocumentWindow::TearDown();
    }

    // Puts the owner's editor on the path behind the list of persons and finds the media box in
    // it. Without a box the failure is recorded and nullptr returned, so callers assert before
    // they go on.
    SharedSubView_Media *openOwner()
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(owner->objectEditFunctionPaneDescription());
        auto *box = subView<SharedSubView_Media>(currentPane(), "SharedSubView_Media");
        EXPECT_NE(box, nullptr);
        return box;
    }
    // Opens the add panel with the box's add button and clicks the way of that title.
    void clickWay(SharedSubView_Media *box, const QString &title)
    {
        QTest::mouseClick(box->addButton(), Qt::LeftButton);
        // This call fetches the panel that the click has opened and does not open it; isOpen has
        // to hold already.
        ButtonsOptionsWidget *panel = box->addMediaController()->createWidget();
        ASSERT_TRUE(panel && panel->isOpen());
        QPushButton *way = nullptr;
        // The title must match the button's text to the letter, including the single ellipsis
        // character at its end.
        for (QPushButton *button : panel->contentView()->findChildren<QPushButton *>())
            if (button->text() == title)
                way = button;
        ASSERT_NE(way, nullptr) << title.toStdString();
        QTest::mouseClick(way, Qt::LeftButton);
    }
    // Sets the clock first and then fires the view's timer by hand, so that a countdown of three
    // seconds passes without any waiting and at exact times.
    void tickAt(RecordStatusView *view, double seconds)
    {
        now = seconds;
        view->timerFired();
    }
    // The two kinds get file names of their own, so a test can hold both. A failure is recorded
    // without ending the test, so callers look at HasFailure before they use the paths.
    QString movie(bool video)
    {
        QString why;
        const QString made =
            FakeCaptureFiles::makeMovie(files.filePath(video ? u"video.mov"_s : u"sound.mov"_s), video, &why);
        EXPECT_FALSE(made.isEmpty()) << why.toStdString();
        return made;
    }

    QTemporaryDir files;
    // Owned by the installed capture service, not by the fixture.
    FakeCapture *capture = nullptr;
    std::unique_ptr<MediaCapture> previousCapture;
    Person *owner = nullptr;
    // The time in seconds that the driven clock shows. A countdown begun at the starting value of
    // 100 ends at 103.
    double now = 100;
};

TEST_F(MediaCaptureTest, ThePickerListsThePicturesFolderItsAlbumsAndMonthsAndAddsTheChosenPicture)
{
    // The library has two folders, a folder within one of them and a loose picture at the top. The
    // text file added further down must not be listed.
    const QString library = files.filePath(u"Pictures"_s);
    ASSERT_TRUE(QDir().mkpath(library + u"/Holidays/Beach"_s));
    ASSERT_TRUE(QDir().mkpath(library + u"/Family"_s));
    const QString lake = MediaTestFiles::writeJpeg(library + u"/Holidays/Lake.jpg"_s, QColor(40, 90, 200));
    const QString dunes =
        MediaTestFiles::writeJpeg(library + u"/Holidays/Beach/Dunes.jpg"_s, QColor(220, 200, 120));
    const QString aunt = MediaTestFiles::writeJpeg(library + u"/Family/Aunt.png"_s, QColor(180, 60, 60));
    const QString loose = MediaTestFiles::writeJpeg(library + u"/Loose.jpg"_s, QColor(60, 160, 60));
    MediaTestFiles::writeFile(library + u"/notes.txt"_s, "no picture");
    // The files get two different months, so that the picker has two month albums to build from
    // the modification times.
    const QDateTime march(QDate(2024, 3, 12), QTime(12, 0));
    const QDateTime july(QDate(2024, 7, 2), QTime(12, 0));
    for (const QString &path : {lake, dunes})
        setModified(path, july);
    for (const QString &path : {aunt, loose})
        setModified(path, march);
    iPhotoPanel::setLibraryFolder(library);

    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    // The sample's person may already have media, so the tests compare with the count from before
    // and not with a fixed number.
    const int before = int(owner->allMedia().size());
    clickWay(box, u"Add Picture from Photo Library…"_s);
    QDialog *dialog = openSheetWith(u"albumsList"_s);
    ASSERT_NE(dialog, nullptr) << "the picker opens";
    auto *albums = dialog->findChild<QTableView *>(u"albumsList"_s);
    auto *images = dialog->findChild<QTableView *>(u"imageList"_s);
    auto *ok = dialog->findChild<QPushButton *>(u"okButton"_s);
    ASSERT_TRUE(albums && images && ok);

    QStringList names;
    QStringList icons;
    // Column 0 carries the icon and column 1 the title. The icon is recognised by the name stored
    // in the image's own text, so no pixels have to be compared.
    for (int row = 0; row < albums->model()->rowCount(); ++row) {
        names.append(albums->model()->index(row, 1).data().toString());
        icons.append(albums->model()->index(row, 0).data(Qt::DecorationRole).value<QImage>().text(u"Name"_s));
    }
    // The month names come from the current locale, so the check holds in any language. Beach is
    // missing from the expected list, since a folder within an album has no row of its own.
    const QLocale locale;
    EXPECT_EQ(names, (QStringList{u"Pictures"_s, u"Family"_s, u"Holidays"_s,
                                  locale.standaloneMonthName(3) + u" 2024"_s,
                                  locale.standaloneMonthName(7) + u" 2024"_s}));
    EXPECT_EQ(icons, (QStringList{u"iPhotoLibrary"_s, u"iPhotoAlbum"_s, u"iPhotoAlbum"_s, u"iPhotoRoll"_s,
                                  u"iPhotoRoll"_s}));
    EXPECT_EQ(images->model()->rowCount(), 0) << "no album chosen yet";
    EXPECT_FALSE(ok->isEnabled());

    // The four are Lake, Dunes, Aunt and Loose; notes.txt would make it five.
    clickRow(albums, 0);
    EXPECT_EQ(images->model()->rowCount(), 4) << "the library holds every picture";
    // Row 2 is Holidays, which has one picture of its own and one from its sub-folder Beach,
    // listed by file name.
    clickRow(albums, 2);
    ASSERT_EQ(images->model()->rowCount(), 2);
    EXPECT_EQ(images->model()->index(0, 1).data().toString(), u"Dunes.jpg"_s) << "the sub-folder's too";
    EXPECT_EQ(images->model()->index(1, 1).data().toString(), u"Lake.jpg"_s);
    EXPECT_FALSE(ok->isEnabled()) << "no picture chosen yet";
    // The thumbnails arrive from the worker threads.
    images->model()->index(0, 0).data(Qt::DecorationRole);
    images->model()->index(1, 0).data(Qt::DecorationRole);
    // Asking for the decoration is what starts the loading of a thumbnail, so both rows have been
    // asked before this wait. The condition asks again on each round until the worker's image has
    // arrived.
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return !images->model()->index(1, 0).data(Qt::DecorationRole).value<QImage>().isNull(); },
        10000));
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return !images->model()->index(0, 0).data(Qt::DecorationRole).value<QImage>().isNull(); },
        10000));
    const QImage thumbnail = images->model()->index(1, 0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), iPhotoPanel::thumbnailSize);
    // Lake was painted with a blue of 200. The other pictures have 120 and 60, so a value above
    // 150 also shows that the row got its own thumbnail and not a neighbour's.
    EXPECT_GT(qBlue(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2)), 150)
        << "the lake's blue";
    clickRow(images, 1);
    EXPECT_TRUE(ok->isEnabled());
    screenshotWithSheet(dialog, u"media-photo-library"_s);

    doubleClickRow(images, 1);
    EXPECT_FALSE(dialog->isVisible()) << "a double click chooses and closes";
    ASSERT_EQ(int(owner->allMedia().size()), before + 1);
    auto *picture = dynamic_cast<MediaPicture *>(owner->allMedia().back());
    ASSERT_NE(picture, nullptr) << "the last medium";
    // The title is the file's name without its suffix.
    EXPECT_EQ(picture->title(), u"Lake"_s);

    // Cancel adds nothing, also with a picture chosen.
    clickWay(box, u"Add Picture from Photo Library…"_s);
    dialog = openSheetWith(u"albumsList"_s);
    ASSERT_NE(dialog, nullptr);
    // The picker was opened anew, so its lists are looked up again; the pointers from the first
    // sheet no longer apply.
    albums = dialog->findChild<QTableView *>(u"albumsList"_s);
    images = dialog->findChild<QTableView *>(u"imageList"_s);
    clickRow(albums, 1);
    clickRow(images, 0);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(int(owner->allMedia().size()), before + 1);

    // Without a Pictures folder: the alert, and no sheet.
    iPhotoPanel::setLibraryFolder(files.filePath(u"Nowhere"_s));
    // Earlier messages are cleared, so that the comparison covers the one alert of this click.
    alertMessages.clear();
    clickWay(box, u"Add Picture from Photo Library…"_s);
    EXPECT_EQ(alertMessages, QStringList{u"No photo library was found."_s});
    EXPECT_EQ(openSheetWith(u"albumsList"_s), nullptr);
}

TEST_F(MediaCaptureTest, APhotoThumbnailComesFromTheFreedesktopCacheOnlyWhileItIsCurrent)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    const QByteArray previous = qgetenv("XDG_CACHE_HOME");
    // The cache folder is moved into a temporary one before the first path is asked for, so the
    // user's own thumbnails are neither read nor changed.
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    const QString red =
        MediaTestFiles::writeJpeg(files.filePath(u"Red.jpg"_s), QColor(220, 20, 20), QSize(400, 300));
    setModified(red, QDateTime(QDate(2023, 5, 1), QTime(12, 0)));
    const QString cached = iPhotoPanelAlbumDataImage::cachedThumbnailPath(red, u"normal"_s);
    EXPECT_TRUE(cached.startsWith(cache.path() + u"/thumbnails/normal/"_s)) << cached.toStdString();
    // The temporary cache starts out empty, so the folder for this size has to be made before the
    // entry can be written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cached).path()));
    // The cache's thumbnail is green, so it shows where it came from.
    QImage green(128, 96, QImage::Format_RGB32);
    green.fill(QColor(20, 200, 20));
    // The entry names the picture by its URI and holds its modification time in whole seconds,
    // read back from the file itself so that both agree. The second half of the test makes just
    // the time disagree.
    ASSERT_TRUE(
        MediaTestFiles::writeFile(
            cached,
            pngWithTexts(green, {{"Thumb::URI", QUrl::fromLocalFile(red).toEncoded()},
                                 {"Thumb::MTime",
                                  QByteArray::number(QFileInfo(red).lastModified().toSecsSinceEpoch())},
                                 {"Software", "a test"}}))
            .size() > 0);

    // A picture of 400 by 300 and the cached 128 by 96 both shrink to 64 by 48 within a limit of
    // 64, so the size cannot tell where the thumbnail came from and the colour has to.
    QImage thumbnail = iPhotoPanelAlbumDataImage::loadThumbnail(red, 64);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(64, 48));
    EXPECT_GT(qGreen(thumbnail.pixel(32, 24)), 150) << "the current cached one";

    // The picture changed after the thumbnail was made: read from the picture instead.
    setModified(red, QDateTime(QDate(2023, 6, 1), QTime(12, 0)));
    // The green entry is still in the cache with the time of May, while the picture now says June,
    // so the thumbnail has to be made from the red picture.
    thumbnail = iPhotoPanelAlbumDataImage::loadThumbnail(red, 64);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(64, 48));
    EXPECT_GT(qRed(thumbnail.pixel(32, 24)), 150) << "a stale cache entry is passed over";
    // A file that does not exist gives a null image, which the caller can test for.
    EXPECT_TRUE(iPhotoPanelAlbumDataImage::loadThumbnail(files.filePath(u"Missing.jpg"_s), 64).isNull());
    qputenv("XDG_CACHE_HOME", previous);
}

TEST_F(MediaCaptureTest, TheCameraCountsDownFlashesAndKeepsOrDiscardsTheSnapshot)
{
    // A device name makes the fake report a camera; left empty, it reports none, and the sheet
    // would not open.
    capture->devices.camera = u"Fake Camera"_s;
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    const int before = int(owner->allMedia().size());
    clickWay(box, u"Take a Picture…"_s);
    QDialog *dialog = openSheetWith(u"takeSnapshotButton"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(box->addMediaController()->createWidget()->isOpen()) << "the panel closes";
    ASSERT_NE(capture->lastCamera, nullptr);
    EXPECT_TRUE(capture->lastCamera->isActive());
    auto *preview = dialog->findChild<RecordPreviewView *>(u"captureView"_s);
    auto *timer = dialog->findChild<RecordStatusView *>(u"timerView"_s);
    auto *take = dialog->findChild<QPushButton *>(u"takeSnapshotButton"_s);
    auto *cancel = dialog->findChild<QPushButton *>(u"cancelButton"_s);
    auto *save = dialog->findChild<QPushButton *>(u"saveButton"_s);
    auto *discard = dialog->findChild<QPushButton *>(u"discardButton"_s);
    auto *image = dialog->findChild<RecordPreviewView *>(u"imageView"_s);
    ASSERT_TRUE(preview && timer && take && cancel && save && discard && image);
    // Asks whether a widget is shown within its window, leaving aside whether the window itself is
    // on the screen.
    const auto shown = [](QWidget *widget) { return widget->isVisibleTo(widget->window()); };
    EXPECT_TRUE(shown(take) && shown(cancel) && shown(preview));
    EXPECT_FALSE(shown(save) || shown(discard) || shown(image));

    // The fake reports whether the frame was taken. A camera that has stopped refuses it, which is
    // checked again after the flash.
    ASSERT_TRUE(capture->lastCamera->deliver(FakeCaptureFiles::frame(QColor(200, 30, 30), 1)));
    EXPECT_EQ(preview->frame().pixelColor(100, 100), QColor(200, 30, 30)) << "the preview shows the frame";
    screenshotWithSheet(dialog, u"media-camera-live"_s);

    QTest::mouseClick(take, Qt::LeftButton);
    // The countdown runs from 100 to 103. At 100.5 there are 2.5 seconds left, which rounds up to
    // 3; at 101.5 it is 1.5 and shows 2; at 102.5 it is 0.5 and shows 1.
    for (const auto &[at, digit] : {std::pair{100.5, "3"}, std::pair{101.5, "2"}, std::pair{102.5, "1"}}) {
        tickAt(timer, at);
        EXPECT_EQ(int(std::ceil(timer->timeLeft())), QString::fromLatin1(digit).toInt());
        screenshotWithSheet(dialog, u"media-camera-countdown-"_s + QString::fromLatin1(digit));
    }
    // A second frame in another colour arrives during the countdown. The snapshot must show this
    // one and not the red frame from the time of the click.
    ASSERT_TRUE(capture->lastCamera->deliver(FakeCaptureFiles::frame(QColor(30, 30, 200), 2)));
    // Time is up exactly at 103. With instant animations the flash is over within this call, so
    // the snapshot can be checked right after it.
    tickAt(timer, 103.0);
    // The flash froze the latest frame.
    EXPECT_FALSE(capture->lastCamera->isActive());
    EXPECT_FALSE(capture->lastCamera->deliver(FakeCaptureFiles::frame(Qt::yellow, 3)));
    EXPECT_TRUE(shown(save) && shown(discard) && shown(image));
    EXPECT_FALSE(shown(take) || shown(cancel) || shown(preview))
        << "neither take nor cancel while a snapshot shows";
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(image->frame().pixelColor(100, 100), QColor(30, 30, 200)) << "the latest frame, frozen";
    screenshotWithSheet(dialog, u"media-camera-snapshot"_s);

    // Discard: live again, and a full countdown for the next one.
    QTest::mouseClick(discard, Qt::LeftButton);
    EXPECT_TRUE(capture->lastCamera->isActive());
    EXPECT_TRUE(shown(take) && shown(cancel));
    // The clock jumps far ahead before the second click, so the countdown has to be reckoned from
    // the click: at 402.9 it is still running and at 403.0 it is done.
    now = 400;
    QTest::mouseClick(take, Qt::LeftButton);
    ASSERT_TRUE(capture->lastCamera->deliver(FakeCaptureFiles::frame(QColor(30, 160, 30), 4)));
    tickAt(timer, 402.9);
    EXPECT_TRUE(shown(take)) << "still counting";
    tickAt(timer, 403.0);
    ASSERT_TRUE(shown(save));

    // A QPointer turns null when its object is destroyed, so the test can see that the camera is
    // gone without touching freed memory.
    QPointer<FakeCamera> camera = capture->lastCamera;
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(camera, nullptr) << "the camera is closed with its sheet";
    ASSERT_EQ(int(owner->allMedia().size()), before + 1);
    auto *picture = dynamic_cast<MediaPicture *>(owner->allMedia().back());
    ASSERT_NE(picture, nullptr) << "the last medium";
    EXPECT_TRUE(picture->pictureData().startsWith("\x89PNG\r\n\x1a\n")) << "stored as PNG";
    const QImage stored = MediaPicture::imageFromPictureData(picture->pictureData());
    EXPECT_EQ(stored.size(), QSize(320, 240));
    // PNG keeps colours without loss, so the pixel can be compared exactly here, unlike the JPEG
    // thumbnails above.
    EXPECT_EQ(stored.pixelColor(100, 100), QColor(30, 160, 30)) << "the frame of the second snapshot";
}

TEST_F(MediaCaptureTest, CancellingTheCountdownStoresNothingAndWithoutACameraTheAlertShows)
{
    // No device is set on the fake at first, so each of the three ways has to end in its alert
    // instead of a sheet.
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    const int before = int(owner->allMedia().size());
    clickWay(box, u"Take a Picture…"_s);
    EXPECT_EQ(alertMessages, QStringList{u"No camera was found."_s});
    EXPECT_EQ(openSheetWith(u"takeSnapshotButton"_s), nullptr);
    alertMessages.clear();
    clickWay(box, u"Record Video…"_s);
    EXPECT_EQ(alertMessages, QStringList{u"No camera was found."_s});
    alertMessages.clear();
    clickWay(box, u"Record Sound…"_s);
    EXPECT_EQ(alertMessages, QStringList{u"No microphone was found."_s});
    EXPECT_EQ(openSheetWith(u"recordButton"_s), nullptr);

    capture->devices.camera = u"Fake Camera"_s;
    // The same box was told a moment ago that there is no camera. The click finds one now, so the
    // devices have to be looked up on each click.
    clickWay(box, u"Take a Picture…"_s);
    QDialog *dialog = openSheetWith(u"takeSnapshotButton"_s);
    ASSERT_NE(dialog, nullptr);
    auto *timer = dialog->findChild<RecordStatusView *>(u"timerView"_s);
    ASSERT_TRUE(capture->lastCamera->deliver(FakeCaptureFiles::frame(Qt::red, 1)));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"takeSnapshotButton"_s), Qt::LeftButton);
    tickAt(timer, 101.0);
    // Take again during the countdown starts it over.
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"takeSnapshotButton"_s), Qt::LeftButton);
    // The second click came at 101, so the countdown now ends at 104. At 103.5 the first one would
    // already have run out and taken the picture.
    tickAt(timer, 103.5);
    EXPECT_TRUE(timer->isRunning());
    QPointer<FakeCamera> camera = capture->lastCamera;
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(camera, nullptr);
    EXPECT_EQ(int(owner->allMedia().size()), before);
}

TEST_F(MediaCaptureTest, TheFlashRunsAsAnAnimationWhileTheWindowStaysLive)
{
    // SetUp made the animations instant; this test needs the flash to take real time, so it is
    // switched back before the sheet is made.
    RecordPictureSheet::setAnimationsInstant(false);
    capture->devices.camera = u"Fake Camera"_s;
    // The sheet is made directly and not through the media box, so that its flash state and its
    // signal can be reached.
    auto sheet = BaseSheet::create<RecordPictureSheet>();
    ASSERT_TRUE(sheet->openSheetWithSheetWindow(window(), owner));
    ASSERT_TRUE(capture->lastCamera->deliver(FakeCaptureFiles::frame(QColor(90, 60, 30), 1)));
    sheet->takeSnapshot();
    tickAt(sheet->timerView(), 103.0);
    // timeElapsed returned at once: the flash is under way, the snapshot not yet shown.
    EXPECT_TRUE(sheet->isFlashing());
    EXPECT_FALSE(sheet->hasSnapshot());
    // No events have been processed since the tick, so the flash cannot have finished before the
    // spy is in place.
    QSignalSpy finished(sheet.get(), &RecordPictureSheet::flashFinished);
    // The level has to rise above one half on the way and be back at exactly zero once the flash
    // has finished.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return sheet->flashLevel() > 0.5; }, 5000));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(sheet->hasSnapshot());
    EXPECT_FALSE(sheet->isFlashing());
    EXPECT_EQ(sheet->flashLevel(), 0.0);
    EXPECT_FALSE(sheet->timerView()->isRunning());
    sheet->close();
    EXPECT_EQ(sheet->camera(), nullptr);
}

namespace {

// One round of the recording test: whether it is a video, the add panel's button to click and the
// title that the new medium must get. The texts are UTF-8 because the button titles end in an
// ellipsis character.
struct RecordingCase {
    bool video;
    const char *button;
    const char *title;
};

} // namespace

TEST_F(MediaCaptureTest, ARecordingOnADrivenClockBecomesTheLastMediumAndItsFileGoes)
{
    // The camera's name comes first and the microphone's second.
    capture->devices = {u"Fake Camera"_s, u"Fake Microphone"_s};
    capture->videoMovie = movie(true);
    capture->soundMovie = movie(false);
    ASSERT_FALSE(HasFailure());
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    for (const RecordingCase &c : {RecordingCase{false, "Record Sound…", "New Sound Recording"},
                                   RecordingCase{true, "Record Video…", "New Video Recording"}}) {
        SCOPED_TRACE(c.button);
        // The first round adds a medium to the same owner, so the count is taken anew in each
        // round.
        const int before = int(owner->allMedia().size());
        // The round before left the clock at 168.03, and the ticks below are reckoned from 100.
        now = 100;
        clickWay(box, QString::fromUtf8(c.button));
        QDialog *dialog = openSheetWith(u"recordButton"_s);
        ASSERT_NE(dialog, nullptr);
        FakeRecorder *recorder = capture->lastRecorder;
        ASSERT_NE(recorder, nullptr);
        EXPECT_TRUE(recorder->wasStarted());
        auto *status = dialog->findChild<RecordStatusView *>(u"statusView"_s);
        auto *meter = dialog->findChild<RecordLevelMeter *>(u"levelMeter"_s);
        auto *time = dialog->findChild<QLabel *>(u"recordingTimeTextField"_s);
        auto *record = dialog->findChild<QPushButton *>(u"recordButton"_s);
        auto *save = dialog->findChild<QPushButton *>(u"saveButton"_s);
        ASSERT_TRUE(status && meter && time && record && save);
        // The sound sheet has no preview, so finding one must agree with the kind of recording.
        EXPECT_EQ(dialog->findChild<RecordPreviewView *>(u"captureView"_s) != nullptr, c.video);
        EXPECT_TRUE(record->isVisibleTo(dialog));
        EXPECT_FALSE(save->isVisibleTo(dialog));
        // The meter already follows the sound before the recording starts.
        EXPECT_TRUE(meter->isPolling());
        if (c.video) {
            ASSERT_TRUE(recorder->deliver(FakeCaptureFiles::frame(QColor(30, 120, 200), 5)));
            EXPECT_EQ(dialog->findChild<RecordPreviewView *>(u"captureView"_s)->frame().pixelColor(50, 50),
                      QColor(30, 120, 200));
        }

        QTest::mouseClick(record, Qt::LeftButton);
        EXPECT_FALSE(record->isVisibleTo(dialog));
        EXPECT_TRUE(save->isVisibleTo(dialog));
        EXPECT_FALSE(save->isEnabled()) << "nothing to save during the countdown";
        // Two seconds into the countdown nothing is recorded yet and the time stays blank. The
        // tick at 103 starts the recording, and just then the save button is enabled.
        tickAt(status, 101.0);
        tickAt(status, 102.0);
        EXPECT_EQ(time->text(), QString());
        EXPECT_FALSE(recorder->isRecording());
        tickAt(status, 103.0);
        ASSERT_TRUE(recorder->isRecording());
        // The path is copied now, because the recorder goes away with its sheet and the file is
        // looked for after that.
        const QString file = recorder->path();
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_TRUE(file.endsWith(u".mov"_s));
        // A name that is not fixed keeps one recording from overwriting another.
        EXPECT_NE(file, u"/tmp/ArborlyTempMov.mov"_s);
        EXPECT_TRUE(save->isEnabled());
        tickAt(status, 103.03);
        EXPECT_EQ(time->text(), u"00:00"_s);
        tickAt(status, 168.0);
        tickAt(status, 168.03);
        // The time counts from the start of the recording at 103, not from the click: 168.03 - 103
        // = 65.03 seconds, shown in whole seconds as 01:05.
        EXPECT_EQ(time->text(), u"01:05"_s);
        // Both channels get the same level, so the expected 25 does not depend on which of them
        // the meter reads.
        recorder->levels = {-25.0f, -25.0f};
        meter->timerFired();
        EXPECT_FLOAT_EQ(meter->currentLevel(), 25.0f);
        screenshotWithSheet(dialog, c.video ? u"media-record-video"_s : u"media-record-sound"_s);

        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_NE(status->intermediateProgressIndicator(), nullptr) << "the spinner while it is stored";
        // Storing goes on after the click has returned, and the sheet closes by itself when it is
        // done, so the test waits for that before it looks at the file and the owner.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !dialog->isVisible(); }, 15000));
        EXPECT_FALSE(QFile::exists(file)) << "the temporary file is gone";
        // If the medium is missing, the alerts raised so far are printed, since they tell why the
        // recording was not stored.
        ASSERT_EQ(int(owner->allMedia().size()), before + 1) << alertMessages.join(u" | "_s).toStdString();
        BaseMedia *added = owner->allMedia().back();
        EXPECT_EQ(added->title(), QString::fromUtf8(c.title));
        // Both kinds are stored with the suffix mov, so the class of the medium is what tells a
        // film from a sound recording.
        if (c.video) {
            auto *video = dynamic_cast<MediaVideo *>(added);
            ASSERT_NE(video, nullptr);
            EXPECT_EQ(video->suffix(), u"mov"_s);
            EXPECT_FALSE(video->videoData().isEmpty());
        } else {
            auto *sound = dynamic_cast<MediaAudio *>(added);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(sound->suffix(), u"mov"_s);
            EXPECT_FALSE(sound->audioData().isEmpty());
        }
        EXPECT_EQ(box->selectedRelations().size(), 1) << "the box learnt of it";
        EXPECT_EQ(capture->lastRecorder, nullptr) << "the recorder goes with the sheet";
    }
}

TEST_F(MediaCaptureTest, CancelOrAFailedRecordingLeavesNoMediumAndNoFile)
{
    // An empty name stands for a device that is not there: a camera without a microphone.
    capture->devices = {u"Fake Camera"_s, QString()};
    capture->videoMovie = movie(true);
    capture->soundMovie = movie(false);
    ASSERT_FALSE(HasFailure());
    const int before = int(owner->allMedia().size());

    // A camera without a microphone records video alone; the meter stays dark.
    {
        auto sheet = BaseSheet::create<RecordVideoSheet>();
        // Counts the calls of the delegate, which must stay at zero when nothing is stored.
        int told = 0;
        sheet->setDelegate([&](BaseMedia *) { ++told; });
        ASSERT_TRUE(sheet->openSheetWithSheetWindow(window(), owner));
        EXPECT_FALSE(sheet->recorder()->hasSound());
        EXPECT_FALSE(sheet->levelMeter()->isPolling());
        EXPECT_EQ(sheet->levelMeter()->highlight(0), 0.0);
        sheet->record();
        // A save during the countdown does nothing: there is no recording to end yet.
        sheet->save();
        // The sheet stays open and shows no spinner, so the early save has not begun to store
        // anything, and the countdown goes on to 103 as if it had not been asked for.
        EXPECT_TRUE(sheet->sheet()->isVisible());
        EXPECT_EQ(sheet->statusView()->intermediateProgressIndicator(), nullptr);
        tickAt(sheet->statusView(), 103.0);
        // The path is read while the recording runs, since the sheet lets go of its recorder on
        // closing.
        const QString file = sheet->recordingPath();
        ASSERT_TRUE(QFile::exists(file));
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet->sheet()->isVisible());
        EXPECT_FALSE(QFile::exists(file)) << "Cancel removes the file";
        EXPECT_EQ(sheet->recorder(), nullptr);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(int(owner->allMedia().size()), before);
    }

    // Escape is Cancel, also while recording.
    capture->devices.microphone = u"Fake Microphone"_s;
    {
        auto sheet = BaseSheet::create<RecordAudioSheet>();
        ASSERT_TRUE(sheet->openSheetWithSheetWindow(window(), owner));
        // The part before left the clock at 103, so it is set back for the next countdown.
        now = 100;
        QTest::mouseClick(sheet->recordButton(), Qt::LeftButton);
        tickAt(sheet->statusView(), 103.0);
        const QString file = sheet->recordingPath();
        ASSERT_TRUE(QFile::exists(file));
        QTest::keyClick(sheet->sheet(), Qt::Key_Escape);
        EXPECT_FALSE(sheet->isOpen());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(sheet->recorder(), nullptr);
        EXPECT_EQ(int(owner->allMedia().size()), before);
    }

    // A recording the recorder reports as failed is not imported.
    {
        auto sheet = BaseSheet::create<RecordAudioSheet>();
        int told = 0;
        sheet->setDelegate([&](BaseMedia *) { ++told; });
        ASSERT_TRUE(sheet->openSheetWithSheetWindow(window(), owner));
        // The failure is planted before the recording starts, but the test sees it only when the
        // recording is ended and about to be stored.
        capture->lastRecorder->failure = u"the disk is full"_s;
        now = 100;
        sheet->record();
        tickAt(sheet->statusView(), 103.0);
        const QString file = sheet->recordingPath();
        sheet->save();
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !sheet->sheet()->isVisible(); }, 10000));
        // The earlier parts raised no alert, so the list holds this one message. A cancelled
        // recording is silent, a failed one is not.
        EXPECT_EQ(alertMessages, QStringList{u"The sound recording could not be added."_s});
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(told, 0);
        EXPECT_EQ(int(owner->allMedia().size()), before);
    }

    // Told after the medium went last, before the sheet closes.
    {
        auto sheet = BaseSheet::create<RecordAudioSheet>();
        bool wasLast = false;
        bool wasOpen = false;
        sheet->setDelegate([&](BaseMedia *media) {
            // Both facts are noted at the moment of the call and checked later, because by then
            // the sheet has closed and the order could no longer be seen.
            wasLast = owner->allMedia().back() == media;
            wasOpen = sheet->isOpen();
        });
        ASSERT_TRUE(sheet->openSheetWithSheetWindow(window(), owner));
        now = 100;
        sheet->record();
        tickAt(sheet->statusView(), 103.0);
        sheet->save();
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !sheet->isOpen(); }, 15000));
        EXPECT_TRUE(wasLast);
        EXPECT_TRUE(wasOpen);
        // One medium more than at the start of the test, so the three earlier parts have left
        // nothing behind.
        EXPECT_EQ(int(owner->allMedia().size()), before + 1);
    }
}
