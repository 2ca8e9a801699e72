// The media editors as a user meets them in the main window of a document imported from the
// sample GEDCOM: a picture zoomed in steps and saved as a copy, a PDF paged through, a sound and a
// film played from the stored bytes, a web link showing a page of the tests' loopback server, and
// the list of the entries a medium is linked to.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/ui/AlertBoxWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "app/ui/ObjectSelectionWidget.h"
#include "editing/media/EditMediaAudioPane.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/EditMediaURLPane.h"
#include "editing/media/EditMediaVideoPane.h"
#include "editing/media/MediaEditing.h"
#include "editing/subviews/SharedSubView_MediaRelations.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

using MediaTestFiles::subView;

// A file that cannot be opened reads as empty bytes, just like an empty file. The checks on the
// PNG signature and the decoded size fail on such a result, so callers need no separate test that
// the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Puts the main window, two persons and two recording hooks in place for the tests below. A test
// typically creates a medium on owner, opens its editor with openEditorOf(), finds the parts of
// the editor by class name with subView(), works them, and then reads the model and the recorded
// requests and addresses. New objects go through processPendingChanges() before their editor
// opens.
class MediaEditorsTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        // A fatal failure in the base class returns from the base SetUp() alone, so it has to be
        // asked for here; otherwise the lines below would run without a window or a document.
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        // An invalid QVariant goes under the key of each of the four editors, so that no list of
        // pane names left by an earlier run decides what is open. subView() finds open sub views
        // only, and the tests rely on the default set.
        for (const char *key :
             {"EditMediaPicturePaneV3_openFunctionPaneNames", "EditMediaAudioPaneV3_openFunctionPaneNames",
              "EditMediaVideoPaneV3_openFunctionPaneNames", "EditMediaURLPaneV3_openFunctionPaneNames"})
            setDefault(QString::fromUtf8(key), QVariant());
        // Stands in for the file dialog. The lambda reads chosenFiles at the moment of the call,
        // so a test must set it before it saves, and requests grows by one for each time the
        // editor asks.
        MediaEditing::setFileChooser([this](const MediaEditing::FileRequest &request) {
            requests.append(request);
            return chosenFiles;
        });
        // Records the address instead of starting another program, and reports success to the
        // caller.
        MediaEditing::setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // Sorting by name makes the choice of owner and second follow from the imported data and
        // not from the order in which the store returns its rows.
        FetchRequest fetch(u"Person"_s);
        fetch.setSortDescriptors({SortDescriptor(u"lastName"_s), SortDescriptor(u"firstName"_s)});
        Result<QList<ManagedObject *>> persons = context().executeFetchRequest(fetch);
        // Two persons are needed because the test of the linked entries ties one medium to both.
        // The result is checked for success before its size is read.
        ASSERT_TRUE(persons && persons->size() >= 2);
        owner = dynamic_cast<Person *>(persons->at(0));
        second = dynamic_cast<Person *>(persons->at(1));
        ASSERT_TRUE(owner && second);
        clickSidebarItem(u"Persons"_s); // the editors open on top of the person list
    }
    void TearDown() override
    {
        // Both hooks hold lambdas that capture this fixture, so they are cleared before it goes
        // away; a later call would otherwise reach a destroyed object.
        MediaEditing::setFileChooser({});
        MediaEditing::setUrlOpener({});
        SampleDocumentWindow::TearDown();
    }
    // Puts the medium's editor at the end of the path and returns the pane that is current
    // afterwards. Because the editor is the last pane, a test can close it again with
    // removeLastFunctionPane(). The caller casts the result to the class it expects.
    BaseFunctionPaneController *openEditorOf(BaseMedia *media)
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(media->objectEditFunctionPaneDescription());
        return currentPane();
    }
    // Creates the picture on owner from a file. A failure is reported here without ending the
    // test, so callers still have to assert that the result is not null.
    MediaPicture *picture(const QString &path)
    {
        MediaPicture *made = owner->createNewMediaPictureWithPath(path);
        EXPECT_NE(made, nullptr) << path.toStdString();
        context().processPendingChanges();
        return made;
    }

    // The directory and what is in it go with the fixture object. Google Test makes a new fixture
    // for each test, so file names cannot collide between tests.
    QTemporaryDir files;
    QStringList chosenFiles;
    QList<MediaEditing::FileRequest> requests;
    QList<QUrl> opened;
    Person *owner = nullptr;
    Person *second = nullptr;
};

