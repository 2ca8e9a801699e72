// Sounds and movies read through Qt Multimedia: media made from small files the test writes or
// records itself, poster frames, and bytes that are no sound or movie.

#include "platform/media/MediaPlayback.h"
#include "model/MediaAudio.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/ProgramRun.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Both header writers and the tone use this rate, so the sample count and the declared rate stay
// in step when it changes. The shift in aiff() and the exponent written before it fit 8000 alone
// and must be worked out again for another rate.
constexpr int sampleRate = 8000;

// A fifth of a second of a 440 Hz tone, 16-bit mono samples.
QList<qint16> tone()
{
    QList<qint16> samples;
    // 8000 / 5 gives 1600 samples, which is 88 whole periods of the tone. The peak of 8000 stays
    // far below the 32767 a qint16 can hold, so the cast never overflows.
    for (int i = 0; i < sampleRate / 5; ++i)
        samples.append(qint16(8000 * std::sin(2 * std::numbers::pi * 440 * i / sampleRate)));
    return samples;
}

// Callers name T explicitly because it fixes how many bytes are written: a bare 1 would be deduced
// as int and take four bytes where the header field has two.
template <typename T> void appendLittle(QByteArray &bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

template <typename T> void appendBig(QByteArray &bytes, T value)
{
    char raw[sizeof(T)];
    qToBigEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// Builds the whole file in memory, little-endian throughout. With 1600 samples, dataSize is 3200
// and the result is 44 + 3200 = 3244 bytes.
QByteArray wave()
{
    const QList<qint16> samples = tone();
    const quint32 dataSize = quint32(samples.size() * 2);
    QByteArray bytes("RIFF");
    // The RIFF size leaves out its own eight bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, so 3236 is written here.
    appendLittle<quint32>(bytes, 36 + dataSize);
    bytes.append("WAVEfmt ");
    appendLittle<quint32>(bytes, 16);
    appendLittle<quint16>(bytes, 1); // PCM
    appendLittle<quint16>(bytes, 1); // mono
    appendLittle<quint32>(bytes, sampleRate);
    // Bytes per second, 16000 here, then bytes per sample frame and bits per sample. All three
    // follow from 16-bit mono and must change together.
    appendLittle<quint32>(bytes, sampleRate * 2);
    appendLittle<quint16>(bytes, 2);
    appendLittle<quint16>(bytes, 16);
    bytes.append("data");
    appendLittle<quint32>(bytes, dataSize);
    for (qint16 sample : samples)
        appendLittle<qint16>(bytes, sample);
    return bytes;
}

// The same tone in big-endian order. The chunks are built first, because each header carries the
// size of what follows it: 18 bytes for COMM, 3208 for SSND and 3246 for the whole FORM body. Both
// chunk sizes are even, so no padding byte is needed.
QByteArray aiff()
{
    const QList<qint16> samples = tone();
    QByteArray common;
    appendBig<quint16>(common, 1);
    appendBig<quint32>(common, quint32(samples.size()));
    appendBig<quint16>(common, 16);
    // 8000 Hz as an 80-bit extended float: exponent 16383 + 12, mantissa 8000 << 51.
    appendBig<quint16>(common, 0x400B);
    // This float format stores its leading one bit explicitly, so the mantissa must have bit 63
    // set: 8000 has its highest bit at 12, and 12 + 51 = 63.
    appendBig<quint64>(common, quint64(sampleRate) << 51);
    QByteArray sound;
    // Offset and block size, both zero, belong to the chunk's data and so count in its size: 8 +
    // 3200 = 3208.
    appendBig<quint32>(sound, 0);
    appendBig<quint32>(sound, 0);
    for (qint16 sample : samples)
        appendBig<qint16>(sound, sample);
    QByteArray body("AIFF");
    body.append("COMM");
    appendBig<quint32>(body, quint32(common.size()));
    body.append(common);
    body.append("SSND");
    appendBig<quint32>(body, quint32(sound.size()));
    body.append(sound);
    QByteArray bytes("FORM");
    appendBig<quint32>(bytes, quint32(body.size()));
    return bytes + body;
}

class MediaPlaybackTest : public ModelFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since newPerson() inserts into the context it prepares.
        ModelFixture::SetUp();
        ASSERT_TRUE(m_files.isValid());
        m_person = newPerson();
    }
    QString file(const char *name, const QByteArray &bytes)
    {
        // The name is kept exactly as given, because the tests read title, suffix and the case of
        // the extension back from it. The file is closed when out leaves scope, so the bytes are
        // on disk before the caller uses the path.
        const QString path = m_files.filePath(QString::fromUtf8(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    QByteArray read(const QString &path)
    {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        return in.readAll();
    }
    // A red test movie of 64 by 48 pixels as motion JPEG in the given container, recorded with
    // the GStreamer command-line tool; empty (with the reason) when the tool is missing or fails.
    QByteArray recordMovie(const char *name, const char *muxer, QString *why)
    {
        // On success why is left untouched; callers look at it when the returned bytes are empty.
        const QString tool = QStandardPaths::findExecutable(u"gst-launch-1.0"_s);
        if (tool.isEmpty()) {
            *why = u"gst-launch-1.0 is not installed (package gstreamer1.0-tools)"_s;
            return {};
        }
        const QString path = m_files.filePath(QString::fromUtf8(name));
        // The arguments go to the tool as a list, so each "!" is an element of its own and needs
        // no shell quoting. Ten frames at ten per second make one second of film.
        const ProgramRun run = runProgram(
            tool, {u"-q"_s, u"videotestsrc"_s, u"num-buffers=10"_s, u"pattern=red"_s, u"!"_s,
                   u"video/x-raw,width=64,height=48,framerate=10/1"_s, u"!"_s, u"jpegenc"_s, u"!"_s,
                   QString::fromUtf8(muxer), u"!"_s, u"filesink"_s, u"location="_s + path});
        if (!run.succeeded()) {
            *why = u"gst-launch-1.0 could not record a movie: "_s + QString::fromLocal8Bit(run.errors);
            return {};
        }
        // The file stays in m_files under the same name, so a caller can import it by path and
        // compare with these bytes.
        return read(path);
    }
    int mediaCount()
    {
        const Result<qint64> count = context().countForFetchRequest(FetchRequest(u"BaseMedia"_s));
        // A failed count becomes -1, which cannot be mistaken for an empty store.
        return count ? int(*count) : -1;
    }

    QTemporaryDir m_files;
    Person *m_person = nullptr;
};

TEST_F(MediaPlaybackTest, SoundsKeepTheirBytesAndTheExtensionsCase)
{
    struct Row {
        const char *name;
        QByteArray bytes;
        const char *suffix;
        const char *title;
        bool byExtension; // also made by createNewMediaWithPath
    };
    const Row rows[] = {
        {"Hymn.AIFF", aiff(), "AIFF", "Hymn", true},
        {"chime.aiff", aiff(), "aiff", "chime", true},
        {"voice.wav", wave(), "wav", "voice", false},
    };
    for (const Row &row : rows) {
        const QString path = file(row.name, row.bytes);
        // The cast yields nullptr both when nothing was made and when a medium of another class
        // was made, so the assertion below covers the two cases.
        MediaAudio *audio = row.byExtension
                                ? dynamic_cast<MediaAudio *>(m_person->createNewMediaWithPath(path))
                                : m_person->createNewMediaAudioWithPath(path);
        ASSERT_NE(audio, nullptr) << row.name;
        EXPECT_EQ(audio->audioData(), row.bytes) << row.name;
        EXPECT_EQ(audio->suffix(), QString::fromUtf8(row.suffix));
        EXPECT_EQ(audio->title(), QString::fromUtf8(row.title));
        EXPECT_FALSE(audio->isEmpty());
        EXPECT_EQ(audio->fileNameForName(u"M1"_s), u"M1."_s + QString::fromUtf8(row.suffix));
        // Saving under the name the medium proposes closes the circle: import, store and export
        // must give the same bytes back, with no conversion on the way.
        const QString out = m_files.filePath(*audio->fileNameForName(u"out"_s));
        ASSERT_TRUE(audio->saveToPath(out).ok());
        EXPECT_EQ(read(out), row.bytes);
    }
    // All rows were added to the same person, one sound per row.
    EXPECT_EQ(m_person->mediaCountOfClass<MediaAudio>(), 3);
}

TEST_F(MediaPlaybackTest, BytesThatDoNotPlayMakeNoMedium)
{
    struct Row {
        const char *name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"letter.mp3", QByteArray("Dear cousin, this is a letter and no sound at all.").repeated(20)},
        {"family.m4a", QByteArray()},
        {"wedding.mov", QByteArray("not a movie either, only text that pretends to be one").repeated(20)},
        {"cut.aiff", aiff().left(30)},
    };
    // Two counts are compared because they see different things: the fetch counts BaseMedia rows,
    // while the inserted objects would also show a leftover data object, which is no BaseMedia.
    // The cut AIFF ends 10 bytes into its 18-byte COMM chunk, before any sample.
    for (const Row &row : rows) {
        const int before = mediaCount();
        const int inserted = int(context().insertedObjects().size());
        EXPECT_EQ(m_person->createNewMediaWithPath(file(row.name, row.bytes)), nullptr) << row.name;
        EXPECT_EQ(mediaCount(), before) << row.name;
        EXPECT_EQ(int(context().insertedObjects().size()), inserted) << row.name;
    }
    // Here no file exists at all, and the typed creators are called directly instead of the one
    // that chooses by extension.
    EXPECT_EQ(m_person->createNewMediaAudioWithPath(m_files.filePath(u"missing.mp3"_s)), nullptr);
    EXPECT_EQ(m_person->createNewMediaVideoWithPath(m_files.filePath(u"missing.avi"_s)), nullptr);
    EXPECT_FALSE(m_person->hasMedia());
}

TEST_F(MediaPlaybackTest, MoviesGiveTheirFirstFrameAsPosterFrame)
{
    struct Row {
        const char *name;
        const char *muxer;
        const char *suffix;
        const char *title;
    };
    for (const Row &row :
         {Row{"parade.avi", "avimux", "avi", "parade"}, Row{"Parade.MOV", "qtmux", "MOV", "Parade"}}) {
        QString why;
        const QByteArray movie = recordMovie(row.name, row.muxer, &why);
        // Skipping leaves the whole test, so a failure with the first container means the second
        // is not tried either.
        if (movie.isEmpty())
            GTEST_SKIP() << why.toStdString();
        auto *video = dynamic_cast<MediaVideo *>(
            m_person->createNewMediaWithPath(m_files.filePath(QString::fromUtf8(row.name))));
        ASSERT_NE(video, nullptr) << row.name;
        EXPECT_EQ(video->videoData(), movie);
        EXPECT_EQ(video->suffix(), QString::fromUtf8(row.suffix));
        EXPECT_EQ(video->title(), QString::fromUtf8(row.title));
        const QImage frame = video->posterFrame();
        ASSERT_EQ(frame.size(), QSize(64, 48)) << row.name;
        // The centre pixel is compared with margins rather than exact values, since JPEG and the
        // colour conversion around it are lossy. The size assertion above guarantees that the
        // pixel exists.
        const QColor colour = frame.pixelColor(32, 24);
        EXPECT_GT(colour.red(), 200) << row.name;
        EXPECT_LT(colour.green(), 70) << row.name;
        EXPECT_EQ(video->icon().size(), QSize(64, 48));
        EXPECT_EQ(video->picture().size(), QSize(64, 48)) << "the picture of a video is its icon";
        // The proportions are kept: 64 by 48 in a square of 32 scales by the smaller factor, 0.5,
        // to 32 by 24.
        EXPECT_EQ(video->thumbnailFittingInSize(QSizeF(32, 32)).size(), QSize(32, 24));
    }
}

// Covers a video with no bytes and one with unreadable bytes; both must give null images all the
// way from the frame to the thumbnail.
TEST_F(MediaPlaybackTest, BytesOfNoMovieHaveNoPosterFrame)
{
    MediaVideo *video = m_person->createNewMediaVideo();
    EXPECT_TRUE(video->posterFrame().isNull()) << "no bytes";
    video->setVideoData(QByteArray("this is no movie at all").repeated(50));
    EXPECT_TRUE(video->posterFrame().isNull());
    EXPECT_TRUE(video->icon().isNull());
    EXPECT_TRUE(video->thumbnailFittingInSize(QSizeF(64, 64)).isNull());
}

// A playback service that answers every probe with a frame of its own and counts them.
class CountingPlayback final : public MediaPlayback {
public:
    // Any non-empty content counts as a loaded movie. Content starting with "blue" gives a blue
    // frame and all other content a green one, so a test can tell from a pixel which bytes were
    // probed.
    Probe probe(const QByteArray &bytes, const QString &, bool wantFirstFrame) override
    {
        ++probes;
        Probe answer;
        answer.loaded = answer.hasVideo = !bytes.isEmpty();
        if (wantFirstFrame && answer.loaded) {
            answer.firstFrame = QImage(40, 30, QImage::Format_RGB32);
            // A QImage made from a size has undefined pixels until it is filled.
            answer.firstFrame.fill(bytes.startsWith("blue") ? Qt::blue : Qt::green);
        }
        return answer;
    }
    int probes = 0;
};

// Swaps the global playback service for the counting one during each test, so probes can be
// counted without real media.
class PosterFrameTest : public ModelFixture {
protected:
    void SetUp() override
    {
        auto counting = std::make_unique<CountingPlayback>();
        // The raw pointer is taken before the move, as counting is empty afterwards. The service
        // then owns the object, and m_playback merely borrows it until TearDown() puts the
        // previous service back.
        m_playback = counting.get();
        m_previous = MediaPlayback::setService(std::move(counting));
        ModelFixture::SetUp();
    }
    void TearDown() override
    {
        ModelFixture::TearDown();
        MediaPlayback::setService(std::move(m_previous)); // also after a failed assertion
    }
    CountingPlayback *m_playback = nullptr;
    std::unique_ptr<MediaPlayback> m_previous;
};

TEST_F(PosterFrameTest, ThePosterFrameIsProbedOncePerContentAndKeptWithTheObject)
{
    MediaVideo *video = newPerson()->createNewMediaVideo();
    ASSERT_NE(video, nullptr);
    video->setVideoData(QByteArray("green movie"));
    EXPECT_EQ(m_playback->probes, 0) << "nothing is probed before it is asked for";
    // Three rounds of three readers, among them access by key, make nine requests that must share
    // a single probe.
    for (int repaint = 0; repaint < 3; ++repaint) {
        EXPECT_EQ(video->icon().pixelColor(0, 0), QColor(Qt::green));
        EXPECT_EQ(video->thumbnailFittingInSize(QSizeF(20, 20)).size(), QSize(20, 15));
        EXPECT_EQ(video->valueForKey(u"posterFrame"_s).value<QImage>().size(), QSize(40, 30));
    }
    EXPECT_EQ(m_playback->probes, 1);

    // Saved and turned into a fault, it keeps its frame.
    ASSERT_TRUE(context().save());
    context().refreshAllRegisteredObjects();
    EXPECT_EQ(video->posterFrame().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(m_playback->probes, 1);

    // New bytes are probed again, once.
    video->setVideoData(QByteArray("blue movie"));
    EXPECT_EQ(video->icon().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(video->icon().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(m_playback->probes, 2);
    // Clearing the bytes must also drop the blue frame kept from before.
    video->setVideoData(QByteArray());
    EXPECT_TRUE(video->icon().isNull());
    EXPECT_EQ(m_playback->probes, 2) << "no bytes, nothing to probe";
}

} // namespace
