// The media box as a user meets it in the person editor of a document imported from the sample
// GEDCOM: the slide show and the list, the tab remembered per editor, files dropped from the file
// manager, reordering by drag that survives a save, the context menu, removing and editing media,
// and the add button's ways of adding.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneLayoutGridLeafNode.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ButtonsOptionsWidget.h"
#include "app/ui/MediaSelectionWidget.h"
#include "editing/media/AddMediaController.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/MediaSlidingImageView.h"
#include "editing/subviews/SharedSubView_Media.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/DocumentTestFixture.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

using MediaTestFiles::subView;

QStringList titles(const MediaContainer *container)
{
    QStringList result;
    for (const BaseMedia *media : container->allMedia())
        result.append(media->title());
    return result;
}

// A drag of the data over the widget and a drop at the position; answers whether it was accepted.
bool dropOnto(QWidget *widget, const QMimeData *data, QPoint position, Qt::DropAction action)
{
    QDragEnterEvent enter(position, action, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    // As the drag manager does: a move is accepted unless the widget ignores it.
    QDragMoveEvent move(position, action, data, Qt::LeftButton, Qt::NoModifier);
    move.accept();
    QApplication::sendEvent(widget, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(position), action, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

using EditorTest::actionTitled;

// Notes the event-loop level of every paint of the widget it filters.
class PaintLevels final : public QObject {
public:
    explicit PaintLevels(QList<int> &levels) : m_levels(levels) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_levels.append(QThread::currentThread()->loopLevel());
        return QObject::eventFilter(watched, event);
    }

private:
    QList<int> &m_levels;
};

} // namespace

class MediaBoxTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        for (const char *key : {"EditPersonPaneV6_openFunctionPaneNames",
                                "EditPersonPaneV6_SharedSubView_Media_segmentControlLastSelection"})
            setDefault(QString::fromUtf8(key), QVariant());
        setDefault(u"AutoStartSlideShowInMediaPane"_s, true);
        MediaSlidingImageView::setAnimationsInstant(true);
        MediaEditing::setFileChooser([this](const MediaEditing::FileRequest &request) {
            requests.append(request);
            return chosenFiles;
        });
        FetchRequest fetch(u"Person"_s);
        fetch.setSortDescriptors({SortDescriptor(u"lastName"_s), SortDescriptor(u"firstName"_s)});
        Result<QList<ManagedObject *>> persons = context().executeFetchRequest(fetch);
        ASSERT_TRUE(persons && !persons->isEmpty());
        owner = dynamic_cast<Person *>(persons->front());
        ASSERT_NE(owner, nullptr);
        clickSidebarItem(u"Persons"_s); // the editors open on top of the person list
    }
    void TearDown() override
    {
        MediaEditing::setFileChooser({});
        MediaSlidingImageView::setAnimationsInstant(false);
        SampleDocumentWindow::TearDown();
    }

    QString jpeg(const char *name, const QColor &colour)
    {
        const QString path = MediaTestFiles::writeJpeg(files.filePath(QString::fromUtf8(name)), colour);
        EXPECT_FALSE(path.isEmpty()) << name;
        return path;
    }
    // The person gets a picture of each colour, a PDF, a sound and a web link, in that order.
    void giveOwnerMedia()
    {
        for (const auto &[name, colour] :
             {std::pair{"Red", QColor(200, 40, 40)}, std::pair{"Green", QColor(40, 160, 60)},
              std::pair{"Blue", QColor(40, 70, 200)}}) {
            MediaPicture *picture =
                owner->createNewMediaPictureWithPath(jpeg((std::string(name) + ".jpg").c_str(), colour));
            ASSERT_NE(picture, nullptr);
            owner->orderMediaToBack(picture);
        }
        MediaPicture *pdf = owner->createNewMediaPictureWithPath(
            MediaTestFiles::writePdf(files.filePath(u"Letters.pdf"_s), 3));
        ASSERT_NE(pdf, nullptr);
        owner->orderMediaToBack(pdf);
        MediaAudio *sound = owner->createNewMediaAudioWithPath(
            MediaTestFiles::writeFile(files.filePath(u"Voice.wav"_s), MediaTestFiles::waveBytes()));
        ASSERT_NE(sound, nullptr);
        owner->orderMediaToBack(sound);
        MediaURL *link = owner->createNewMediaURLWithPath(u"example.org"_s);
        link->setTitle(u"Homepage"_s);
        owner->orderMediaToBack(link);
        context().processPendingChanges();
    }
    SharedSubView_Media *openOwner()
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(owner->objectEditFunctionPaneDescription());
        return frontBox();
    }
    // The editor's media box, brought to the front of its stack (it shares one with the quick
    // navigation), as a click on its tab does.
    SharedSubView_Media *frontBox()
    {
        auto *box = subView<SharedSubView_Media>(currentPane(), "SharedSubView_Media");
        EXPECT_NE(box, nullptr);
        if (box && box->layoutGridLeafNode())
            box->layoutGridLeafNode()->makeFrontmostController(box);
        return box;
    }
    static QString selectedTitle(SharedSubView_Media *box)
    {
        const QList<MediaRelation *> selected = box->selectedRelations();
        return selected.isEmpty() ? QString() : selected.front()->baseMedia()->title();
    }

    QTemporaryDir files;
    QStringList chosenFiles;
    QList<MediaEditing::FileRequest> requests;
    Person *owner = nullptr;
};