TEST_F(MediaEditorsTest, APictureZoomsInStepsWithinItsLimitsAndSavesAPngCopy)
{
    const QString source =
        MediaTestFiles::writeJpeg(files.filePath(u"Farm.jpg"_s), QColor(150, 110, 60), QSize(800, 600));
    MediaPicture *farm = picture(source);
    ASSERT_NE(farm, nullptr);
    auto *editor = dynamic_cast<EditMediaPicturePane *>(openEditorOf(farm));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Picture Farm"_s);
    EXPECT_TRUE(editor->canUseMediaRelationAssignments());
    auto *view = subView<EditMediaPicturePane_Picture>(editor, "EditMediaPicturePane_Picture");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->imageView(), nullptr);
    EXPECT_FALSE(view->isPDF());
    EXPECT_EQ(view->pdfView(), nullptr);
    // Buttons are looked up by the key of their tooltip, and a null result means that the bar
    // lacks the button. A bitmap has the fit button and no page buttons; the PDF test checks the
    // reverse.
    EXPECT_NE(view->buttonWithToolTipKey("_EditMediaPicturePane_MagnifyFitTooltip"), nullptr);
    EXPECT_EQ(view->buttonWithToolTipKey("_EditMediaPicturePane_NextPageTooltip"), nullptr);
    QCoreApplication::processEvents(); // the first fit waits for the view's size
    EXPECT_LT(view->imageView()->scaling(), 1.0) << "the 800 by 600 picture is fitted into the view";
    screenshot(u"media-picture-fitted"_s);

    // From a scale of 1, three steps in give 8, one out 4; the limits hold.
    view->imageView()->setScaling(1.0);
    ButtonBarButton *plus = view->buttonWithToolTipKey("_EditMediaPicturePane_MagnifyPlusTooltip");
    ButtonBarButton *minus = view->buttonWithToolTipKey("_EditMediaPicturePane_MagnifyMinusTooltip");
    ASSERT_TRUE(plus && minus);
    // Each click doubles the scale: 1 becomes 2, then 4, then 8. Starting from a set scale of 1
    // makes the result exact, whatever the window's size made of the first fit.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->imageView()->scaling(), 8.0);
    screenshot(u"media-picture-zoomed-8"_s);
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->imageView()->scaling(), 4.0);
    screenshot(u"media-picture-zoomed-4"_s);
    // The rectangle is in pixels of the picture. At a scale of 4 the full width would take 800 * 4
    // = 3200 units of the view, so less than 800 pixels can show.
    const QRectF visible = view->imageView()->visibleImageRect();
    EXPECT_LT(visible.width(), 800.0) << "only a part of the picture is in view";
    // From 4 the first three steps reach 8, 16 and 32, and the other seven must change nothing.
    // The method is called directly, which tests the limit itself and not the state of a button.
    for (int i = 0; i < 10; ++i)
        view->magnifyPlus();
    EXPECT_DOUBLE_EQ(view->imageView()->scaling(), 32.0);
    // From 32, five halvings lead to 1 and five more to 1/32; the remaining ten must stay there.
    for (int i = 0; i < 20; ++i)
        view->magnifyMinus();
    EXPECT_DOUBLE_EQ(view->imageView()->scaling(), 1.0 / 32.0);

    // Saving offers "png" only and writes a PNG of the picture.
    chosenFiles = {files.filePath(u"copy"_s)};
    view->saveAsFile();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.back().kind, MediaEditing::FileRequest::Save);
    EXPECT_EQ(requests.back().suffixes, QStringList{u"png"_s});
    // The chosen name was "copy" without a suffix, so finding "copy.png" shows that saving
    // appended it.
    const QByteArray written = readFile(files.filePath(u"copy.png"_s));
    // The source was a JPEG, so this signature proves a conversion and not a copy of the stored
    // bytes. The hex escape ends before the P, which is no hex digit.
    EXPECT_TRUE(written.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(written).size(), QSize(800, 600));

    // A write that fails says so and leaves no file.
    alertMessages.clear();
    // Neither "missing" nor "folder" exists in the temporary directory, so the file cannot be
    // created. The alert messages were cleared just before, which makes the count below that of
    // this one attempt.
    chosenFiles = {files.filePath(u"missing/folder/copy.png"_s)};
    view->saveAsFile();
    ASSERT_EQ(alertMessages.size(), 1);
    EXPECT_EQ(alertMessages.front(), u"The copy could not be saved."_s);
    EXPECT_FALSE(QFile::exists(files.filePath(u"missing/folder/copy.png"_s)));

    // The viewer gets a temporary PNG file.
    view->openInPreview();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().isLocalFile());
    EXPECT_TRUE(opened.front().toLocalFile().endsWith(u".png"_s));
    EXPECT_TRUE(readFile(opened.front().toLocalFile()).startsWith("\x89PNG"));
    // This file was made by the editor and not placed in the fixture's directory by the test, so
    // the test removes it itself.
    QFile::remove(opened.front().toLocalFile());
}

