// The recording status view on a driven clock (the countdown, the one call at its end, the
// elapsed-time text, the light and the spinner) and the level meter (the level from the channels'
// decibels, how far each segment is lit, polling that stops with no recorder).

#include "editing/media/RecordLevelMeter.h"
#include "editing/media/RecordStatusView.h"
#include "tests/editing/FakeCapture.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class RecordStatusViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        RecordStatusView::setClock([this] { return now; });
        view.resize(200, 60);
        view.setTextFieldToShowRecordingTime(&time);
        view.setDelegate([this] { ++elapsedCalls; });
    }
    void TearDown() override { RecordStatusView::setClock({}); }
    void tickAt(double seconds)
    {
        now = seconds;
        view.timerFired();
    }
    // Whether the view draws anything over the white it sits on.
    bool drawsSomething()
    {
        QImage picture(view.size(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    }

    double now = 10;
    int elapsedCalls = 0;
    QLabel time;
    RecordStatusView view;
};

} // namespace

TEST_F(RecordStatusViewTest, TheCountdownEndsOnceAndTheTextShowsTheElapsedRecordingTime)
{
    EXPECT_FALSE(drawsSomething()) << "idle: nothing drawn";
    view.startTimerAndCallDelegateWhenReady();
    EXPECT_TRUE(view.isRunning());
    EXPECT_FLOAT_EQ(view.timeLeft(), 2.99f);
    for (double at : {10.5, 11.5, 12.5, 12.98}) {
        tickAt(at);
        EXPECT_EQ(time.text(), QString()) << "during the countdown, at " << at;
        EXPECT_EQ(elapsedCalls, 0) << at;
    }
    EXPECT_TRUE(drawsSomething()) << "a digit";
    tickAt(13.0);
    EXPECT_EQ(elapsedCalls, 1);
    tickAt(13.03);
    EXPECT_EQ(time.text(), u"00:00"_s) << "the value from before the tick";
    tickAt(10 + 2.99 + 65.2);
    tickAt(10 + 2.99 + 65.5);
    EXPECT_EQ(time.text(), u"01:05"_s);
    tickAt(10 + 2.99 + 3600 * 2 + 7.5);
    tickAt(10 + 2.99 + 3600 * 2 + 7.6);
    EXPECT_EQ(time.text(), u"120:07"_s) << "minutes are not limited";
    EXPECT_EQ(elapsedCalls, 1) << "once per countdown however long the recording lasts";
    EXPECT_TRUE(drawsSomething()) << "the light";

    view.stopAndDisplayIntermediateProgressIndicator();
    EXPECT_FALSE(view.isRunning());
    ASSERT_NE(view.intermediateProgressIndicator(), nullptr);
    EXPECT_EQ(view.intermediateProgressIndicator()->geometry(), QRect(100 - 16, 30 - 16, 32, 32));
    view.hideIntermediateProgressIndicator();
    EXPECT_EQ(view.intermediateProgressIndicator(), nullptr);
    EXPECT_FALSE(drawsSomething());
}

TEST_F(RecordStatusViewTest, EveryNewCountdownRunsTheFullTimeFromItsStart)
{
    view.startTimerAndCallDelegateWhenReady();
    tickAt(12.0);
    // Started over during the countdown: 2.99 seconds from now again.
    view.startTimerAndCallDelegateWhenReady();
    tickAt(14.5);
    EXPECT_EQ(elapsedCalls, 0);
    tickAt(15.0);
    EXPECT_EQ(elapsedCalls, 1);
    view.stopTimer();
    EXPECT_EQ(time.text(), QString());
    // Long after the first one.
    now = 500;
    view.startTimerAndCallDelegateWhenReady();
    tickAt(502.9);
    EXPECT_EQ(elapsedCalls, 1);
    tickAt(503.0);
    EXPECT_EQ(elapsedCalls, 2);
    // A stopped view ignores a stray tick.
    view.stopTimer();
    tickAt(900);
    EXPECT_EQ(elapsedCalls, 2);
}

TEST(RecordLevelMeterTest, SegmentsLightByTheMeanDecibelsOfTheChannels)
{
    RecordLevelMeter meter;
    meter.resize(240, 24);
    EXPECT_EQ(meter.segments(), 12);
    EXPECT_EQ(meter.maxLevel(), 50);

    meter.setCurrentLevel(25);
    for (int segment = 0; segment < 12; ++segment)
        EXPECT_EQ(meter.highlight(segment) >= 1, segment < 6) << segment;
    EXPECT_EQ(meter.segmentBaseColor(0), QColor(Qt::red));
    EXPECT_EQ(meter.segmentBaseColor(5), QColor(Qt::yellow));
    // A dark segment keeps 15 % of its colour.
    EXPECT_NEAR(meter.segmentBaseColor(6).redF(), 0.15, 0.005);
    EXPECT_NEAR(meter.segmentBaseColor(11).greenF(), 0.15, 0.005);
    EXPECT_NEAR(meter.segmentBaseColor(11).redF(), 0.0, 0.005);

    meter.setCurrentLevel(27.5f);
    EXPECT_NEAR(meter.highlight(6), 0.6, 1e-6);
    const QColor seventh = meter.segmentBaseColor(6);
    EXPECT_NEAR(seventh.redF(), 1 - 0.34, 0.005) << "yellow blended toward black by 0.34";
    EXPECT_NEAR(seventh.greenF(), 1 - 0.34, 0.005);
    EXPECT_NEAR(seventh.alphaF(), 1.0, 0.005);

    // Drawn: the lit segments are brighter than the dark ones.
    QImage picture(meter.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    meter.setCurrentLevel(25);
    meter.render(&picture);
    const auto brightness = [&](int segment) {
        const int w = meter.width() / 12;
        return qGray(picture.pixel(segment * w + w / 2, meter.height() * 3 / 4));
    };
    EXPECT_GT(brightness(5), brightness(6) + 40);
    EXPECT_GT(brightness(0), brightness(11));

    // Polled from a recorder: the mean of 50 plus each channel's decibels.
    FakeRecorder recorder(false, true, {});
    meter.setConnectionToMonitor(&recorder);
    EXPECT_TRUE(meter.isPolling());
    struct Case {
        QList<float> levels;
        float expected;
    };
    for (const Case &c : {Case{{-20.0f, -30.0f}, 25.0f}, Case{{0.0f}, 50.0f}, Case{{3.0f, 1.0f}, 52.0f},
                          Case{{-80.0f}, -30.0f}, Case{{}, 0.0f}}) {
        recorder.levels = c.levels;
        meter.timerFired();
        EXPECT_FLOAT_EQ(meter.currentLevel(), c.expected);
    }
    recorder.levels = {0.0f};
    meter.timerFired();
    for (int segment = 0; segment < 12; ++segment)
        EXPECT_GE(meter.highlight(segment), 1.0) << "0 dB lights all twelve: " << segment;
    recorder.levels = {};
    meter.timerFired();
    for (int segment = 0; segment < 12; ++segment)
        EXPECT_LT(meter.highlight(segment), 0.0 + 1e-9) << "no channel leaves all dark: " << segment;

    // No recorder: polling stops and the last level stays.
    recorder.levels = {-10.0f};
    meter.timerFired();
    meter.setConnectionToMonitor(nullptr);
    EXPECT_FALSE(meter.isPolling());
    recorder.levels = {-40.0f};
    meter.timerFired();
    EXPECT_FLOAT_EQ(meter.currentLevel(), 40.0f);
}
