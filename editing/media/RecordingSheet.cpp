/*
 * Carries a recording from the open device to a medium in the container; a subclass gives the
 * texts, the video flag and createMedium(). The recorder starts with the sheet, but record() only
 * begins the countdown, and timeElapsed() then has it write to a temporary file. save() just asks
 * the recorder to stop; its finished signal leads to recordingFinished(), where the medium is
 * made, the delegate told and the sheet closed. On cancel the recorder goes first and the
 * temporary file after it.
 */
#include "editing/media/RecordingSheet.h"

#include "auxiliary/NibRegistry.h"
#include "editing/EditingAlert.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/RecordLevelMeter.h"
#include "editing/media/RecordPreviewView.h"
#include "editing/media/RecordSheetBar.h"
#include "editing/media/RecordStatusView.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/BaseMedia.h"
#include "model/MediaContainer.h"
#include "platform/foundation/Folders.h"
#include "platform/media/MediaCapture.h"
#include "platform/store/ObjectContext.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The object names are those nibDidLoad() looks up. The sound version has no captureView, so code
// that uses the preview tests for it.
QWidget *buildRecordingNib(bool video)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(u"contentView"_s);
    content->resize(520, video ? 420 : 160);
    auto *layout = new QVBoxLayout(content);
    if (video) {
        auto *capture = new RecordPreviewView(content);
        capture->setObjectName(u"captureView"_s);
        capture->setMinimumSize(320, 240);
        layout->addWidget(capture, 1);
    }
    auto *meter = new RecordLevelMeter(content);
    meter->setObjectName(u"levelMeter"_s);
    meter->setFixedHeight(24);
    layout->addWidget(meter);
    auto *status = new QHBoxLayout;
    auto *statusView = new RecordStatusView(content);
    statusView->setObjectName(u"statusView"_s);
    statusView->setFixedHeight(60);
    statusView->setMinimumWidth(120);
    status->addWidget(statusView, 1);
    auto *time = new QLabel(content);
    time->setObjectName(u"recordingTimeTextField"_s);
    time->setTextFormat(Qt::PlainText);
    time->setMinimumWidth(80);
    QFont font = time->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    time->setFont(font);
    status->addWidget(time);
    layout->addLayout(status);

    RecordSheetBar::build(holder, 520,
                          {{"cancelButton", "_RecordingSheet_CancelButton"},
                           {nullptr, nullptr},
                           {"recordButton", "_RecordingSheet_RecordButton"},
                           {"saveButton", "_RecordingSheet_SaveButton"}});
    return holder;
}

} // namespace

RecordingSheet::RecordingSheet(const Kind &kind) : m_kind(kind)
{
    // The builder copies the video flag rather than holding this sheet, so it does not depend on
    // how long the sheet lives.
    NibRegistry::registerNibIfAbsent(QString::fromLatin1(kind.nib),
                                     [video = kind.video](QObject *) { return buildRecordingNib(video); });
}

RecordingSheet::~RecordingSheet()
{
    if (m_statusView)
        m_statusView->stopTimer();
    closeRecorder();
    removeRecordingFile();
}

QString RecordingSheet::nibName() const
{
    return QString::fromLatin1(m_kind.nib);
}

QString RecordingSheet::titleForHeader() const
{
    return MediaEditing::string(m_kind.titleKey);
}

void RecordingSheet::nibDidLoad()
{
    m_captureView = outlet<RecordPreviewView>(u"captureView"_s);
    m_levelMeter = outlet<RecordLevelMeter>(u"levelMeter"_s);
    m_statusView = outlet<RecordStatusView>(u"statusView"_s);
    m_recordingTimeTextField = outlet<QLabel>(u"recordingTimeTextField"_s);
    m_recordButton = outlet<QPushButton>(u"recordButton"_s);
    m_saveButton = outlet<QPushButton>(u"saveButton"_s);
    m_cancelButton = outlet<QPushButton>(u"cancelButton"_s);
    if (m_statusView) {
        m_statusView->setDelegate([this] { timeElapsed(); });
        m_statusView->setTextFieldToShowRecordingTime(m_recordingTimeTextField);
    }
    if (m_recordButton) {
        connect(m_recordButton, &QPushButton::clicked, this, [this] { record(); });
        m_recordButton->setDefault(true);
    }
    if (m_saveButton) {
        connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
        // Nothing can be saved until a recording runs; record() brings this button out in place of
        // its own.
        m_saveButton->hide();
    }
    if (m_cancelButton)
        connect(m_cancelButton, &QPushButton::clicked, this, [this] { close(); });
}

