// Real sound through the program's own capture service: a private PulseAudio server that the test
// starts plays a 440 Hz sine into a null sink, whose monitor, remapped into a source of its own
// (Qt lists no monitors), is the default microphone; it is
// recorded with Qt Multimedia into a QuickTime file, which GStreamer decodes again to measure the
// tone. (The server's sine source module runs far slower than the clock here, and the recorder
// then fills the gaps with silence; the sine player into a null sink keeps time.) A program of
// its own, so that the sound server is the first one Qt's audio ever meets in the process.

#include "platform/media/MediaCapture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

constexpr int sineFrequency = 440;

class LiveSoundRecordingTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString daemon = QStandardPaths::findExecutable(u"pulseaudio"_s);
        pactl = QStandardPaths::findExecutable(u"pactl"_s);
        gst = QStandardPaths::findExecutable(u"gst-launch-1.0"_s);
        if (daemon.isEmpty() || pactl.isEmpty() || gst.isEmpty())
            GTEST_SKIP()
                << "\n\n*** THE LIVE SOUND TEST DID NOT RUN: pulseaudio, pactl or gst-launch-1.0 is missing "
                   "(scripts/install-deps installs pulseaudio, pulseaudio-utils, gstreamer1.0-tools) ***\n";
        socket = folder.filePath(u"native"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, folder.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, folder.path());
        environment.insert(u"PULSE_RUNTIME_PATH"_s, folder.path());
        server.setProcessEnvironment(environment);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(daemon,
                     {u"-n"_s, u"--daemonize=no"_s, u"--use-pid-file=no"_s, u"--exit-idle-time=-1"_s,
                      u"--disable-shm=yes"_s, u"--system=no"_s, u"-L"_s,
                      u"module-native-protocol-unix socket="_s + socket + u" auth-anonymous=1"_s, u"-L"_s,
                      u"module-null-sink sink_name=speaker rate=44100"_s, u"-L"_s,
                      u"module-sine sink=speaker frequency="_s + QString::number(sineFrequency), u"-L"_s,
                      u"module-remap-source master=speaker.monitor source_name=microphone"_s});
        ASSERT_TRUE(server.waitForStarted(10000)) << server.errorString().toStdString();
        serverAddress = u"unix:"_s + socket;
        // The server is up once it answers.
        bool answered = false;
        for (int attempt = 0; attempt < 100 && !answered; ++attempt) {
            if (QFileInfo::exists(socket))
                answered = pactlRun({u"info"_s});
            if (!answered)
                server.waitForReadyRead(100);
        }
        ASSERT_TRUE(answered) << "the sound server did not answer: " << server.readAll().toStdString();
        ASSERT_TRUE(pactlRun({u"set-default-source"_s, u"microphone"_s}));
        ASSERT_TRUE(pactlRun({u"set-default-sink"_s, u"speaker"_s}));
        qputenv("PULSE_SERVER", serverAddress.toLocal8Bit());
    }
    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
            server.waitForFinished(5000);
        }
    }
    bool pactlRun(const QStringList &arguments)
    {
        const ProgramRun run = runProgram(pactl, QStringList{u"--server="_s + serverAddress} + arguments);
        return run.succeeded();
    }

    QTemporaryDir folder;
    QProcess server;
    QString socket;
    QString serverAddress;
    QString pactl;
    QString gst;
};

// Mono 16-bit samples of the file, decoded by GStreamer at the rate given.
QList<qint16> decodedSamples(const QString &gst, const QString &movie, const QString &raw, int rate)
{
    const ProgramRun run =
        runProgram(gst, {u"-q"_s, u"filesrc"_s, u"location="_s + movie, u"!"_s, u"decodebin"_s, u"!"_s,
                         u"audioconvert"_s, u"!"_s, u"audioresample"_s, u"!"_s,
                         u"audio/x-raw,format=S16LE,channels=1,rate="_s + QString::number(rate), u"!"_s,
                         u"filesink"_s, u"location="_s + raw});
    if (!run.succeeded())
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<qint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

} // namespace