TEST_F(MediaEditorsTest, APdfIsPagedThroughAndSavedUnchanged)
{
    MediaPicture *letters = picture(MediaTestFiles::writePdf(files.filePath(u"Letters.pdf"_s), 3));
    ASSERT_NE(letters, nullptr);
    auto *editor = dynamic_cast<EditMediaPicturePane *>(openEditorOf(letters));
    ASSERT_NE(editor, nullptr);
    // Regions can be assigned on a bitmap but not on a PDF; the missing "assignment" column
    // further down is the visible side of the same rule.
    EXPECT_FALSE(editor->canUseMediaRelationAssignments());
    auto *view = subView<EditMediaPicturePane_Picture>(editor, "EditMediaPicturePane_Picture");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isPDF());
    ASSERT_NE(view->pdfView(), nullptr);
    EXPECT_EQ(view->imageView(), nullptr);
    EXPECT_EQ(view->pdfDocument()->pageCount(), 3);
    EXPECT_EQ(view->buttonWithToolTipKey("_EditMediaPicturePane_MagnifyFitTooltip"), nullptr);
    ButtonBarButton *nextPage = view->buttonWithToolTipKey("_EditMediaPicturePane_NextPageTooltip");
    ButtonBarButton *previousPage = view->buttonWithToolTipKey("_EditMediaPicturePane_PreviousPageTooltip");
    ASSERT_TRUE(nextPage && previousPage);
    // currentPage() counts from 0, so one click forward from the first page gives 1, which is the
    // page the screenshot calls 2.
    QTest::mouseClick(nextPage, Qt::LeftButton);
    EXPECT_EQ(view->currentPage(), 1);
    screenshot(u"media-pdf-page-2"_s);
    QTest::mouseClick(nextPage, Qt::LeftButton);
    // The click before this one reaches index 2, the last of three pages; this one has nowhere to
    // go and must leave the index alone.
    QTest::mouseClick(nextPage, Qt::LeftButton);
    EXPECT_EQ(view->currentPage(), 2) << "there is no fourth page";
    QTest::mouseClick(previousPage, Qt::LeftButton);
    EXPECT_EQ(view->currentPage(), 1);
    // The zoom at the start depends on the view, so the test checks an upper bound after many
    // steps and not an exact value as it does for the picture.
    for (int i = 0; i < 30; ++i)
        view->magnifyPlus();
    EXPECT_LE(view->pdfView()->zoomFactor(), 32.0);

    // The relations offer no regions on a PDF.
    auto *relations = subView<SharedSubView_MediaRelations>(editor, "SharedSubView_MediaRelations");
    ASSERT_NE(relations, nullptr);
    // columnForIdentifier() answers -1 for a column that the table does not have.
    EXPECT_EQ(relations->tableModel()->columnForIdentifier(u"assignment"_s), -1);

    chosenFiles = {files.filePath(u"saved.pdf"_s)};
    view->saveAsFile();
    EXPECT_EQ(requests.back().suffixes, QStringList{u"pdf"_s});
    // Unlike a bitmap, which is written anew as PNG, a PDF must come out byte for byte as it is
    // stored.
    EXPECT_EQ(readFile(files.filePath(u"saved.pdf"_s)), letters->pictureData());
}

