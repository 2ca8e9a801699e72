// Picture regions, the picture editing sheet and the media browser. Goals: on a 24-megapixel picture
// a filter slider change repaints in under 150 ms, a tick of the crop outline in under 5 ms, a
// commit in under 5 s and a region drag step in under 16 ms; the media browser over 5,000 media
// links (4,900 pictures, ten of them of 12 megapixels, and 100 films) rebuilds and paints in under
// 500 ms, and fills its visible tiles within 1 s without a main-thread tick over 50 ms. The owners
// are persons of the shared generated tree of N persons (ARBORLY_BENCH_N, default 100,000).

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingPanes.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/EditPictureSheet.h"
#include "editing/media/MediaBrowserItem.h"
#include "editing/media/MediaBrowserPane.h"
#include "editing/media/MediaBrowserView.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/panes/FunctionPaneContainerView.h"
#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Bands of colour with diagonal stripes: enough detail that a JPEG of it is not trivially small.
QImage stripes(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // Each band is one pixel higher than an eighth, which covers the rounding of the division. At
    // a height of 100, band 1 starts at row 12 and band 2 at row 25. Twelve rows would leave row
    // 24 unpainted, and a new QImage starts with undefined pixels.
    for (int band = 0; band < 8; ++band)
        painter.fillRect(QRect(0, size.height() * band / 8, size.width(), size.height() / 8 + 1),
                         QColor::fromHsv((seed * 53 + band * 45) % 360, 150, 90 + band * 20));
    // The stripes scale with the picture: 20 pixels wide at a width of 6000 and 2 at 640. The
    // lower bound of 1 keeps narrow pictures from getting a pen of width zero.
    painter.setPen(QPen(QColor(255, 255, 255, 120), std::max(1, size.width() / 300)));
    // The lines start left of the picture by its height, since each one moves right by that height
    // on its way down. Without this the lower left corner would stay empty. At 6000 by 4000 the
    // step is 150, which makes 67 lines. The minimum of 8 also keeps the loop moving: below a
    // width of 40 the division gives 0.
    for (int x = -size.height(); x < size.width(); x += std::max(8, size.width() / 40))
        painter.drawLine(x, 0, x + size.height(), size.height());
    painter.end();
    return image;
}

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    // The buffer writes into the array it is given, so the array has to be declared before it and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

QList<Person *> persons(ObjectContext &context, int count)
{
    FetchRequest fetch(u"Person"_s);
    fetch.setFetchLimit(count);
    Result<QList<ManagedObject *>> found = context.executeFetchRequest(fetch);
    // Fewer persons than asked for end the run. fillMedia() asks for 1,000, so the generated tree
    // must have at least that many.
    if (!found || found->size() < count)
        bench::fail(u"the tree has fewer than %1 persons"_s.arg(count));
    QList<Person *> list;
    for (ManagedObject *object : *found)
        list.append(dynamic_cast<Person *>(object));
    return list;
}

struct Shown {
    bench::BenchPaneDocument document;
    PathPaneContainerController container{&document};
    explicit Shown(ObjectContext *context) : document(context)
    {
        // The window gets its size and is shown once, and its events are handled before a
        // benchmark starts its clock.
        container.view()->resize(1100, 750);
        container.view()->show();
        QCoreApplication::processEvents();
    }
};

// The sheet's view on a 6000 by 4000 picture, shown at a usual sheet size.
struct Sheet {
    // The view stands alone as a window, without a document or a pane, so its figures hold no cost
    // of either.
    EditPictureView view;
    Sheet()
    {
        view.resize(900, 700);
        view.setImage(stripes(QSize(6000, 4000), 3));
        view.show();
        // The first showing is dealt with here, so it is not charged to the first round of a
        // benchmark.
        QCoreApplication::processEvents();
    }
};

