#pragma once
// The player of the sound and video editors: plays the medium's stored bytes from memory (a
// QBuffer, never a file), with play and stop buttons, a position slider and the current and total
// time as minutes and seconds. Bytes the player cannot open leave "00:00" twice and everything
// disabled. Playing stops at the end and when the sub view goes.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QBuffer>
#include <QByteArray>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

class BaseMedia;
class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;
class QVideoWidget;

class EditMediaPlayer : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    ~EditMediaPlayer() override;

    static bool canClose() { return false; }
    bool drawBackgroundWithGradient() const override { return true; }

    BaseMedia *mediaObject() const;
    // The player of the stored bytes; nullptr while none is open.
    QMediaPlayer *movie() const { return m_movie; }
    QPushButton *playButton() const { return m_playButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    QSlider *timeSlider() const { return m_timeSlider; }
    QLabel *currentTimeTextField() const { return m_currentTimeTextField; }
    QLabel *endTimeTextField() const { return m_endTimeTextField; }
    bool isPlaying() const;

    void play();
    void stop();
    void timeSliderChanged(int value);
    void updateTimeSlider();
    // Opens the medium's bytes again.
    void loadMedia();
    // Whether the last load opened the bytes; false while it runs.
    bool isLoaded() const { return m_loaded; }

Q_SIGNALS:
    // A load ended, with whether the player opened the bytes.
    void loadFinished(bool opened);

protected:
    EditMediaPlayer();
    QWidget *buildContentView(const QString &nibName) override;
    // The stored bytes and their format hint's base name ("audio", "video").
    virtual QByteArray storedBytes(BaseMedia *media) const = 0;
    virtual QString storedSuffix(BaseMedia *media) const = 0;
    virtual QString hintBaseName() const = 0;
    // A kind with a picture adds its area above the controls and its output to the player.
    virtual void addPictureArea(QVBoxLayout *layout);
    virtual void attachVideoOutput(QMediaPlayer *player);
    virtual void movieDidLoad(bool opened);

private:
    void loadFailed();
    void closeMovie();
    // The slider's range and the total time.
    void showDuration(qint64 duration);

    QPointer<QMediaPlayer> m_movie;
    QAudioOutput *m_audioOutput = nullptr; // a child of the player
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPointer<QPushButton> m_playButton;
    QPointer<QPushButton> m_stopButton;
    QPointer<QSlider> m_timeSlider;
    QPointer<QLabel> m_currentTimeTextField;
    QPointer<QLabel> m_endTimeTextField;
    QTimer *m_sliderUpdateTimer = nullptr; // a child of the sub view
    bool m_loaded = false;
    bool m_playing = false;
};