TEST_F(MediaEditorsTest, BytesThatAreNeitherPictureNorPdfSaveNothing)
{
    // Creating the medium without a path allows any bytes to be stored, including ones that
    // neither the image reader nor the PDF reader can use.
    MediaPicture *broken = owner->createNewMediaPicture();
    broken->setPictureData(QByteArray("not a picture at all"));
    broken->setTitle(u"Broken"_s);
    context().processPendingChanges();
    auto *view = subView<EditMediaPicturePane_Picture>(openEditorOf(broken), "EditMediaPicturePane_Picture");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isPDF());
    EXPECT_TRUE(view->bytesForSaving().isEmpty());
    EXPECT_FALSE(view->buttonWithToolTipKey("_EditMediaPicturePane_saveAsFileTooltip")->isEnabled());
    // A file name is ready to be chosen, so the empty list of requests below shows that saving
    // gave up before asking, and not that the dialog was cancelled. The direct calls also go past
    // the disabled button.
    chosenFiles = {files.filePath(u"nothing.png"_s)};
    view->saveAsFile();
    view->openInPreview();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFile::exists(files.filePath(u"nothing.png"_s)));
}

TEST_F(MediaEditorsTest, ASoundPlaysFromItsStoredBytes)
{
    MediaAudio *voice = owner->createNewMediaAudioWithPath(
        MediaTestFiles::writeFile(files.filePath(u"Voice.wav"_s), MediaTestFiles::waveBytes()));
    ASSERT_NE(voice, nullptr);
    context().processPendingChanges();
    BaseFunctionPaneController *editor = openEditorOf(voice);
    ASSERT_NE(dynamic_cast<EditMediaAudioPane *>(editor), nullptr);
    EXPECT_EQ(pathTitles().last(), u"Sound Voice"_s);
    auto *player = subView<EditMediaAudioPane_Audio>(editor, "EditMediaAudioPane_Audio");
    ASSERT_NE(player, nullptr);
    // Loading runs asynchronously and may be over by now. A spy sees only signals sent after it
    // was made, so waiting without this check could run into the timeout although the sound is
    // ready.
    if (!player->isLoaded()) {
        QSignalSpy loaded(player, &EditMediaPlayer::loadFinished);
        ASSERT_TRUE(loaded.wait(10000));
        ASSERT_TRUE(loaded.front().front().toBool()) << "the WAV opens";
    }
    EXPECT_TRUE(player->playButton()->isEnabled());
    EXPECT_FALSE(player->stopButton()->isEnabled());
    EXPECT_TRUE(player->timeSlider()->isEnabled());
    // The label shows whole seconds, so 250 ms reads as 00:00. The slider's maximum in the next
    // check is what shows that the length is known.
    EXPECT_EQ(player->endTimeTextField()->text(), u"00:00"_s) << "a quarter second";
    EXPECT_GT(player->timeSlider()->maximum(), 0);
    ASSERT_NE(subView<SharedSubView_MediaRelations>(editor, "SharedSubView_MediaRelations"), nullptr);
    EXPECT_EQ(subView<SharedSubView_MediaRelations>(editor, "SharedSubView_MediaRelations")
                  ->tableModel()
                  ->columnForIdentifier(u"assignment"_s),
              -1);
    screenshot(u"media-audio-editor"_s);

    // Play and stop exclude each other: while the sound plays only stop is enabled, and after
    // stopping only play. The state is read right after the click because the tone lasts just a
    // quarter of a second.
    QTest::mouseClick(player->playButton(), Qt::LeftButton);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->stopButton()->isEnabled());
    EXPECT_FALSE(player->playButton()->isEnabled());
    QTest::mouseClick(player->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->playButton()->isEnabled());

    // Closing the editor while it plays stops it: the player goes with the editor.
    QTest::mouseClick(player->playButton(), Qt::LeftButton);
    // The QPointer turns null when the player object is destroyed, so it can be asked safely after
    // the editor has gone.
    QPointer<QMediaPlayer> movie(player->movie());
    ASSERT_TRUE(path()->removeLastFunctionPane());
    // Objects given to deleteLater() go when their DeferredDelete event is delivered. The test is
    // not inside an event loop here, so it delivers those events itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(movie.isNull());
}

