// The media browser as a user meets it in the main window of a document imported from the sample
// GEDCOM: the tiles where the layout puts them, no tile for a web link, the owners' badges, the
// sort by date, a click that opens the owner's editor, the video tile's placeholder and tilted
// poster frame, and the loader that fills the tiles nearest the visible centre first, each once,
// within its thumbnail budget, with the spinner turning until it is done.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "drawing/GraphicsUtilities.h"
#include "editing/media/MediaBrowserItem.h"
#include "editing/media/MediaBrowserPane.h"
#include "editing/media/MediaBrowserView.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "model/PersonFact.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A one-colour film of 10 frames, 64 by 48; empty with the reason when it cannot be made.
QString recordBlueMovie(const QString &path, QString *why)
{
    // Without the recording program the function gives back an empty path and a reason, so the
    // caller can skip its test instead of failing on a machine that lacks it.
    const QString tool = QStandardPaths::findExecutable(u"gst-launch-1.0"_s);
    if (tool.isEmpty()) {
        *why = u"gst-launch-1.0 is not installed (package gstreamer1.0-tools)"_s;
        return {};
    }
    // No shell is involved, so the exclamation marks that link the pipeline's elements are passed
    // as arguments of their own. Ten buffers at ten frames a second end the stream after one
    // second of film, and the program then exits by itself.
    const ProgramRun run =
        runProgram(tool, {u"-q"_s, u"videotestsrc"_s, u"num-buffers=10"_s, u"pattern=blue"_s, u"!"_s,
                          u"video/x-raw,width=64,height=48,framerate=10/1"_s, u"!"_s, u"jpegenc"_s, u"!"_s,
                          u"avimux"_s, u"!"_s, u"filesink"_s, u"location="_s + path});
    if (!run.succeeded()) {
        *why = u"gst-launch-1.0 could not record a movie: "_s + QString::fromLocal8Bit(run.errors);
        return {};
    }
    return path;
}

// The tolerance holds for red, green and blue one by one, not for their sum, and alpha is not
// compared. With a tolerance of 40, (30, 30, 230) passes for (0, 0, 255), while (50, 0, 255) fails
// on red alone. The slack absorbs what JPEG coding and smooth scaling do to a plain colour.
bool nearColour(const QColor &actual, const QColor &expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

// The fixture opens the sample document, takes its media away and keeps the persons by name. A
// test first gives media to chosen owners and then calls openBrowser, so that the tiles it finds
// are the ones it made.
class MediaBrowserTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A failed ASSERT in the base class ends just the base's SetUp, not this one, so it has to
        // be asked for here before the document is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        // These settings decide which tiles show, in which order and on what background. They are
        // set back before a pane is opened, so that a choice stored by another test cannot change
        // the counts and positions checked here.
        for (const char *key : {"showPersons", "showFamilies", "showEvents", "showSources", "showPictures",
                                "showVideo", "showAudio", "onlyShowAssignments", "sorting", "backgroundType"})
            setDefault(u"MediaBrowserPane_"_s + QString::fromLatin1(key), QVariant());
        // The sample's own media go, so that each test knows every tile.
        const Result<QList<ManagedObject *>> relations =
            context().executeFetchRequest(FetchRequest(u"MediaRelation"_s));
        ASSERT_TRUE(relations);
        for (ManagedObject *object : *relations) {
            // The removal is asked of the container, so a relation that has none is passed over.
            auto *relation = dynamic_cast<MediaRelation *>(object);
            if (relation && relation->mediaContainer())
                relation->mediaContainer()->removeMediaRelationAndMediaIfEmpty(relation);
        }
        context().processPendingChanges();
        people = MediaTestFiles::personsByName(context());
        // The tests reach for persons by fixed positions up to 10, and this check stops them
        // before an index could run past the end.
        ASSERT_GE(people.size(), 12);
    }

    // Writes a one-colour JPEG of 320 by 240 and lets the owner make a picture from it. The name
    // becomes the file name, so it must differ within a test. The owner can be a person, a family
    // or a fact. A null result is recorded as a failure but still returned.
    MediaPicture *pictureFor(MediaContainer *owner, const QColor &colour, const QString &name)
    {
        const QString path =
            MediaTestFiles::writeJpeg(files.filePath(name + u".jpg"_s), colour, QSize(320, 240));
        MediaPicture *picture = owner->createNewMediaPictureWithPath(path);
        EXPECT_NE(picture, nullptr);
        return picture;
    }

    // Pending changes are processed before the click, so that media added a moment ago are in the
    // document when the browser gathers its tiles. The result is nullptr when another pane came up
    // or the pane has no view, so callers assert on it first.
    MediaBrowserPane *openBrowser()
    {
        context().processPendingChanges();
        clickSidebarItem(u"Media"_s);
        auto *pane = dynamic_cast<MediaBrowserPane *>(currentPane());
        return pane && pane->mediaBrowserView() ? pane : nullptr;
    }

    // Gives the browser a visible area of exactly the size.
    static void setVisibleSize(MediaBrowserPane *pane, QSize size)
    {
        // The horizontal scroll bar takes its height from the scroll area, so that height is added
        // on top. With a bar 14 high, a wish for 1000 by 500 fixes the area at 1000 by 514. The
        // events are then processed, because the new size reaches the view through layout and
        // resize events.
        QScrollArea *scroll = pane->scrollView();
        scroll->setFixedSize(size.width(),
                             size.height() + scroll->horizontalScrollBar()->sizeHint().height());
        QCoreApplication::processEvents();
    }

    // A tile is found by its medium and its owner together. The view keeps ownership of the tile,
    // so the pointer holds until the next rebuild, which replaces the tiles.
    static MediaBrowserItem *tileOf(MediaBrowserView *view, const BaseMedia *media,
                                    const MediaContainer *owner)
    {
        for (const auto &item : view->items())
            if (item->media() == media && item->owner() == owner)
                return item.get();
        return nullptr;
    }

    QTemporaryDir files;
    QList<Person *> people;
};