TEST_F(MediaBoxTest, TheSlideShowStepsRoundAndTheListTabIsRememberedPerEditor)
{
    giveOwnerMedia();
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->numberOfItemsForDisplayName(), 6);
    EXPECT_EQ(box->selectedSegment(), 0);
    EXPECT_TRUE(box->isSlideshowRunning()) << "the slide show starts by itself";
    EXPECT_EQ(selectedTitle(box), u"Red"_s);
    EXPECT_EQ(box->slidingImageView()->currentMedia(), owner->allMedia().front());
    EXPECT_FALSE(box->placeholderView()->isVisible());
    screenshot(u"media-box-slideshow"_s);

    // Each tick selects the next medium; after the last comes the first.
    for (const char *expected : {"Green", "Blue", "Letters", "Voice", "Homepage", "Red"}) {
        box->slideshowNext();
        EXPECT_EQ(selectedTitle(box), QString::fromUtf8(expected));
    }
    // The back button goes the other way and stops the show; a click on the picture stops it too.
    QTest::mouseClick(box->backButton(), Qt::LeftButton);
    EXPECT_EQ(selectedTitle(box), u"Red"_s) << "the first has no previous";
    EXPECT_FALSE(box->isSlideshowRunning());
    EXPECT_TRUE(box->slidingImageView()->scrollsRight());
    box->startSlideshow();
    QTest::mouseClick(box->slidingImageView(), Qt::LeftButton);
    EXPECT_FALSE(box->isSlideshowRunning());
    QTest::mouseClick(box->nextButton(), Qt::LeftButton);
    EXPECT_EQ(selectedTitle(box), u"Green"_s);

    // The tab switch's segments are in the small font of 9 points.
    for (int segment : {0, 1})
        EXPECT_EQ(box->segmentButton(segment)->font().pointSizeF(), 9.0) << segment;
    // The list tab stops the show and is what the editor shows next time.
    box->startSlideshow();
    QTest::mouseClick(box->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(box->selectedSegment(), 1);
    EXPECT_FALSE(box->isSlideshowRunning());
    ASSERT_TRUE(box->tableView()->isVisible());
    EXPECT_EQ(box->tableView()->model()->rowCount(), 6);
    EXPECT_EQ(box->tableView()->model()->index(3, 3).data().toString(), u"Letters"_s);
    screenshot(u"media-box-list"_s);

    ASSERT_TRUE(path()->removeLastFunctionPane());
    SharedSubView_Media *again = openOwner();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->selectedSegment(), 1);
    EXPECT_TRUE(again->tableView()->isVisible());
    EXPECT_FALSE(again->isSlideshowRunning());
}