TEST_F(LiveSoundRecordingTest, ARecordingOfTheSineSourceHoldsItsFrequency)
{
    std::unique_ptr<MediaCapture> capture = MediaCapture::qtMultimedia();
    const MediaCapture::Devices devices = capture->defaultDevices();
    ASSERT_FALSE(devices.microphone.isEmpty()) << "the remapped monitor is the default microphone";
    QString why;
    std::unique_ptr<CaptureRecorder> recorder = capture->openRecorder(MediaCapture::Recording::Sound, &why);
    ASSERT_NE(recorder, nullptr) << why.toStdString();
    EXPECT_TRUE(recorder->hasSound());
    EXPECT_FALSE(recorder->hasVideo());
    recorder->start();

    // The meter's source hears the tone.
    float level = -200;
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] {
            const QList<float> levels = recorder->averagePowerLevels();
            if (!levels.isEmpty())
                level = levels.front();
            return level > -40;
        },
        10000))
        << "level " << level;
    EXPECT_LT(level, 0.5f);

    // Qt's GStreamer recorder now and then starts a pipeline that never receives a buffer (about
    // one run in six here, and twice in a row under a loaded machine; the sheet then keeps Save
    // disabled); such a recording is given up and made again, up to three times, and the test
    // says so.
    const QString movie = folder.filePath(u"recording.mov"_s);
    std::unique_ptr<QSignalSpy> finished;
    for (int attempt = 1;; ++attempt) {
        QSignalSpy started(recorder.get(), &CaptureRecorder::recordingStarted);
        finished = std::make_unique<QSignalSpy>(recorder.get(), &CaptureRecorder::finished);
        recorder->record(movie);
        // A second of sound.
        const bool recorded =
            (started.count() > 0 || started.wait(15000)) &&
            WidgetTest::waitUntil([&] { return recorder->duration() >= 1000 || !finished->isEmpty(); },
                                  15000);
        if (recorded || attempt == 3) {
            ASSERT_TRUE(recorded) << "recorded " << recorder->duration() << " ms in three attempts";
            break;
        }
        std::cerr
            << "\n*** LiveSoundRecordingTest: the recorder received no sound in 15 s; recording again ***\n";
        recorder = capture->openRecorder(MediaCapture::Recording::Sound, &why);
        ASSERT_NE(recorder, nullptr) << why.toStdString();
        recorder->start();
    }
    recorder->stop();
    ASSERT_TRUE(finished->count() > 0 || finished->wait(30000));
    const QString written = finished->front().at(0).toString();
    EXPECT_EQ(finished->front().at(1).toString(), QString()) << "no error";
    ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();

    constexpr int rate = 44100;
    const QList<qint16> samples = decodedSamples(gst, written, folder.filePath(u"decoded.raw"_s), rate);
    ASSERT_GT(samples.size(), rate / 2) << "half a second at least";
    // Rising zero crossings over the middle of the recording, away from the encoder's edges.
    const qsizetype first = samples.size() / 5;
    const qsizetype last = samples.size() - samples.size() / 5;
    int crossings = 0;
    for (qsizetype at = first + 1; at < last; ++at)
        if (samples.at(at - 1) < 0 && samples.at(at) >= 0)
            ++crossings;
    const double measured = crossings * double(rate) / double(last - first);
    RecordProperty("measuredHertz", QString::number(measured, 'f', 1).toStdString());
    RecordProperty("recordedFile", QFileInfo(written).fileName().toStdString());
    EXPECT_NEAR(measured, sineFrequency, sineFrequency * 0.02) << "measured " << measured << " Hz";
    double peak = 0;
    for (qsizetype at = first; at < last; ++at)
        peak = std::max(peak, std::abs(double(samples.at(at))));
    EXPECT_GT(peak, 3000) << "a tone, not silence";
}
