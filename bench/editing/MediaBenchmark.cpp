// The media box and the picture editor. Goals: the media box of an owner with 200 media opens under
// 100 ms (only the shown picture is decoded); the first paint of a 24-megapixel JPEG in the picture
// editor under 300 ms; a zoom step under 50 ms. The owner is a person of the shared generated tree
// of N persons (ARBORLY_BENCH_N, default 100,000).

#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/EditingPanes.h"
#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/subviews/SharedSubView_Media.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "bench/BenchPaneDocument.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A pane that shows only the media box of its person, so the figure is the box's own.
class MediaBoxOnlyPane final : public ObjectEditorPane, public MediaObjectProtocol {
public:
    // The base class is given the attribute name "personObject". The benchmark stores the owner in
    // the description under the same name, and the two have to stay equal.
    explicit MediaBoxOnlyPane(std::shared_ptr<FunctionPaneDescription> description)
        : ObjectEditorPane(std::move(description), u"personObject"_s)
    {
    }
    static QString displayNameWithDescription(const FunctionPaneDescription &) { return u"Media"_s; }
    static QImage displayIconWithDescription(const FunctionPaneDescription &) { return {}; }
    QString nibName() const override { return u"MediaBoxOnlyPane.nib"_s; }
    QString nameForSavingPreferences() const override { return u"BenchMediaBoxOnlyPane"_s; }
    // The media box works on the object answered here, which is the person this pane edits.
    ManagedObject *objectForMedia() const override { return editedObject(); }

protected:
    // The one sub view is the media box. The benchmark looks it up by this same name after the
    // pane has opened.
    QList<SubViewPlace> subViewPlaces() const override { return {{u"SharedSubView_Media"_s, QString()}}; }
};

QByteArray jpegBytes(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    // The seed turns the hue by 37 degrees a step: seed 0 starts at hue 0 and ends at 120, seed 7
    // starts at 259 and ends at 19. As 37 and 360 share no factor, the starting hues repeat only
    // after 360 seeds, so the 200 pictures of the owner all differ.
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 200));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 160, 120));
    painter.fillRect(image.rect(), gradient);
    // The line grows with the picture, 17 pixels at a width of 1600 and 61 at 6000. The 1 added
    // keeps it from reaching zero, which Qt would draw as a hairline.
    painter.setPen(QPen(Qt::white, size.width() / 100 + 1));
    for (int i = 0; i < 20; ++i)
        painter.drawEllipse(QPoint(size.width() * i / 20, size.height() / 2), size.width() / 10,
                            size.height() / 4);
    // The painter has to be finished before the image is encoded, as it is still drawing on it
    // until then.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into the byte array, so the array is declared first and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

Person *ownerWithMedia(ObjectContext &context, int count)
{
    FetchRequest fetch(u"Person"_s);
    // One person is enough and no order is asked for, so the owner is whichever person the store
    // answers first.
    fetch.setFetchLimit(1);
    Result<QList<ManagedObject *>> persons = context.executeFetchRequest(fetch);
    if (!persons || persons->isEmpty())
        bench::fail(u"no person in the tree"_s);
    auto *person = dynamic_cast<Person *>(persons->front());
    // An owner that already has enough media is used as it is. This lets several benchmarks ask
    // for the same owner without adding another 200 pictures each time.
    if (person->mediaRelations().size() >= count)
        return person;
    for (int i = 0; i < count; ++i) {
        MediaPicture *picture = person->createNewMediaPicture();
        picture->setTitle(u"Picture %1"_s.arg(i));
        picture->setPictureData(jpegBytes(QSize(1600, 1200), i));
        // The orders run from 1000 to 1199 for 200 pictures, so they are distinct and follow the
        // order of creation.
        picture->findRelationToMediaContainer(person)->setOrder(1000.0 + i);
    }
    context.processPendingChanges();
    // The pictures are saved before the measuring starts, and a failed save ends the run.
    if (const Result<void> saved = context.save(); !saved)
        bench::fail(saved.error());
    return person;
}

struct Shown {
    bench::BenchPaneDocument document;
    PathPaneContainerController container{&document};
    explicit Shown(ObjectContext *context) : document(context)
    {
        container.view()->resize(1100, 750);
        container.view()->show();
        // The events of showing the window are handled here, so they do not fall into the first
        // timed round.
        QCoreApplication::processEvents();
    }
};