// A movie's poster frame decodes in the background: opening the box and painting it runs no event
// loop inside (no turn of the dispatcher, no deeper loop level at any paint), the placeholder
// stands in, and the frame follows with a repaint once decoded.
TEST_F(MediaBoxTest, AVideoPaintsItsPlaceholderThenItsFrameWithoutANestedLoop)
{
    QString why;
    const QString moviePath = MediaTestFiles::recordMovie(files.filePath(u"Parade.avi"_s), &why);
    if (moviePath.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QFile movie(moviePath);
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    MediaVideo *video = owner->createNewMediaVideo();
    ASSERT_NE(video, nullptr);
    video->setSuffix(u"avi"_s);
    video->setTitle(u"Parade"_s);
    video->setVideoData(movie.readAll());
    context().processPendingChanges();
    int frameChanges = 0;
    const ObjectContext::Token observer = context().addObserver(
        video, u"posterFrame"_s, [&](ManagedObject *, const QString &) { ++frameChanges; });

    // Every turn of an event loop wakes the dispatcher; every paint reports the loop level it runs in.
    bool opening = true;
    int turnsWhileOpening = 0;
    QList<int> paintLevels;
    const int level = QThread::currentThread()->loopLevel();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    const QMetaObject::Connection turns =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [&] {
            if (opening)
                ++turnsWhileOpening;
        });
    PaintLevels paints(paintLevels);
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    MediaSlidingImageView *slide = box->slidingImageView();
    slide->installEventFilter(&paints);
    ASSERT_EQ(slide->currentMedia(), video);
    const QImage placeholder = slide->currentImage();
    slide->repaint();
    box->view()->grab();
    opening = false;
    QObject::disconnect(turns);

    EXPECT_EQ(turnsWhileOpening, 0) << "no event loop ran while the box opened and painted";
    ASSERT_FALSE(paintLevels.isEmpty());
    for (const int paintLevel : std::as_const(paintLevels))
        EXPECT_EQ(paintLevel, level) << "a paint inside a nested loop";
    EXPECT_FALSE(video->isPosterFrameKnown()) << "the frame comes later";
    EXPECT_EQ(placeholder.size(), video->objectIcon().size()) << "the placeholder stands in";

    ASSERT_TRUE(QTest::qWaitFor([&] { return video->isPosterFrameKnown(); }, 20000)) << "no frame arrived";
    EXPECT_EQ(frameChanges, 1) << "the observers of the frame heard of it";
    const QImage frame = slide->currentImage();
    if (frame.isNull())
        GTEST_SKIP() << "the machine's codecs do not decode the test movie";
    EXPECT_EQ(frame.size(), QSize(64, 48)) << "the view took the frame when it came";
    slide->repaint();
    EXPECT_EQ(paintLevels.last(), level);
    screenshot(u"media-box-video"_s);
    context().removeObserver(observer);
}

TEST_F(MediaBoxTest, WithoutMediaOrWithTheSettingOffNothingRuns)
{
    SharedSubView_Media *empty = openOwner();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->numberOfItemsForDisplayName(), 0);
    EXPECT_TRUE(empty->placeholderView()->isVisible());
    EXPECT_FALSE(empty->removeButton()->isEnabled());
    EXPECT_FALSE(empty->editButton()->isEnabled());
    EXPECT_TRUE(empty->addButton()->isEnabled());
    empty->slideshowNext(); // a tick with nothing to select
    empty->removeMedia();
    empty->editMedia();
    EXPECT_EQ(pathTitles().size(), 2) << "the person list and the editor; no medium's editor";
    ASSERT_TRUE(path()->removeLastFunctionPane());

    // With one medium the show never changes the picture.
    MediaURL *link = owner->createNewMediaURLWithPath(u"example.org"_s);
    context().processPendingChanges();
    setDefault(u"AutoStartSlideShowInMediaPane"_s, false);
    SharedSubView_Media *single = openOwner();
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->isSlideshowRunning());
    single->slideshowNext();
    EXPECT_EQ(single->slidingImageView()->currentMedia(), link);
}