TEST_F(MediaBrowserTest, TilesLieInRowsThatFillTheHeightAndWebLinksHaveNoTile)
{
    QList<MediaPicture *> pictures;
    // A hue step of 40 gives the seven pictures hues from 0 to 240, so they can be told apart in
    // the screenshot.
    for (int i = 0; i < 7; ++i)
        pictures.append(pictureFor(people.at(i), QColor::fromHsv(i * 40, 180, 200), u"Person%1"_s.arg(i)));
    // The fact, not its person, is the owner of this picture, so the tile is looked up with the
    // fact and carries a different badge from the persons' pictures.
    auto *fact = dynamic_cast<PersonFact *>(people.at(7)->createNewPersonFact());
    ASSERT_NE(fact, nullptr);
    MediaPicture *factPicture = pictureFor(fact, Qt::darkCyan, u"Fact"_s);
    MediaVideo *video = people.at(8)->createNewMediaVideo();
    video->setTitle(u"Wedding film"_s);
    MediaAudio *sound = people.at(9)->createNewMediaAudio();
    sound->setTitle(u"Interview"_s);
    MediaURL *link = people.at(10)->createNewMediaURLWithPath(u"https://example.org/family"_s);
    ASSERT_NE(link, nullptr);
    MediaBrowserPane *pane = openBrowser();
    ASSERT_NE(pane, nullptr);
    MediaBrowserView *view = pane->mediaBrowserView();
    setVisibleSize(pane, {1000, 500});
    // The positions below are worked out for exactly this size, so a mismatch ends the test here
    // instead of failing ten times.
    ASSERT_EQ(view->parentWidget()->size(), QSize(1000, 500));

    // Ten tiles (the web link has none): two rows with a gap of 6, five columns.
    ASSERT_EQ(view->items().size(), 10u);
    for (const auto &item : view->items())
        EXPECT_EQ(item->media() == link, false);
    // The numbers fit cells of 240 by 240 with a tile of 200 inset by 20. The columns start at 0,
    // 240, 480 and so on, which puts the tiles at 20, 260, 500. The rows start at 6 and at 6 + 240
    // + 6 = 252, which puts them at 26 and 272.
    const double xs[] = {20, 260, 500, 740, 980};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(view->items()[i]->frame(), QRectF(xs[i % 5], i < 5 ? 26 : 272, 200, 200)) << i;
    }
    // Five columns of 240 make 1200, which is wider than the visible 1000, so the view scrolls
    // sideways while its height stays that of the visible area.
    EXPECT_EQ(view->size(), QSize(1200, 500));
    EXPECT_EQ(tileOf(view, factPicture, fact)->badgeType(), 2) << "a fact's picture has the events badge";
    EXPECT_EQ(tileOf(view, pictures.front(), people.front())->badgeType(), 0);
    EXPECT_TRUE(dynamic_cast<MediaBrowserItemVideo *>(tileOf(view, video, people.at(8))));
    EXPECT_TRUE(dynamic_cast<MediaBrowserItemAudio *>(tileOf(view, sound, people.at(9))));
    EXPECT_TRUE(
        tileOf(view, pictures.front(), people.front())->plainText().contains(people.front()->fullName()));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCaching(), 20000);
    screenshot(u"media-browser"_s);

    // Pictures off: the film and the recording remain, in the first row of a grid as wide as the view.
    const double tilt = dynamic_cast<MediaBrowserItemPicture *>(view->items().front().get())->rotation();
    auto *showPictures = pane->optionsView()->findChild<QCheckBox *>(u"showPictures"_s);
    ASSERT_NE(showPictures, nullptr);
    showPictures->click();
    // Two tiles would fit one above the other in a single column, yet the second is expected at x
    // 260 in the first row, because the grid keeps at least the visible width of 1000.
    ASSERT_EQ(view->items().size(), 2u);
    EXPECT_EQ(view->items()[1]->frame(), QRectF(260, 26, 200, 200));
    EXPECT_EQ(view->size(), QSize(1000, 500));
    screenshot(u"media-browser-no-pictures"_s);
    showPictures->click();
    ASSERT_EQ(view->items().size(), 10u);
    EXPECT_NE(dynamic_cast<MediaBrowserItemPicture *>(view->items().front().get())->rotation(), tilt)
        << "a rebuild makes new tiles with new tilts";

    // A visible area lower than a cell still gets one row.
    setVisibleSize(pane, {1000, 200});
    // A height of 200 holds no whole cell of 240, so dividing one by the other gives zero rows and
    // one row has to be the lower limit.
    EXPECT_EQ(view->items()[1]->frame().y(), view->items()[0]->frame().y());
}