TEST_F(MediaEditorsTest, BytesThePlayerCannotOpenShowZeroTimesAndDisableEverything)
{
    struct Row {
        const char *title;
        bool video;
    };
    for (const Row &row : {Row{"Noise", false}, Row{"Static", true}}) {
        BaseMedia *media = nullptr;
        if (row.video) {
            MediaVideo *video = owner->createNewMediaVideo();
            video->setVideoData(QByteArray("no film here"));
            // The suffix contains directory parts; loading must still end in the same failed state
            // as with a plain suffix.
            video->setSuffix(u"../../avi"_s);
            media = video;
        } else {
            MediaAudio *audio = owner->createNewMediaAudio();
            audio->setAudioData(QByteArray("no sound here"));
            audio->setSuffix(u"wav"_s);
            media = audio;
        }
        media->setTitle(QString::fromUtf8(row.title));
        context().processPendingChanges();
        BaseFunctionPaneController *editor = openEditorOf(media);
        // The cast to the shared base class gives both branches of the conditional one type, so
        // the checks below serve sound and film alike.
        auto *player = row.video ? static_cast<EditMediaPlayer *>(
                                       subView<EditMediaVideoPane_Video>(editor, "EditMediaVideoPane_Video"))
                                 : subView<EditMediaAudioPane_Audio>(editor, "EditMediaAudioPane_Audio");
        ASSERT_NE(player, nullptr) << row.title;
        QSignalSpy loaded(player, &EditMediaPlayer::loadFinished);
        // The spy is set up right after the editor opens, and the failure is expected to be
        // reported while the wait runs the event loop. The signal's first argument is false for
        // bytes that do not open.
        ASSERT_TRUE(loaded.wait(10000)) << row.title;
        EXPECT_FALSE(loaded.front().front().toBool()) << row.title;
        EXPECT_EQ(player->currentTimeTextField()->text(), u"00:00"_s);
        EXPECT_EQ(player->endTimeTextField()->text(), u"00:00"_s);
        EXPECT_FALSE(player->playButton()->isEnabled());
        EXPECT_FALSE(player->stopButton()->isEnabled());
        EXPECT_FALSE(player->timeSlider()->isEnabled());
        EXPECT_EQ(player->movie(), nullptr);
        // Qt delivers no click to a disabled button, so this confirms that the user cannot start
        // playback either.
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        EXPECT_FALSE(player->isPlaying());
        if (row.video) {
            auto *film = static_cast<EditMediaVideoPane_Video *>(player);
            EXPECT_TRUE(film->placeholderView()->isVisible());
            EXPECT_FALSE(film->movieView()->isVisible());
        }
        // Closes the editor so that the next row again opens its own on top of the person list.
        ASSERT_TRUE(path()->removeLastFunctionPane());
    }
}