TEST_F(MediaBoxTest, ThreeDroppedFilesAttachAndTheThirdIsSelected)
{
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(jpeg("First.jpg", Qt::red)),
                  QUrl::fromLocalFile(jpeg("Second.jpg", Qt::green)),
                  QUrl::fromLocalFile(jpeg("Third.jpg", Qt::blue))});
    QWidget *frame = box->view();
    ASSERT_TRUE(frame->acceptDrops());
    EXPECT_TRUE(dropOnto(frame, &data, frame->rect().center(), Qt::CopyAction));
    EXPECT_EQ(titles(owner), (QStringList{u"First"_s, u"Second"_s, u"Third"_s}));
    EXPECT_EQ(selectedTitle(box), u"Third"_s);
    EXPECT_EQ(box->numberOfItemsForDisplayName(), 3);

    // A last file of a kind no medium is made of changes the selection not; the drop is still taken.
    box->arrayController()->setSelectionIndexes({0});
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(jpeg("Fourth.jpg", Qt::yellow)),
                   QUrl::fromLocalFile(MediaTestFiles::writeFile(files.filePath(u"notes.txt"_s), "text")),
                   QUrl(u"https://example.org/remote.jpg"_s)});
    EXPECT_TRUE(dropOnto(frame, &mixed, frame->rect().center(), Qt::CopyAction));
    EXPECT_EQ(titles(owner).size(), 4);
    EXPECT_EQ(selectedTitle(box), u"First"_s);
}

TEST_F(MediaBoxTest, ReorderingByDragSurvivesASaveAndReopening)
{
    giveOwnerMedia();
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->segmentButton(1), Qt::LeftButton);
    AquaSelectionContextualTableView *table = box->tableView();
    ASSERT_TRUE(table->isVisible());
    const QRect first = table->visualRect(table->model()->index(0, 3));
    const QRect second = table->visualRect(table->model()->index(1, 3));

    // The third row dropped above the first.
    std::unique_ptr<QMimeData> third(box->mimeDataForRows({2}));
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(dropOnto(table->viewport(), third.get(), QPoint(first.center().x(), first.top() + 1),
                         Qt::MoveAction));
    const QStringList reordered = {u"Blue"_s, u"Red"_s, u"Green"_s, u"Letters"_s, u"Voice"_s, u"Homepage"_s};
    EXPECT_EQ(titles(owner), reordered);
    EXPECT_EQ(table->model()->index(0, 3).data().toString(), u"Blue"_s);

    // A drop onto the middle of a row is refused; so is another document's drag data.
    std::unique_ptr<QMimeData> last(box->mimeDataForRows({5}));
    EXPECT_FALSE(dropOnto(table->viewport(), last.get(), second.center(), Qt::MoveAction));
    std::unique_ptr<ObjectContext> other =
        DocumentTestFixture::openStoreAtPath(files.filePath(u"Other.arbsql"_s));
    ASSERT_NE(other, nullptr);
    Person *stranger = ContextOperations::createNewPerson(*other);
    MediaURL *strangeLink = stranger->createNewMediaURL();
    other->processPendingChanges();
    std::unique_ptr<QMimeData> foreign(
        MediaEditing::mimeDataForRelations(*other, {strangeLink->findRelationToMediaContainer(stranger)}));
    dropOnto(table->viewport(), foreign.get(), QPoint(first.center().x(), first.top() + 1), Qt::MoveAction);
    EXPECT_EQ(titles(owner), reordered);
    screenshot(u"media-box-reordered"_s);

    const QString ownerID = ContextOperations::idForObject(context(), owner);
    ASSERT_TRUE(document()->saveDocument(nullptr));
    std::unique_ptr<ObjectContext> reopened = DocumentTestFixture::openStoreAtPath(document()->fileURL());
    ASSERT_NE(reopened, nullptr);
    auto *saved = dynamic_cast<Person *>(ContextOperations::objectForID(*reopened, ownerID));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(titles(saved), reordered);
}