TEST_F(MediaBrowserTest, SortingByDatePlacesAFamilyByItsMarriageElseTheMansBirthElseTheWomans)
{
    // Makes a person of the test's document with a birth date in GEDCOM form. The first names
    // serve to tell the persons apart; the births are what the sort looks at.
    const auto person = [this](const QString &name, const QString &birth) {
        Person *made = ContextOperations::createNewPerson(context());
        made->setFirstName(name);
        made->setBirthDate(birth);
        return made;
    };
    Family *married = ContextOperations::createNewFamily(context());
    auto *wedding = dynamic_cast<FamilyEvent *>(married->createNewFamilyEvent());
    ASSERT_NE(wedding, nullptr);
    wedding->setType(FamilyEvent::marriageType);
    wedding->setDate(u"12 MAY 1900"_s);
    // This birth is a decoy: if the man's birth counted before the marriage, the family would sort
    // under 1800 and come first instead of last.
    married->setMan(person(u"Late"_s, u"1 JAN 1800"_s));
    Family *byMan = ContextOperations::createNewFamily(context());
    byMan->setMan(person(u"Husband"_s, u"3 MAR 1850"_s));
    byMan->setWoman(person(u"Wife"_s, u"1 JAN 1700"_s));
    Family *byWoman = ContextOperations::createNewFamily(context());
    byWoman->setWoman(person(u"Widow"_s, u"5 JUN 1875"_s));
    Person *single = person(u"Single"_s, u"7 JUL 1860"_s);
    // The pictures are made in the order 1900, 1850, 1875, 1860, which differs from the expected
    // order, so tiles left in the order of creation would fail the check.
    MediaPicture *first = pictureFor(married, Qt::red, u"Married"_s);
    MediaPicture *second = pictureFor(byMan, Qt::green, u"ByMan"_s);
    MediaPicture *third = pictureFor(byWoman, Qt::blue, u"ByWoman"_s);
    MediaPicture *fourth = pictureFor(single, Qt::yellow, u"Single"_s);
    MediaBrowserPane *pane = openBrowser();
    ASSERT_NE(pane, nullptr);
    // The sort is changed while the pane is already open, and no events are processed before the
    // tiles are read, so the view has to be rebuilt by the time this call returns.
    pane->setValueForKey(2 - 1, u"sorting"_s); // by date
    MediaBrowserView *view = pane->mediaBrowserView();
    ASSERT_EQ(view->items().size(), 4u);
    QList<BaseMedia *> order;
    for (const auto &item : view->items())
        order.append(item->media());
    EXPECT_EQ(order, (QList<BaseMedia *>{second, fourth, third, first}))
        << "1850 (the man's birth), 1860, 1875 (the woman's), 1900 (the marriage)";
    // The first tile belongs to the family dated by its man, and 1 is the badge of a family, next
    // to 0 for a person and 2 for a fact.
    EXPECT_EQ(view->items()[0]->badgeType(), 1);
}

