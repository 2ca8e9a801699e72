#pragma once
// What the video and the sound recording sheets share: a recorder from the capture service, the
// level meter on its sound, the status view with the countdown, the light and the elapsed time, a
// record button and a save button. Record starts the countdown; at its end the recorder writes a
// unique file in the program's private temporary folder; save (enabled once the file is being
// written) ends the recording, and the finished file becomes a new medium of the container, titled
// with the sheet's new-recording title and placed behind the others; the delegate learns of it and
// the sheet closes. A recording the recorder reports as failed is not imported. Cancel, Escape
// and the end of the sheet stop the recorder and remove the file. Main thread only.

#include "app/ui/BaseSheet.h"
#include "editing/media/RecordLevelMeter.h"
#include "editing/media/RecordPreviewView.h"
#include "editing/media/RecordStatusView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

class BaseMedia;
class CaptureRecorder;
class MediaContainer;

class RecordingSheet : public BaseSheet {
    Q_OBJECT
public:
    ~RecordingSheet() override;

    using Delegate = std::function<void(BaseMedia *media)>;
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }

    QString nibName() const override;
    QString titleForHeader() const override;
    void nibDidLoad() override;
    void close() override;

    // Opens the recorder and the sheet on the window; without the device the alert instead (false).
    bool openSheetWithSheetWindow(QWidget *window, MediaContainer *mediaContainer);

    void record();
    void save();
    // The end of the countdown: the recording begins.
    void timeElapsed();

    RecordPreviewView *captureView() const { return m_captureView; }
    RecordLevelMeter *levelMeter() const { return m_levelMeter; }
    RecordStatusView *statusView() const { return m_statusView; }
    QLabel *recordingTimeTextField() const { return m_recordingTimeTextField; }
    QPushButton *recordButton() const { return m_recordButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    CaptureRecorder *recorder() const { return m_recorder.get(); }
    // The file of the running or last recording; empty before the first.
    QString recordingPath() const { return m_recordingPath; }

protected:
    // What tells the two sheets apart.
    struct Kind {
        const char *nib;
        const char *titleKey;
        const char *noDeviceMessageKey;
        const char *noDeviceInformativeKey;
        const char *newRecordingTitleKey;
        const char *failedMessageKey;
        bool video;
    };
    explicit RecordingSheet(const Kind &kind);
    // Makes the medium of the finished file; nullptr with the reason when the bytes are refused.
    virtual BaseMedia *createMedium(MediaContainer &container, const QString &path, QString *why) = 0;

private:
    void recordingFinished(const QString &path, const QString &error);
    void closeRecorder();
    void removeRecordingFile();

    Kind m_kind;
    QPointer<RecordPreviewView> m_captureView;
    QPointer<RecordLevelMeter> m_levelMeter;
    QPointer<RecordStatusView> m_statusView;
    QPointer<QLabel> m_recordingTimeTextField;
    QPointer<QPushButton> m_recordButton;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QWidget> m_window;
    MediaContainer *m_mediaContainer = nullptr; // the context's; checked before use
    std::unique_ptr<CaptureRecorder> m_recorder;
    QString m_recordingPath;
    Delegate m_delegate;
    bool m_saving = false;
};
