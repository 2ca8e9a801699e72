/*
 * Plays a medium's stored bytes out of an in-memory buffer and keeps the slider, time labels and
 * buttons in step with the player. Building the content creates the controls and then starts a
 * load, which replaces the player; the load later ends by enabling the controls or by the failure
 * path, and both announce loadFinished. Two flags, loaded and playing, gate seeking, refreshing
 * and the buttons. A timer copies the player's position to the slider, while the user's slider
 * moves travel the other way as seeks.
 */
#include "editing/media/EditMediaPlayer.h"

#include "editing/media/EditMediaPane.h"
#include "editing/media/MediaEditing.h"
#include "model/BaseMedia.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Tears the pipeline down while the player is whole: destroying a player whose decoder still has
// pads crashes the GStreamer back end of Qt 6.4 in its pad-removed callback.
void releasePipeline(QMediaPlayer *player)
{
    player->stop();
    player->setSource(QUrl());
}

} // namespace

EditMediaPlayer::EditMediaPlayer() = default;

// Deletes the player here instead of leaving it to its QObject parent: children go only after the
// members are destroyed, so the player would outlive the m_buffer it reads from.
EditMediaPlayer::~EditMediaPlayer()
{
    if (m_movie) {
        releasePipeline(m_movie);
        delete m_movie;
    }
}

BaseMedia *EditMediaPlayer::mediaObject() const
{
    return paneMediaObject(*this);
}

QWidget *EditMediaPlayer::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 6, 10, 6);
    addPictureArea(layout);
    auto *times = new QHBoxLayout;
    m_currentTimeTextField = new QLabel(u"00:00"_s, content);
    m_endTimeTextField = new QLabel(u"00:00"_s, content);
    m_endTimeTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timeSlider = new QSlider(Qt::Horizontal, content);
    m_timeSlider->setTracking(true);
    times->addWidget(m_currentTimeTextField);
    times->addWidget(m_timeSlider, 1);
    times->addWidget(m_endTimeTextField);
    layout->addLayout(times);
    auto *buttons = new QHBoxLayout;
    m_playButton = new QPushButton(MediaEditing::string("_EditMediaPlayer_PlayButton"), content);
    m_stopButton = new QPushButton(MediaEditing::string("_EditMediaPlayer_StopButton"), content);
    buttons->addStretch(1);
    buttons->addWidget(m_playButton);
    buttons->addWidget(m_stopButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_playButton, &QPushButton::clicked, this, &EditMediaPlayer::play);
    connect(m_stopButton, &QPushButton::clicked, this, &EditMediaPlayer::stop);
    connect(m_timeSlider, &QSlider::valueChanged, this, [this](int value) {
        // Only the user's moves seek; the refresh sets the value with signals blocked.
        timeSliderChanged(value);
    });

    m_sliderUpdateTimer = new QTimer(this);
    m_sliderUpdateTimer->setInterval(100);
    connect(m_sliderUpdateTimer, &QTimer::timeout, this, &EditMediaPlayer::updateTimeSlider);
    m_sliderUpdateTimer->start();

    // The controls stay disabled until a load succeeds. loadMedia comes after all widgets exist
    // because its outcome writes to them.
    m_stopButton->setEnabled(false);
    m_playButton->setEnabled(false);
    m_timeSlider->setEnabled(false);
    setFirstKeyView(m_playButton);
    setLastKeyView(m_stopButton);
    loadMedia();
    return content;
}

void EditMediaPlayer::addPictureArea(QVBoxLayout *) {}
void EditMediaPlayer::attachVideoOutput(QMediaPlayer *) {}
void EditMediaPlayer::movieDidLoad(bool) {}

// Leaves no player and both flags false. Deletion is deferred because a failed load arrives here
// from inside one of the player's own signals.
void EditMediaPlayer::closeMovie()
{
    if (m_movie) {
        releasePipeline(m_movie);
        m_movie->deleteLater();
        m_movie = nullptr;
    }
    m_loaded = false;
    m_playing = false;
}

void EditMediaPlayer::showDuration(qint64 duration)
{
    // A new range can clamp the slider's value and emit valueChanged, which would seek the player.
    const QSignalBlocker blocker(m_timeSlider);
    // The slider counts milliseconds in an int, so a duration beyond INT_MAX (about 24.8 days) is
    // capped there.
    m_timeSlider->setRange(0, int(std::min<qint64>(duration, INT_MAX)));
    m_endTimeTextField->setText(MediaEditing::timeText(duration));
}