void BM_MediaBoxOfAnOwnerWith200MediaOpens(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    Person *owner = ownerWithMedia(*context, 200);
    Shown shown(context);
    for (auto _ : state) {
        // The description is made anew in each round and carries the owner as an attribute, so
        // making it belongs to the time of opening.
        auto description = FunctionPaneDescription::create(u"MediaBoxOnlyPane"_s, context);
        description->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                          KeyValueCoding::toVariant(owner));
        shown.container.setPanesWithFunctionPaneDescriptions({description});
        auto *view =
            dynamic_cast<FunctionPaneContainerView *>(shown.container.currentPaneController()->contentView());
        auto *box = view ? dynamic_cast<SharedSubView_Media *>(
                               view->functionPaneSubViewControllerWithName(u"SharedSubView_Media"_s))
                         : nullptr;
        // The round counts only when the box reports exactly 200 items and has a decoded picture
        // to show. bigPicture() later gives an owner from the same lookup one picture more, so
        // this benchmark has to stay registered before those that call it.
        if (!box || box->numberOfItemsForDisplayName() != 200 ||
            box->slidingImageView()->currentImage().isNull())
            bench::fail(u"the media box did not show the 200 media"_s);
        shown.container.view()->repaint();
        // Closing the pane is left out of the time, and the next round opens into an empty path
        // again.
        state.PauseTiming();
        shown.container.setPanesWithFunctionPaneDescriptions({});
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["media"] = 200;
}
BENCHMARK(BM_MediaBoxOfAnOwnerWith200MediaOpens)->Unit(benchmark::kMillisecond)->Iterations(10);

// One 6000 by 4000 picture, stored as it is (no size reduction).
MediaPicture *bigPicture(ObjectContext &context)
{
    // The pointer is kept for the whole run, so the costly drawing and encoding happens once and
    // both picture benchmarks share the result. The picture is not saved here and stays a pending
    // insert in the context.
    static MediaPicture *picture = nullptr;
    if (picture)
        return picture;
    // The owner comes with its 200 media, so the picture editor is measured on a picture with many
    // neighbours.
    Person *owner = ownerWithMedia(context, 200);
    picture = owner->createNewMediaPicture();
    picture->setTitle(u"Big"_s);
    picture->setPictureData(jpegBytes(QSize(6000, 4000), 7));
    context.processPendingChanges();
    return picture;
}

EditMediaPicturePane_Picture *openPicture(Shown &shown, MediaPicture *picture)
{
    shown.container.setPanesWithFunctionPaneDescriptions({picture->objectEditFunctionPaneDescription()});
    auto *view =
        dynamic_cast<FunctionPaneContainerView *>(shown.container.currentPaneController()->contentView());
    auto *sub = view ? dynamic_cast<EditMediaPicturePane_Picture *>(
                           view->functionPaneSubViewControllerWithName(u"EditMediaPicturePane_Picture"_s))
                     : nullptr;
    // Comparing the full 6000 by 4000 size proves that the editor holds the whole picture and not
    // a reduced one.
    if (!sub || !sub->imageView() || sub->imageView()->image().size() != QSize(6000, 4000))
        bench::fail(u"the picture editor did not show the 24-megapixel picture"_s);
    // The sub view belongs to the open pane, so callers use it only until they empty the path.
    return sub;
}

void BM_PictureEditorFirstPaintOf24MegapixelJpeg(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    MediaPicture *picture = bigPicture(*context);
    Shown shown(context);
    for (auto _ : state) {
        EditMediaPicturePane_Picture *sub = openPicture(shown, picture);
        QCoreApplication::processEvents(); // the first fit
        // The image view is a scroll area, which paints its contents on the viewport. That is the
        // widget to repaint, and it has to happen before the clock is paused.
        sub->imageView()->viewport()->repaint();
        state.PauseTiming();
        shown.container.setPanesWithFunctionPaneDescriptions({});
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PictureEditorFirstPaintOf24MegapixelJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PictureEditorZoomStep(benchmark::State &state)
{
    ObjectContext *context = bench::SavedTree::shared().context.get();
    MediaPicture *picture = bigPicture(*context);
    Shown shown(context);
    EditMediaPicturePane_Picture *sub = openPicture(shown, picture);
    QCoreApplication::processEvents();
    // The zoom starts at the lower end of its range, so the first step goes in.
    sub->imageView()->setScaling(1.0 / 8.0);
    // The direction is kept between rounds and turns only at the ends. The comparisons use >= and
    // <=, so a step that lands beyond an end still turns it round.
    bool in = true;
    for (auto _ : state) {
        // Between 1/8 and 2, in and out, each step painted.
        if (sub->imageView()->scaling() >= 2.0)
            in = false;
        else if (sub->imageView()->scaling() <= 1.0 / 8.0)
            in = true;
        if (in)
            sub->magnifyPlus();
        else
            sub->magnifyMinus();
        sub->imageView()->viewport()->repaint();
    }
}
BENCHMARK(BM_PictureEditorZoomStep)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    EditingPanes::registerPanes();
    // This pane exists only in this program, so it is registered by hand next to the editing
    // panes. The name has to equal the one the benchmark puts into its description.
    FunctionPaneRegistry::registerClass<MediaBoxOnlyPane>(u"MediaBoxOnlyPane"_s);
    return bench::runBenchmarks(argc, argv);
}