void BM_PictureFilterSliderChangeRepaints(benchmark::State &state)
{
    Sheet sheet;
    int step = 0;
    for (auto _ : state) {
        // The angle changes in every round, which keeps the filter from working on unchanged
        // values: 0.1, 0.2 and so on up to 1.0 in the ten iterations. Beyond that it would reach
        // 1.9, go to 0 at step 20 and start again.
        sheet.view.setHueAngle(0.1 * (++step % 20));
        sheet.view.setNoiseReduction(0.02);
        // The repaint is immediate, so the filtering it needs is finished before the round ends.
        sheet.view.repaint();
    }
}
BENCHMARK(BM_PictureFilterSliderChangeRepaints)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CropOutlineTick(benchmark::State &state)
{
    Sheet sheet;
    sheet.view.setHueAngle(1.0);
    // The changed hue is painted once before the loop, so the first tick does not also pay for the
    // change.
    sheet.view.repaint();
    for (auto _ : state) {
        sheet.view.redraw();
        QCoreApplication::processEvents(); // paints the outline's band
    }
}
BENCHMARK(BM_CropOutlineTick)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_PictureCommitOf24Megapixels(benchmark::State &state)
{
    Sheet sheet;
    // Four adjustments are set before the loop, so a round measures only the making of the result,
    // with all of them in force.
    sheet.view.setHueAngle(1.0);
    sheet.view.setBrightness(1.5);
    sheet.view.setSharpness(0.5);
    sheet.view.setNoiseReduction(0.03);
    for (auto _ : state) {
        const QImage result = sheet.view.croppedImage();
        // No crop has been set, so the result must have the full size. A smaller picture would
        // make the commit look faster than it is.
        if (result.size() != QSize(6000, 4000))
            bench::fail(u"the commit did not answer the whole picture"_s);
        // constBits() reads the pixels without making a copy of them, and DoNotOptimize keeps the
        // result in use.
        benchmark::DoNotOptimize(result.constBits());
    }
}
BENCHMARK(BM_PictureCommitOf24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RegionDragStepOn24Megapixels(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    Person *owner = persons(*context, 1).front();
    MediaPicture *picture = owner->createNewMediaPicture();
    picture->setPictureData(jpeg(stripes(QSize(6000, 4000), 5)));
    MediaRelation *relation = picture->findRelationToMediaContainer(owner);
    // The flag gives the relation its picture region, which is fetched further down as the
    // assignment to drag. It has to be set before the editor opens, so that the region is there to
    // be shown.
    relation->setHasMediaRelationAssignment(true);
    context->processPendingChanges();
    Shown shown(context);
    shown.container.setPanesWithFunctionPaneDescriptions({picture->objectEditFunctionPaneDescription()});
    auto *container =
        dynamic_cast<FunctionPaneContainerView *>(shown.container.currentPaneController()->contentView());
    auto *sub = container
                    ? dynamic_cast<EditMediaPicturePane_Picture *>(
                          container->functionPaneSubViewControllerWithName(u"EditMediaPicturePane_Picture"_s))
                    : nullptr;
    if (!sub || !sub->imageView())
        bench::fail(u"the picture editor did not open"_s);
    QCoreApplication::processEvents(); // the first fit
    EditMediaPicturePane_Picture_ImageView *view = sub->imageView();
    // The picture is painted in full before the drag, so the steps below measure the moving region
    // and not the first paint.
    view->viewport()->repaint();
    auto *assignment = dynamic_cast<MediaRelationAssignmentPicture *>(relation->mediaRelationAssignment());
    // The press has to hit the region, so it aims at its centre. Adding the frame origin turns the
    // rectangle's position into one on the viewport, which is where the events are sent.
    const QPointF start = view->rectForMediaRelatationAssignment(assignment).center() + view->frameOrigin();
    QMouseEvent press(QEvent::MouseButtonPress, start, view->viewport()->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    int step = 0;
    for (auto _ : state) {
        ++step;
        // The offset is counted from the start point and does not add up, so the region stays near
        // its place: x runs from -20 to 19 and y from -15 to 14. Step 1 gives (-19, -14), step 40
        // gives (-20, -5). Each step differs from the one before, so there is something to repaint
        // each time.
        const QPointF at = start + QPointF((step % 40) - 20, (step % 30) - 15);
        // A move event names no button of its own. The held left button is passed in the set of
        // pressed buttons, and that is what tells a drag from a plain move.
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        QCoreApplication::processEvents(); // paints the region's old and new place
    }
    // The release ends the drag at the start point. It is sent before the path is emptied, so the
    // pane is not taken down in the middle of a drag.
    QMouseEvent release(QEvent::MouseButtonRelease, start, view->viewport()->mapToGlobal(start),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
    shown.container.setPanesWithFunctionPaneDescriptions({});
}
BENCHMARK(BM_RegionDragStepOn24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(60);

// A film of one second, recorded once by GStreamer; empty bytes when it is not installed.
QByteArray movieBytes()
{
    // The folder is deleted with everything in it when the method returns, so the film is read
    // into memory before that.
    QTemporaryDir folder;
    const QString tool = QStandardPaths::findExecutable(u"gst-launch-1.0"_s);
    if (tool.isEmpty() || !folder.isValid())
        return {};
    const QString path = folder.filePath(u"film.avi"_s);
    QProcess run;
    // Ten frames at ten a second make the one second. The arguments go to the program directly and
    // not through a shell, so each "!" is a plain argument and needs no quoting.
    run.start(tool, {u"-q"_s, u"videotestsrc"_s, u"num-buffers=10"_s, u"!"_s,
                     u"video/x-raw,width=320,height=240,framerate=10/1"_s, u"!"_s, u"jpegenc"_s, u"!"_s,
                     u"avimux"_s, u"!"_s, u"filesink"_s, u"location="_s + path});
    // The wait also answers false when the program could not be started or ran longer than 30
    // seconds. These cases end like a missing tool, with empty bytes.
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The 5,000 links: ten 12-megapixel pictures first (so that they are in view), then small ones,
// with a film at every 50th place.
void fillMedia(ObjectContext &context)
{
    // Two benchmarks call this method on the same context. The flag makes the second call do
    // nothing, so the links are not doubled.
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    const QList<Person *> owners = persons(context, 1000);
    // Each kind of media is encoded once and its bytes are used again for every link, which keeps
    // the setup short.
    const QByteArray big = jpeg(stripes(QSize(4000, 3000), 1));
    const QByteArray small = jpeg(stripes(QSize(640, 480), 2));
    const QByteArray film = movieBytes();
    for (int i = 0; i < 5000; ++i) {
        // The links go round the 1,000 owners, so each owner gets five.
        Person *owner = owners.at(i % owners.size());
        // The films sit at 49, 99 and so on up to 4999, which makes 100 of them. Without a film
        // the place falls through to a picture, so there are 5,000 links either way and the check
        // in openBrowser() still holds.
        if (i % 50 == 49 && !film.isEmpty()) {
            MediaVideo *video = owner->createNewMediaVideo();
            video->setSuffix(u"avi"_s);
            video->setVideoData(film);
            continue;
        }
        MediaPicture *picture = owner->createNewMediaPicture();
        picture->setTitle(u"Picture %1"_s.arg(i));
        // The first film comes at place 49, so all ten big pictures are really pictures.
        picture->setPictureData(i < 10 ? big : small);
    }
    context.processPendingChanges();
    if (const Result<void> saved = context.save(); !saved)
        bench::fail(saved.error());
}

MediaBrowserPane *openBrowser(Shown &shown, ObjectContext *context)
{
    shown.container.setPanesWithFunctionPaneDescriptions(
        {FunctionPaneDescription::create(u"MediaBrowserPane"_s, context)});
    auto *pane = dynamic_cast<MediaBrowserPane *>(shown.container.currentPaneController());
    // More than 5,000 tiles are accepted, because the context may hold other media, such as the
    // picture of the region benchmark. In the message, -1 stands for a pane or view that is
    // missing altogether.
    if (!pane || !pane->mediaBrowserView() || pane->mediaBrowserView()->items().size() < 5000)
        bench::fail(u"the media browser showed %1 tiles, not the 5,000 links"_s.arg(
            pane && pane->mediaBrowserView() ? int(pane->mediaBrowserView()->items().size()) : -1));
    // The events left from opening are handled before the caller starts to measure.
    QCoreApplication::processEvents();
    return pane;
}

void BM_MediaBrowserOf5000LinksRebuildsAndPaints(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    fillMedia(*context);
    Shown shown(context);
    MediaBrowserPane *pane = openBrowser(shown, context);
    MediaBrowserView *view = pane->mediaBrowserView();
    for (auto _ : state) {
        // The browser is already open, so a round covers building the tiles again and painting
        // them, not making the pane.
        view->rebuild();
        view->repaint();
        state.PauseTiming();
        // Caching is stopped while the clock is paused, so the figure holds only the rebuild and
        // the paint.
        view->stopCaching();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MediaBrowserOf5000LinksRebuildsAndPaints)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MediaBrowserFillsItsVisibleTiles(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    fillMedia(*context);
    Shown shown(context);
    MediaBrowserPane *pane = openBrowser(shown, context);
    MediaBrowserView *view = pane->mediaBrowserView();
    // Both values are the longest over all rounds. The tick is the view's own figure, while the
    // turn is measured here around the event processing and so includes whatever else the main
    // thread handles.
    qint64 longestTick = 0;
    qint64 longestTurn = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        view->rebuild();
        // The area is read once after the rebuild. This is enough because nothing scrolls the view
        // during the round.
        const QRectF visible = view->visibleArea();
        // Tiles outside the visible area are passed over, whatever their state. If no tile touched
        // the area, this would answer true at once.
        const auto filled = [&] {
            for (const auto &item : view->items())
                if (item->frame().intersects(visible) &&
                    item->contentState() != MediaBrowserItem::ContentState::Loaded)
                    return false;
            return true;
        };
        while (!filled()) {
            // The limit turns a tile that never loads into a failed run in place of an endless
            // loop.
            if (clock.elapsed() > 30000)
                bench::fail(u"the visible tiles were not filled in 30 s"_s);
            QElapsedTimer turn;
            turn.start();
            // The 5 ms limit how long new events are picked up, but they do not interrupt a
            // handler that is already running. A turn that lasts much longer therefore shows that
            // the main thread was held up.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestTurn = std::max(longestTurn, turn.elapsed());
        }
        // The time is handed over in seconds, so 250,000,000 nanoseconds become 0.25.
        // UseManualTime makes the library report this value in place of its own clock, and the two
        // lines after it are not counted.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        longestTick = std::max(longestTick, view->longestTickMilliseconds());
        view->stopCaching();
    }
    state.counters["longest_tick_ms"] = double(longestTick);
    state.counters["longest_event_turn_ms"] = double(longestTurn);
}
BENCHMARK(BM_MediaBrowserFillsItsVisibleTiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The browser and the picture editor are opened by name through their descriptions, so their
    // classes have to be registered before the first benchmark runs.
    EditingPanes::registerPanes();
    return bench::runBenchmarks(argc, argv);
}