TEST_F(MediaEditorsTest, AFilmKeepsItsProportionsInItsArea)
{
    struct Row {
        QSize natural, area;
        QRect expected;
    };
    // The smaller of the two scales wins and the rest is split evenly. For 160 by 90 in 100 by 300
    // the height is 100 * 90 / 160 = 56 (rounded), and the top is (300 - 56) / 2 = 122. For 64 by
    // 48 in 400 by 150 the width is 150 * 64 / 48 = 200, and the left edge is (400 - 200) / 2 =
    // 100.
    const Row rows[] = {
        {{160, 90}, {100, 300}, {0, 122, 100, 56}}, // wide film in a tall area: full width, centred
        {{64, 48}, {400, 150}, {100, 0, 200, 150}},
        {{0, 0}, {400, 300}, {}}, // no known size: nothing, and no division by zero
        {{64, 48}, {0, 300}, {}},
    };
    // The calculation is static and needs neither an editor nor codecs, so these rows are checked
    // even on machines where the rest of the test is skipped.
    for (const Row &row : rows)
        EXPECT_EQ(EditMediaVideoPane_Video::fittedMovieRect(row.natural, row.area), row.expected)
            << row.natural.width() << "x" << row.natural.height();

    QString why;
    const QString moviePath = MediaTestFiles::recordMovie(files.filePath(u"Parade.avi"_s), &why);
    if (moviePath.isEmpty())
        GTEST_SKIP() << why.toStdString();
    MediaVideo *parade = owner->createNewMediaVideoWithPath(moviePath);
    if (!parade)
        GTEST_SKIP() << "the machine's codecs do not play the test movie";
    context().processPendingChanges();
    BaseFunctionPaneController *editor = openEditorOf(parade);
    ASSERT_NE(dynamic_cast<EditMediaVideoPane *>(editor), nullptr);
    auto *player = subView<EditMediaVideoPane_Video>(editor, "EditMediaVideoPane_Video");
    ASSERT_NE(player, nullptr);
    if (!player->isLoaded()) {
        QSignalSpy loaded(player, &EditMediaPlayer::loadFinished);
        ASSERT_TRUE(loaded.wait(10000));
        ASSERT_TRUE(loaded.front().front().toBool());
    }
    EXPECT_TRUE(player->playButton()->isEnabled());
    EXPECT_FALSE(player->stopButton()->isEnabled());
    QTest::mouseClick(player->playButton(), Qt::LeftButton);
    // The size of a film may become known only once a frame has arrived, so the test plays it and
    // waits for the sink to report one. The result of the wait is not asserted: without a size the
    // geometry checks below are left out.
    if (player->naturalSize().isEmpty()) {
        QSignalSpy sized(player->movieView()->videoSink(), &QVideoSink::videoSizeChanged);
        sized.wait(10000);
    }
    QTest::mouseClick(player->stopButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(); // the queued fitting after the size became known
    if (!player->naturalSize().isEmpty()) {
        const QRect frame = player->movieView()->geometry();
        const QSize area = player->movieViewSuperView()->size();
        // The film's geometry is relative to the view around it, whose size is the area; that
        // makes it directly comparable with the calculated rectangle.
        EXPECT_EQ(frame, EditMediaVideoPane_Video::fittedMovieRect(player->naturalSize(), area));
        EXPECT_TRUE(player->movieView()->isVisible());
    }
    screenshot(u"media-video-editor"_s);
}

TEST_F(MediaEditorsTest, AWebLinkShowsItsPageAndOnlyWebAddressesLoadOrOpen)
{
    // The handler gives the same page for any path. Its title serves below as the sign that the
    // page has really been loaded and parsed.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &) {
        LoopbackHttpServer::Response response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        response.body = "<html><head><title>Parish Records</title></head>"
                        "<body style='font-family:sans-serif'><h1>Parish Records</h1>"
                        "<p>Baptisms 1820&ndash;1860</p></body></html>";
        return response;
    });
    ASSERT_TRUE(server.isListening());
    MediaURL *link = owner->createNewMediaURL();
    link->setTitle(u"Parish"_s);
    // Typed without a scheme: "http://" goes in front.
    link->setUrl(server.url(u"/records.html"_s).toString().mid(7));
    context().processPendingChanges();
    BaseFunctionPaneController *editor = openEditorOf(link);
    ASSERT_NE(dynamic_cast<EditMediaURLPane *>(editor), nullptr);
    EXPECT_EQ(pathTitles().last(), u"Web Link Parish"_s);
    auto *web = subView<EditMediaURLPane_WebView>(editor, "EditMediaURLPane_WebView");
    auto *info = subView<EditMediaURLPane_StandardInfo>(editor, "EditMediaURLPane_StandardInfo");
    ASSERT_TRUE(web && info);
    EXPECT_EQ(web->loadedUrl(), server.url(u"/records.html"_s));
    QSignalSpy finished(web->webView(), &QWebEngineView::loadFinished);
    // The page may have finished loading before the spy existed, so the title is asked first and
    // the wait happens only when it is not there yet.
    if (web->webView()->title() != u"Parish Records"_s) {
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_TRUE(finished.back().front().toBool());
    }
    EXPECT_EQ(web->webView()->title(), u"Parish Records"_s);
    ASSERT_FALSE(server.requests().isEmpty());
    // Only the first request is compared, because a browser may ask for more on its own, such as a
    // page icon.
    EXPECT_EQ(server.requests().front().path, u"/records.html"_s);
    EXPECT_TRUE(WidgetTest::waitUntilDrawn(web->webView())) << "the loaded page never showed";
    screenshot(u"media-web-link-editor"_s);

    QTest::mouseClick(web->safariButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), server.url(u"/records.html"_s));

    // A typed "file:" address loads nothing and opens nothing.
    server.clearRequests();
    QLineEdit *address = info->urlField();
    address->selectAll();
    SampleDocumentWindow::typeInto(address, u"file:///etc/passwd"_s);
    // Leaving the field with Tab ends the editing and hands the text to the medium. The medium
    // keeps the text as typed; it is the web view that declines to load it.
    QTest::keyClick(address, Qt::Key_Tab);
    EXPECT_EQ(link->url(), u"file:///etc/passwd"_s);
    EXPECT_TRUE(web->loadedUrl().isEmpty());
    QTest::mouseClick(web->safariButton(), Qt::LeftButton);
    // The one entry is from the click before the address changed, so this click added none.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_NE(web->webView()->url().scheme(), u"file"_s);

    // Changing the address reloads at once, an existing https scheme in capitals kept.
    link->setUrl(u"HTTPS://127.0.0.1:1/unreachable"_s);
    context().processPendingChanges();
    EXPECT_EQ(web->loadedUrl(), QUrl(u"https://127.0.0.1:1/unreachable"_s));
}