void EditMediaPlayer::loadMedia()
{
    // The old player lets go of the buffer before it is closed, and the buffer must be closed
    // before setData can replace its contents.
    closeMovie();
    m_buffer.close();
    BaseMedia *media = mediaObject();
    m_bytes = media ? storedBytes(media) : QByteArray();
    if (m_bytes.isEmpty()) {
        // Queued, so that loadFinished is not emitted while buildContentView is still running.
        QMetaObject::invokeMethod(this, &EditMediaPlayer::loadFailed, Qt::QueuedConnection);
        return;
    }
    m_buffer.setData(m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    auto *player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(player);
    player->setAudioOutput(m_audioOutput);
    attachVideoOutput(player);
    m_movie = player;
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, player](QMediaPlayer::MediaStatus status) {
                // A replaced player lives on until its deferred deletion; its late signals must
                // not touch the new load.
                if (player != m_movie)
                    return;
                if (status == QMediaPlayer::InvalidMedia) {
                    loadFailed();
                } else if (!m_loaded &&
                           (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)) {
                    // Set once per load, so that BufferedMedia following LoadedMedia does not
                    // announce the load a second time.
                    m_loaded = true;
                    m_timeSlider->setEnabled(true);
                    m_playButton->setEnabled(!m_playing);
                    m_stopButton->setEnabled(m_playing);
                    showDuration(player->duration());
                    movieDidLoad(true);
                    Q_EMIT loadFinished(true);
                } else if (status == QMediaPlayer::EndOfMedia) {
                    stop();
                }
            });
    connect(player, &QMediaPlayer::durationChanged, this, [this, player](qint64 duration) {
        if (player == m_movie)
            showDuration(duration);
    });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this, player](QMediaPlayer::Error error, const QString &) {
                // A bad source may report both an error and InvalidMedia. The first one handled
                // clears m_movie, so the other fails the player check and loadFinished(false) is
                // not repeated.
                if (player == m_movie && error != QMediaPlayer::NoError && !m_loaded)
                    loadFailed();
            });
    // The name's extension tells the decoder the format; it is only a hint, never a path.
    player->setSourceDevice(&m_buffer,
                            QUrl(hintBaseName() + u"."_s + MediaEditing::formatHint(storedSuffix(media))));
}

void EditMediaPlayer::loadFailed()
{
    closeMovie();
    m_currentTimeTextField->setText(u"00:00"_s);
    m_endTimeTextField->setText(u"00:00"_s);
    m_timeSlider->setEnabled(false);
    m_playButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    movieDidLoad(false);
    Q_EMIT loadFinished(false);
}

bool EditMediaPlayer::isPlaying() const
{
    return m_movie && m_playing;
}

void EditMediaPlayer::play()
{
    if (!m_movie || !m_loaded)
        return;
    m_movie->play();
    m_playing = true;
    m_stopButton->setEnabled(true);
    m_playButton->setEnabled(false);
}

void EditMediaPlayer::stop()
{
    // Pausing keeps the position, so a stop in mid-play lets play() resume from there.
    if (m_movie)
        m_movie->pause();
    m_playing = false;
    if (m_stopButton)
        m_stopButton->setEnabled(false);
    if (m_playButton)
        m_playButton->setEnabled(m_movie && m_loaded);
}

void EditMediaPlayer::timeSliderChanged(int value)
{
    if (!m_movie || !m_loaded)
        return;
    m_movie->setPosition(value);
    // Refreshes at once from the player's reported position instead of waiting up to 100 ms for
    // the timer.
    updateTimeSlider();
}

void EditMediaPlayer::updateTimeSlider()
{
    if (!m_movie || !m_loaded)
        return;
    const qint64 position = m_movie->position();
    {
        const QSignalBlocker blocker(m_timeSlider);
        m_timeSlider->setValue(int(std::min<qint64>(position, INT_MAX)));
    }
    m_currentTimeTextField->setText(MediaEditing::timeText(position));
    // The duration check matters while the length is unknown: with duration 0 and position 0 the
    // comparison would hold and stop playback right after it began.
    if (m_playing && m_movie->duration() > 0 && position >= m_movie->duration())
        stop();
}
