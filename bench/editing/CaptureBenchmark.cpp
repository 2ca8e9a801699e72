// The photo-library picker and the import of a recording. Goals: the picker opens over a Pictures
// folder of 10,000 pictures in 100 folders in under 1 s (the folder read, the albums listed and
// the library album's 10,000 rows shown); importing a 5-minute recording (320 by 240 H.264 video
// with AAC sound, as the recording sheet stores it) blocks the main thread for under 2 s.

#include "editing/media/iPhotoPanel.h"
#include "model/MediaContainer.h"
#include "model/MediaFiles.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"
#include "bench/SavedTree.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// 100 folders of 100 small JPEG pictures each.
struct PicturesFolder {
    // Deletes the pictures when it is destroyed; the benchmark keeps its instance static, so they
    // last for the whole run.
    QTemporaryDir root;
    QString library;

    PicturesFolder()
    {
        library = root.filePath(u"Pictures"_s);
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(QColor(90, 120, 160));
        // The picture is encoded once in memory and the same bytes go into every file, which keeps
        // the set-up to plain file writing.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 80);
        for (int folder = 0; folder < 100; ++folder) {
            // Zero-padded numbers make name order and number order agree: folder 7 is "Album 007"
            // and its picture 12 is "IMG_0012.jpg".
            const QString path = library + u"/Album %1"_s.arg(folder, 3, 10, QLatin1Char('0'));
            if (!QDir().mkpath(path))
                bench::fail(u"cannot make "_s + path);
            for (int picture = 0; picture < 100; ++picture) {
                QFile file(path + u"/IMG_%1.jpg"_s.arg(picture, 4, 10, QLatin1Char('0')));
                if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
                    bench::fail(u"cannot write "_s + file.fileName());
            }
        }
    }
};

void BM_PhotoLibraryPickerOpensOver10000PicturesIn100Folders(benchmark::State &state)
{
    static PicturesFolder pictures;
    // The folder is set on the class and not on a panel, so it is set before the first panel is
    // made and would outlast this benchmark if it were not reset after the loop.
    iPhotoPanel::setLibraryFolder(pictures.library);
    QWidget window;
    window.resize(900, 700);
    window.show();
    for (auto _ : state) {
        auto panel = BaseSheet::create<iPhotoPanel>();
        if (!panel->openSheetWithWindow(&window, [](const QString &) {}))
            bench::fail(u"the picker did not open"_s);
        panel->albumsList()->selectRow(0);
        // Runs the events that opening and selecting have queued, so that their work falls inside
        // the timing and before the rows are counted.
        QApplication::processEvents();
        if (panel->imageList()->model()->rowCount() != 10000)
            bench::fail(u"the library album does not list 10,000 pictures"_s);
        // Closing and deleting the panel, with the events this queues, stays out of the time.
        state.PauseTiming();
        panel->close();
        panel.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    iPhotoPanel::setLibraryFolder({});
}
BENCHMARK(BM_PhotoLibraryPickerOpensOver10000PicturesIn100Folders)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Five minutes of 320 by 240 video at 10 frames a second with a sound track, made once.
QString fiveMinuteRecording(const QString &folder)
{
    const QString path = folder + u"/recording.mov"_s;
    const QString tool = QStandardPaths::findExecutable(u"gst-launch-1.0"_s);
    if (tool.isEmpty())
        bench::fail(u"gst-launch-1.0 is not installed"_s);
    QProcess gst;
    // 3,000 frames at 10 a second make the 300 seconds. The muxer is named mux so that the sound
    // branch can join it as "mux." at the end. The arguments go to the program as a list, without
    // a shell, so "!" needs no quoting.
    gst.start(tool, {u"-q"_s,
                     u"videotestsrc"_s,
                     u"num-buffers=3000"_s,
                     u"!"_s,
                     u"video/x-raw,width=320,height=240,framerate=10/1"_s,
                     u"!"_s,
                     u"openh264enc"_s,
                     u"!"_s,
                     u"h264parse"_s,
                     u"!"_s,
                     u"qtmux"_s,
                     u"name=mux"_s,
                     u"!"_s,
                     u"filesink"_s,
                     u"location="_s + path,
                     u"audiotestsrc"_s,
                     u"num-buffers=12920"_s,
                     u"!"_s,
                     u"audioconvert"_s,
                     u"!"_s,
                     u"avenc_aac"_s,
                     u"!"_s,
                     u"mux."_s});
    // Waits up to ten minutes, as encoding can outlast the default of 30 seconds.
    // waitForFinished() also returns false when the program did not start.
    if (!gst.waitForFinished(600000) || gst.exitCode() != 0)
        bench::fail(u"gst-launch-1.0 could not make the recording: "_s +
                    QString::fromLocal8Bit(gst.readAllStandardError()));
    return path;
}

void BM_ImportOfAFiveMinuteRecordingBlocksTheMainThread(benchmark::State &state)
{
    // Declared before the recording, whose initializer needs its path. As both are static, the
    // encoding runs once, and outside the timed loop.
    static QTemporaryDir folder;
    static const QString recording = fiveMinuteRecording(folder.path());
    std::unique_ptr<ObjectContext> context = bench::openDocument(folder.filePath(u"Recording.arbsql"_s));
    Result<ManagedObject *> inserted = context->insertNewObject(u"Person"_s);
    if (!inserted)
        bench::fail(inserted.error());
    auto *person = dynamic_cast<Person *>(*inserted);
    state.counters["MB"] = double(QFileInfo(recording).size()) / 1e6;
    for (auto _ : state) {
        // What the sheet does on the main thread once the recorder has finished the file.
        QString why;
        MediaVideo *video = MediaFiles::createVideo(*person, recording, &why);
        if (!video)
            bench::fail(why);
        video->setTitle(u"New Video Recording"_s);
        person->orderMediaToBack(video);
        // Part of the timing, since the main thread also pays for processing the changes.
        context->processPendingChanges();
        state.PauseTiming();
        // Deleted again so that videos do not pile up on the person and each import starts from
        // the same state.
        if (const Result<void> deleted = context->deleteObject(video); !deleted) {
            state.SkipWithError(deleted.error().toStdString().c_str());
            // SkipWithError() only marks the run as failed; the loop has to be left by hand.
            break;
        }
        // Handles the deletion while the clock is paused; otherwise it would be left to the timed
        // processPendingChanges() of the next iteration.
        context->processPendingChanges();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportOfAFiveMinuteRecordingBlocksTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