TEST_F(MediaBoxTest, TheContextMenuBookmarksEachMediumOnItsOwnAndRemovesAndEdits)
{
    giveOwnerMedia();
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->segmentButton(1), Qt::LeftButton);
    const QList<BaseMedia *> media = owner->allMedia();
    media.at(1)->setIsBookmarked(true);
    context().processPendingChanges();
    box->arrayController()->setSelectionIndexes({0, 1});

    std::unique_ptr<QMenu> menu(box->menuForSelectedObjects(box->arrayController()->selectedObjects()));
    ASSERT_NE(menu, nullptr);
    QAction *bookmark = actionTitled(menu.get(), u"Remove Bookmark"_s);
    ASSERT_NE(bookmark, nullptr) << "a mixed selection offers to remove";
    ASSERT_NE(actionTitled(menu.get(), u"Change Label"_s), nullptr);
    bookmark->trigger();
    EXPECT_TRUE(media.at(0)->isBookmarked());
    EXPECT_FALSE(media.at(1)->isBookmarked());

    // Nothing selected: only the add item.
    std::unique_ptr<QMenu> bare(box->menuForSelectedObjects({}));
    EXPECT_EQ(bare->actions().size(), 1);

    // Edit opens the medium's editor; back and forward step through the owner's media, round.
    box->arrayController()->setSelectionIndexes({0});
    doubleClickRow(box->tableView(), 0, 3);
    auto *editor = dynamic_cast<EditMediaPicturePane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->mediaObject(), media.front());
    EXPECT_EQ(pathTitles().last(), u"Picture Red"_s);
    const QVariantMap &attributes = editor->functionPaneDescription()->localFunctionPaneAttributes();
    EXPECT_EQ(KeyValueCoding::fromVariant(attributes.value(u"nextObject"_s)), media.at(1));
    EXPECT_EQ(KeyValueCoding::fromVariant(attributes.value(u"previousObject"_s)), media.back());
    ASSERT_TRUE(path()->removeLastFunctionPane());

    // Remove: a medium linked only here goes; one linked elsewhere stays there.
    box = frontBox();
    ASSERT_NE(box, nullptr);
    Person *other = ContextOperations::createNewPerson(context());
    other->addMedia(media.at(1));
    context().processPendingChanges();
    box->arrayController()->setSelectionIndexes({1});
    QTest::mouseClick(box->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(media.at(1)->isDeleted());
    EXPECT_EQ(other->allMedia(), (QList<BaseMedia *>{media.at(1)}));
    box->arrayController()->setSelectionIndexes({0});
    QTest::mouseClick(box->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(media.at(0)->isDeleted());
    EXPECT_EQ(box->numberOfItemsForDisplayName(), 4);
}

// The panel has the six ways built so far (files of pictures, PDF, sound and video, a web link, an
// existing medium); the photo library, camera and recordings come with their sheets.
TEST_F(MediaBoxTest, TheAddPanelsTenButtonsAddPicturesPdfsSoundsLinksAndExistingMedia)
{
    SharedSubView_Media *box = openOwner();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->addButton(), Qt::LeftButton);
    AddMediaController *adder = box->addMediaController();
    ASSERT_NE(adder, nullptr);
    ButtonsOptionsWidget *panel = adder->createWidget();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isOpen());
    QStringList buttons;
    for (QPushButton *button : panel->contentView()->findChildren<QPushButton *>())
        buttons.append(button->text());
    EXPECT_EQ(buttons, (QStringList{u"Add Picture…"_s, u"Add Picture from Photo Library…"_s,
                                    u"Take a Picture…"_s, u"Add PDF Document…"_s, u"Add Sound File…"_s,
                                    u"Record Sound…"_s, u"Add Video File…"_s, u"Record Video…"_s,
                                    u"Add Web Link"_s, u"Add Existing Medium…"_s}));
    screenshot(u"media-add-panel"_s);

    // Opens the panel with the box's add button, as a user does, and clicks the way of that title.
    const auto clickWay = [&](const char *title) {
        if (!panel->isOpen())
            QTest::mouseClick(box->addButton(), Qt::LeftButton);
        ASSERT_TRUE(panel->isOpen()) << title;
        QPushButton *way = nullptr;
        for (QPushButton *button : panel->contentView()->findChildren<QPushButton *>()) {
            if (button->text() == QString::fromUtf8(title))
                way = button;
        }
        ASSERT_NE(way, nullptr) << title;
        QTest::mouseClick(way, Qt::LeftButton);
    };

    // Three pictures chosen at once come in the chooser's order, the last one selected.
    const QStringList before = titles(owner);
    chosenFiles = {jpeg("One.jpg", Qt::red), jpeg("Two.jpg", Qt::green), jpeg("Three.jpg", Qt::blue)};
    clickWay("Add Picture…");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.back().multiple);
    // The chooser offers picture files first, any file second.
    for (const char *suffix : {"jpg", "jpeg", "png", "gif", "pdf"})
        EXPECT_TRUE(requests.back().suffixes.contains(QString::fromUtf8(suffix))) << suffix;
    EXPECT_FALSE(requests.back().suffixes.contains(u"wav"_s));
    const QStringList filters = MediaEditing::nameFilters(requests.back());
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters.front().contains(u"*.jpg"_s)) << filters.front().toStdString();
    EXPECT_TRUE(filters.back().endsWith(u"(*)"_s)) << filters.back().toStdString();
    EXPECT_EQ(titles(owner), before + QStringList({u"One"_s, u"Two"_s, u"Three"_s}));
    EXPECT_EQ(selectedTitle(box), u"Three"_s);

    // The PDF button asks the same way; a cancelled chooser adds nothing.
    chosenFiles.clear();
    clickWay("Add PDF Document…");
    EXPECT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests.back().multiple);
    EXPECT_EQ(titles(owner).size(), before.size() + 3);
    EXPECT_EQ(selectedTitle(box), u"Three"_s);

    // A sound file through the sound chooser.
    chosenFiles = {MediaTestFiles::writeFile(files.filePath(u"Chime.wav"_s), MediaTestFiles::waveBytes())};
    clickWay("Add Sound File…");
    EXPECT_FALSE(requests.back().multiple);
    EXPECT_TRUE(requests.back().suffixes.contains(u"wav"_s));
    EXPECT_NE(dynamic_cast<MediaAudio *>(owner->allMedia().back()), nullptr);
    EXPECT_EQ(selectedTitle(box), u"Chime"_s);

    // A web link is added at once, empty.
    const int requestsBefore = int(requests.size());
    clickWay("Add Web Link");
    EXPECT_EQ(int(requests.size()), requestsBefore) << "no chooser for a link";
    auto *link = dynamic_cast<MediaURL *>(owner->allMedia().back());
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->url().isEmpty());

    // An existing medium already linked gets no second link but moves behind the others.
    clickWay("Add Existing Medium…");
    MediaSelectionWidget *picker = adder->mediaSelectionWidget();
    ASSERT_NE(picker, nullptr);
    const int relations = int(owner->mediaRelations().size());
    BaseMedia *firstMedium = owner->allMedia().front();
    const int row = picker->arrayController()->indexOf(firstMedium);
    ASSERT_GE(row, 0);
    doubleClickRow(picker->tableView(), row, 1);
    EXPECT_EQ(int(owner->mediaRelations().size()), relations);
    EXPECT_EQ(owner->allMedia().back(), firstMedium);
    clickWay("Add Existing Medium…");
    EXPECT_EQ(adder->mediaSelectionWidget(), picker) << "the picker is reused";
}