bool RecordingSheet::openSheetWithSheetWindow(QWidget *window, MediaContainer *mediaContainer)
{
    m_mediaContainer = mediaContainer;
    m_window = window;
    QString why;
    m_recorder = MediaCapture::service().openRecorder(
        m_kind.video ? MediaCapture::Recording::VideoWithSound : MediaCapture::Recording::Sound, &why);
    if (!m_recorder) {
        EditingAlert::run(window, {MediaEditing::string(m_kind.noDeviceMessageKey),
                                   MediaEditing::string(m_kind.noDeviceInformativeKey),
                                   {u"Ok"_s}});
        return false;
    }
    // The signals are connected before start(), so that none is missed.
    connect(m_recorder.get(), &CaptureRecorder::frameArrived, this, [this](const QImage &frame) {
        if (m_captureView)
            m_captureView->showFrame(frame);
    });
    connect(m_recorder.get(), &CaptureRecorder::recordingStarted, this, [this] {
        if (m_saveButton)
            m_saveButton->setEnabled(true);
    });
    connect(m_recorder.get(), &CaptureRecorder::finished, this,
            [this](const QString &path, const QString &error) { recordingFinished(path, error); });
    // A recorder without sound leaves the meter unconnected, and so dark and without a timer.
    if (m_levelMeter && m_recorder->hasSound())
        m_levelMeter->setConnectionToMonitor(m_recorder.get());
    m_recorder->start();
    // start() has already run, so a sheet that fails to open must give the device back.
    if (!openAsSheetModalForWindow(window)) {
        closeRecorder();
        return false;
    }
    return true;
}

// Swaps the record button for the save button and starts the countdown; the file is not begun
// until timeElapsed(). Does nothing once the recorder is recording.
void RecordingSheet::record()
{
    if (!m_recorder || !m_statusView || m_recorder->isRecording())
        return;
    if (m_recordButton)
        m_recordButton->hide();
    if (m_saveButton) {
        // Enabled once the file is being written: before that there would be nothing to stop.
        m_saveButton->setEnabled(false);
        m_saveButton->show();
        m_saveButton->setDefault(true);
    }
    m_statusView->startTimerAndCallDelegateWhenReady();
}

void RecordingSheet::timeElapsed()
{
    if (!m_recorder)
        return;
    // Drops the file of an earlier attempt before its path is overwritten and can no longer be
    // found.
    removeRecordingFile();
    const Result<QString> file = Folders::createTemporaryFile(u".mov"_s, {});
    if (!file) {
        // Stopped before the alert, so that no recording time runs on for a recording that never
        // began.
        if (m_statusView)
            m_statusView->stopTimer();
        EditingAlert::run(sheet(), {MediaEditing::string(m_kind.failedMessageKey), file.error(), {u"Ok"_s}});
        close();
        return;
    }
    m_recordingPath = *file;
    m_recorder->record(m_recordingPath);
}

// Only a running recording can be saved, and m_saving makes a second press do nothing while the
// recorder finishes. The medium is made when the finished signal arrives, not by this call itself.
void RecordingSheet::save()
{
    if (!m_recorder || !m_recorder->isRecording() || m_saving)
        return;
    m_saving = true;
    if (m_saveButton)
        m_saveButton->setEnabled(false);
    if (m_statusView)
        m_statusView->stopAndDisplayIntermediateProgressIndicator();
    m_recorder->stop();
}

// Ends in one of three ways: a medium goes to the delegate, a failure with a live container raises
// the alert, and a container that has gone closes the sheet without a word. An error from the
// recorder skips createMedium() even if a file was written.
void RecordingSheet::recordingFinished(const QString &path, const QString &error)
{
    // The recorder may have named the file itself; both names are ours to remove.
    const QString written = !path.isEmpty() && QFile::exists(path) ? path : m_recordingPath;
    MediaContainer *container = PersonEditorActions::isLive(m_mediaContainer) ? m_mediaContainer : nullptr;
    BaseMedia *media = nullptr;
    QString why = error;
    if (error.isEmpty() && container) {
        // Runs before the removals below, since it is given the path of the file they delete. On
        // failure it can replace the text in why, which the alert shows.
        media = createMedium(*container, written, &why);
        if (media) {
            media->setTitle(MediaEditing::string(m_kind.newRecordingTitleKey));
            container->orderMediaToBack(media);
            if (ObjectContext *context = media->context())
                context->processPendingChanges();
        }
    }
    if (written != m_recordingPath)
        QFile::remove(written);
    removeRecordingFile();
    if (m_statusView)
        m_statusView->hideIntermediateProgressIndicator();
    if (media) {
        if (m_delegate)
            m_delegate(media);
    } else if (container) {
        EditingAlert::run(sheet() ? static_cast<QWidget *>(sheet()) : m_window.data(),
                          {MediaEditing::string(m_kind.failedMessageKey), why, {u"Ok"_s}});
    }
    close();
}

void RecordingSheet::closeRecorder()
{
    // The meter polls the recorder, so it lets go before the recorder is destroyed.
    if (m_levelMeter)
        m_levelMeter->setConnectionToMonitor(nullptr);
    if (m_recorder) {
        // Disconnected first: a recorder that ends its file while being destroyed could otherwise
        // report it as finished, and a cancelled recording would be stored.
        m_recorder->disconnect(this);
        m_recorder.reset();
    }
}

// The path is kept after the removal, so a repeated call simply finds no file.
void RecordingSheet::removeRecordingFile()
{
    if (!m_recordingPath.isEmpty())
        QFile::remove(m_recordingPath);
}

void RecordingSheet::close()
{
    if (m_statusView)
        m_statusView->stopTimer();
    // The recorder ends its file as it goes; only then can the file be removed.
    closeRecorder();
    removeRecordingFile();
    BaseSheet::close();
}