TEST_F(MediaBrowserTest, AClickOnATileOpensTheEditorOfItsOwner)
{
    Person *owner = people.at(3);
    MediaPicture *picture = pictureFor(owner, Qt::darkGreen, u"Portrait"_s);
    MediaAudio *sound = people.at(4)->createNewMediaAudio();
    ASSERT_TRUE(picture && sound);
    MediaBrowserPane *pane = openBrowser();
    ASSERT_NE(pane, nullptr);
    MediaBrowserView *view = pane->mediaBrowserView();
    MediaBrowserItem *tile = tileOf(view, picture, owner);
    ASSERT_NE(tile, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCaching(), 20000);
    // A tile's frame is in the view's own coordinates, so the mouse events go to the view and need
    // no correction for the scroll position.
    QTest::mouseMove(view, tile->frame().center().toPoint());
    EXPECT_EQ(view->hoveredItem(), tile) << "pointing at a tile lights it up";
    screenshot(u"media-browser-hovered"_s);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, tile->frame().center().toPoint());
    // The click swaps the pane, so the current one is fetched anew, and the earlier pane, view and
    // tile pointers are not used from here on.
    BaseFunctionPaneController *editor = currentPane();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->functionPaneDescription()->functionPaneName(), u"EditPersonPane"_s);
    // The description carries the edited person as an attribute. If the attribute is missing or of
    // another kind, the comparison below sees nullptr and fails instead of crashing.
    KeyValueCoding *shown = KeyValueCoding::fromVariant(
        editor->functionPaneDescription()->localFunctionPaneAttributes().value(u"personObject"_s));
    EXPECT_EQ(shown ? shown->asManagedObject() : nullptr, owner);
    EXPECT_EQ(pathTitles().size(), 2);

    // Back in the browser, the sound tile opens its own owner.
    path()->didClickPathAtIndex(0); // the path bar's first title
    pane = dynamic_cast<MediaBrowserPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    MediaBrowserItem *soundTile = tileOf(pane->mediaBrowserView(), sound, people.at(4));
    ASSERT_NE(soundTile, nullptr);
    QTest::mouseClick(pane->mediaBrowserView(), Qt::LeftButton, Qt::NoModifier,
                      soundTile->frame().center().toPoint());
    shown = KeyValueCoding::fromVariant(
        currentPane()->functionPaneDescription()->localFunctionPaneAttributes().value(u"personObject"_s));
    EXPECT_EQ(shown ? shown->asManagedObject() : nullptr, people.at(4));
}

