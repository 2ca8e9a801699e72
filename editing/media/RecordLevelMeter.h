#pragma once
// The sound level of a recording as a row of segments, four red, four yellow and four green, polled
// about 33 times a second from the recorder: the mean of its channels' decibel values plus 50, so
// that −50 dB lights nothing and 0 dB all twelve; a partly reached segment is dimmed in proportion.
// Main thread only; the owner hands it no recorder before the recorder goes.

#include "platform/media/MediaCapture.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QTimer;

class RecordLevelMeter final : public QWidget {
    Q_OBJECT
public:
    explicit RecordLevelMeter(QWidget *parent = nullptr);
    ~RecordLevelMeter() override;

    // Starts polling the recorder, or stops with nullptr (the last level stays drawn).
    void setConnectionToMonitor(CaptureRecorder *connection);
    CaptureRecorder *connection() const { return m_connection; }
    bool isPolling() const { return m_timer != nullptr; }

    float currentLevel() const { return m_currentLevel; }
    void setCurrentLevel(float level);
    int maxLevel() const { return m_maxLevel; }
    void setMaxLevel(int level);
    int segments() const { return m_segments; }

    // One poll of the recorder's level.
    void timerFired();
    // How far the segment is lit (above 1 fully, below 0 dark) and its colour before the gloss.
    double highlight(int segment) const;
    QColor segmentBaseColor(int segment) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_currentLevel = 0;
    int m_maxLevel = 50;
    int m_segments = 12;
    QPointer<CaptureRecorder> m_connection;
    QTimer *m_timer = nullptr; // a child while polling
};