TEST_F(MediaEditorsTest, TheLinkedEntriesListAddsRemovesAndClosesTheEditorWithTheLastLink)
{
    // The medium is linked to owner on creation and to second by the next call, which gives the
    // two rows the list starts with.
    MediaURL *link = owner->createNewMediaURLWithPath(u"example.org"_s);
    link->setTitle(u"Family Page"_s);
    second->addMedia(link);
    context().processPendingChanges();
    BaseFunctionPaneController *editor = openEditorOf(link);
    auto *relations = subView<SharedSubView_MediaRelations>(editor, "SharedSubView_MediaRelations");
    ASSERT_NE(relations, nullptr);
    EXPECT_EQ(relations->numberOfItemsForDisplayName(), 2);
    EXPECT_FALSE(relations->removeButton()->isEnabled());
    EXPECT_FALSE(relations->editButton()->isEnabled());
    // The method is called directly because a click on the disabled button would not reach it.
    relations->remove(relations->removeButton()); // nothing selected: nothing happens
    EXPECT_EQ(relations->numberOfItemsForDisplayName(), 2);
    screenshot(u"media-relations"_s);

    // Linking to an entry it is linked to already adds no second link.
    relations->add(relations->addButton());
    ObjectSelectionWidget *picker = relations->objectSelectionWidget();
    ASSERT_NE(picker, nullptr);
    // Selects in the picker's controller and then calls the commit handler, which takes the place
    // of a user confirming the choice. As owner is already linked, the number of relations must
    // stay at 2.
    picker->arrayController()->setSelectedObjects({owner});
    ASSERT_EQ(picker->selectedObject(), owner);
    relations->addDidCommit();
    EXPECT_EQ(link->mediaContainerRelations().size(), 2);

    // With two links one goes without asking and the editor stays.
    SampleDocumentWindow::clickRow(relations->tableView(), 0, 1);
    ASSERT_TRUE(relations->removeButton()->isEnabled());
    QTest::mouseClick(relations->removeButton(), Qt::LeftButton);
    EXPECT_EQ(link->mediaContainerRelations().size(), 1);
    EXPECT_EQ(relations->removeAlertBoxWidget(), nullptr);
    EXPECT_EQ(currentPane(), editor);

    // The last link asks; Cancel keeps everything.
    SampleDocumentWindow::clickRow(relations->tableView(), 0, 1);
    QTest::mouseClick(relations->removeButton(), Qt::LeftButton);
    AlertBoxWidget *alert = relations->removeAlertBoxWidget();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isOpen());
    // The question is a window of its own above the main window; the picture shows both.
    screenshotWithSheet(alert->widgetWindow(), u"media-relations-last-link-question"_s);
    ASSERT_EQ(alert->buttons().size(), 2);
    QPushButton *cancel = nullptr;
    QPushButton *remove = nullptr;
    // Anything not labelled "Cancel" lands in remove. With exactly two buttons and both pointers
    // set, the question has one of each.
    for (QPushButton *button : alert->buttons())
        (button->text() == u"Cancel"_s ? cancel : remove) = button;
    ASSERT_TRUE(cancel && remove);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(link->isDeleted());
    EXPECT_EQ(link->mediaContainerRelations().size(), 1);

    // Remove deletes the link and the medium, and the medium's editor leaves the path.
    const int pathLength = int(pathTitles().size());
    SampleDocumentWindow::clickRow(relations->tableView(), 0, 1);
    QTest::mouseClick(relations->removeButton(), Qt::LeftButton);
    // The second question is fetched afresh, and its "Remove" button is looked up among its own
    // buttons, since the pointers found earlier belong to the first question.
    alert = relations->removeAlertBoxWidget();
    ASSERT_NE(alert, nullptr);
    for (QPushButton *button : alert->buttons()) {
        if (button->text() == u"Remove"_s)
            remove = button;
    }
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(link->isDeleted());
    // Lets pending events run, so that the path has dropped the deleted medium's editor before its
    // length is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(int(pathTitles().size()), pathLength - 1);
    EXPECT_EQ(dynamic_cast<EditMediaURLPane *>(currentPane()), nullptr);
}

TEST_F(MediaEditorsTest, EditingALinkedEntryOpensItsEditor)
{
    MediaPicture *photo = picture(MediaTestFiles::writeJpeg(files.filePath(u"Portrait.jpg"_s), Qt::darkCyan));
    ASSERT_NE(photo, nullptr);
    auto *relations =
        subView<SharedSubView_MediaRelations>(openEditorOf(photo), "SharedSubView_MediaRelations");
    ASSERT_NE(relations, nullptr);
    EXPECT_GE(relations->tableModel()->columnForIdentifier(u"assignment"_s), 0) << "a bitmap offers regions";
    // The photo was created on owner and linked to nobody else, so row 0 is that person, and a
    // double click on the row must open the person's editor on the path.
    SampleDocumentWindow::doubleClickRow(relations->tableView(), 0, 2);
    EXPECT_EQ(currentPane()->functionPaneDescription()->functionPaneName(), u"EditPersonPane"_s);
}