TEST_F(MediaBrowserTest, AVideoTileShowsItsPlaceholderUprightAndItsPosterFrameTilted)
{
    QString why;
    const QString movie = recordBlueMovie(files.filePath(u"Blue.avi"_s), &why);
    if (movie.isEmpty())
        GTEST_SKIP() << why.toStdString();
    MediaVideo *video = people.at(2)->createNewMediaVideoWithPath(movie);
    ASSERT_NE(video, nullptr);
    // The background is stored before the browser opens, so that the pane starts with it.
    setDefault(u"MediaBrowserPane_backgroundType"_s, 1); // white
    MediaBrowserPane *pane = openBrowser();
    ASSERT_NE(pane, nullptr);
    MediaBrowserView *view = pane->mediaBrowserView();
    // A tilt of at least 3 degrees, so that a corner of the frame visibly leaves its place.
    for (unsigned seed = 1; seed < 50; ++seed) {
        // Rebuilding makes new tiles with new tilts, so the seed goes in before it and the same
        // seed gives the same tilt again.
        std::srand(seed);
        view->rebuild();
        // Loading is stopped at once and no events run in between, so the tile still has no image
        // when the placeholder is checked.
        view->stopCaching();
        auto *tile = dynamic_cast<MediaBrowserItemVideo *>(view->items().front().get());
        if (tile && std::abs(tile->rotation()) >= 3)
            break;
    }
    // Every pass of the loop replaced the tiles, so the last one is fetched again here. The check
    // after it also catches the case that none of the 49 seeds gave enough tilt.
    auto *tile = dynamic_cast<MediaBrowserItemVideo *>(view->items().front().get());
    ASSERT_NE(tile, nullptr);
    ASSERT_GE(std::abs(tile->rotation()), 3.0);
    EXPECT_TRUE(tile->image().isNull());

    // Before loading: the placeholder, upright, its white frame in the corners of its place.
    const QRectF area(tile->frame().x(), tile->frame().y(), 200, 120);
    const QRectF placeholder = GraphicsUtilities::fittedRectInBounds(area, QSizeF(170, 120));
    QImage grab = view->grab().toImage();
    // The right edge of a QRectF lies one past the last pixel, hence 6 there against 5 on the
    // left. In a frame 170 wide these are the pixels 5 and 164, with five pixels outside each.
    for (const QPointF &corner :
         {placeholder.topLeft() + QPointF(5, 5), placeholder.topRight() + QPointF(-6, 5)})
        EXPECT_TRUE(nearColour(grab.pixelColor(corner.toPoint()), QColor(255, 255, 255), 12)) << corner.x();
    screenshot(u"media-browser-video-placeholder"_s);

    // Loaded: the blue poster frame, tilted; the same on every redraw.
    view->startCaching();
    QTRY_VERIFY_WITH_TIMEOUT(!tile->image().isNull(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCaching(), 20000);
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
    // The rectangle is worked out anew from the loaded image, whose proportions are those of the
    // film and not of the placeholder.
    const QRectF shown = GraphicsUtilities::fittedRectInBounds(area, QSizeF(tile->image().size()));
    grab = view->grab().toImage();
    EXPECT_TRUE(nearColour(grab.pixelColor(shown.center().toPoint()), QColor(0, 0, 255), 40));
    // The samples lie just 2 pixels inside the upright frame. On a frame 160 wide, a turn of 3
    // degrees about the centre moves the ends of the upper edge by about 80 * sin(3°) = 4 pixels,
    // enough to uncover one of them. Which one depends on the direction of the tilt, so the check
    // asks that not both are blue.
    const QPoint left = (shown.topLeft() + QPointF(2, 2)).toPoint();
    const QPoint right = (shown.topRight() + QPointF(-3, 2)).toPoint();
    const bool bothBlue = nearColour(grab.pixelColor(left), QColor(0, 0, 255), 60) &&
                          nearColour(grab.pixelColor(right), QColor(0, 0, 255), 60);
    EXPECT_FALSE(bothBlue) << "a tilted frame leaves one of its upper corners";
    EXPECT_EQ(view->grab().toImage(), grab) << "the same tilt on every redraw";
    screenshot(u"media-browser-video-loaded"_s);
}

TEST_F(MediaBrowserTest, TilesNearestTheCentreLoadFirstEachOnceWithinTheBudgetAndTheSpinnerStops)
{
    // With fewer than 30 persons the remainder wraps round, so some persons own several pictures,
    // while the running number keeps the file names apart.
    for (int i = 0; i < 30; ++i)
        pictureFor(people.at(i % people.size()), QColor::fromHsv((i * 23) % 360, 160, 200),
                   u"Many%1"_s.arg(i));
    MediaBrowserPane *pane = openBrowser();
    ASSERT_NE(pane, nullptr);
    MediaBrowserView *view = pane->mediaBrowserView();
    setVisibleSize(pane, {1000, 500});
    // The first loading has to be over before the observer is set, otherwise its leftovers would
    // be counted with those of the rebuild.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCaching(), 20000);

    QList<const MediaBrowserItem *> decoded;
    // The observer writes into the local list by reference, so the list must outlive the decoding.
    view->setDecodeObserver([&decoded](const MediaBrowserItem *item) { decoded.append(item); });
    view->rebuild();
    EXPECT_TRUE(view->isCaching());
    EXPECT_TRUE(pane->progressIndicator()->isAnimating());
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCaching(), 20000);
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
    ASSERT_EQ(decoded.size(), 30);
    EXPECT_EQ(QSet<const MediaBrowserItem *>(decoded.begin(), decoded.end()).size(), 30) << "each once";
    const QRectF visible = view->visibleArea();
    // Tiles at the same distance may load in either order, so neighbours in the list are allowed
    // to be equal.
    for (int i = 1; i < decoded.size(); ++i)
        EXPECT_LE(decoded[i - 1]->distanceToView(visible), decoded[i]->distanceToView(visible)) << i;
    for (const auto &item : view->items())
        EXPECT_FALSE(dynamic_cast<MediaBrowserItemPicture *>(item.get())->image().isNull());
    // This bounds the longest single step of the loader, so that filling the tiles does not hold
    // up the window for long at a time.
    EXPECT_LT(view->longestTickMilliseconds(), 50);

    // A budget of eight thumbnails: the eight nearest the centre load, the loader stops.
    decoded.clear();
    // Eight thumbnails of 170 by 120 at 4 bytes a pixel make 652800 bytes. A picture of 320 by 240
    // fitted into that box is 160 by 120, or 76800 bytes: eight take 614400 and fit, a ninth would
    // bring it to 691200 and does not.
    view->setThumbnailBudget(8 * 170 * 120 * 4);
    view->rebuild();
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCaching(), 20000);
    ASSERT_EQ(decoded.size(), 8);
    // The images held are counted besides the decodings, so a thumbnail that was decoded and then
    // dropped again would show as a difference.
    int loaded = 0;
    for (const auto &item : view->items())
        loaded += dynamic_cast<MediaBrowserItemPicture *>(item.get())->image().isNull() ? 0 : 1;
    EXPECT_EQ(loaded, 8);
    screenshot(u"media-browser-budget"_s);

    // Scrolled to the end, the tiles there load next, and the first ones give up their thumbnails.
    decoded.clear();
    pane->scrollView()->horizontalScrollBar()->setValue(pane->scrollView()->horizontalScrollBar()->maximum());
    // The loader may still be idle right after the scroll, so waiting for it to be idle would end
    // too early; the count of decoded tiles makes sure that it has run.
    QTRY_VERIFY_WITH_TIMEOUT(decoded.size() >= 8 && !view->isCaching(), 20000);
    const QRectF end = view->visibleArea();
    // The visible area is widened by one cell of 240 on either side, because the tiles nearest the
    // centre may lie just beyond its edges.
    for (const MediaBrowserItem *item : decoded)
        EXPECT_TRUE(item->frame().intersects(end.adjusted(-240, 0, 240, 0))) << item->frame().x();
    EXPECT_TRUE(dynamic_cast<MediaBrowserItemPicture *>(view->items().front().get())->image().isNull());
    screenshot(u"media-browser-scrolled"_s);
}

TEST_F(MediaBrowserTest, AnEmptyDocumentShowsTheEmptyInformation)
{
    // SetUp has removed the sample's media and nothing is added here, so the browser opens without
    // a single tile. The loader and its spinner must come to rest even though there is nothing to
    // load.
    MediaBrowserPane *pane = openBrowser();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->mediaBrowserView()->items().empty());
    QTRY_VERIFY_WITH_TIMEOUT(!pane->mediaBrowserView()->isCaching(), 5000);
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
    screenshot(u"media-browser-empty"_s);
}
