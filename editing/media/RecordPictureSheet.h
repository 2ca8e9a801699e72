#pragma once
// Takes a still picture with the camera and stores it as a new picture medium of a container: the
// live image, a take button that starts a countdown, a white flash at its end that freezes the
// latest frame into the snapshot, then save (a PNG medium behind the container's other media) or
// discard (live again). Tells nobody of the new picture. The camera is closed when the sheet
// closes; the flash is an animation, never a wait.
//
// Made through BaseSheet::create<RecordPictureSheet>(); main thread only.

#include "app/ui/BaseSheet.h"
#include "editing/media/RecordPreviewView.h"
#include "editing/media/RecordStatusView.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>

#include <memory>

class CaptureCamera;
class MediaContainer;

class RecordPictureSheet final : public BaseSheet {
    Q_OBJECT
public:
    RecordPictureSheet();
    ~RecordPictureSheet() override;

    // Makes the flash instant (tests); each test that wants it running sets it back.
    static void setAnimationsInstant(bool instant);

    QString nibName() const override;
    QString titleForHeader() const override;
    int headerStyle() const override { return 1; }
    void nibDidLoad() override;
    void close() override;

    // Opens the camera and the sheet on the window; without a camera the alert instead (false).
    bool openSheetWithSheetWindow(QWidget *window, MediaContainer *mediaContainer);

    void setHasSnapshot(bool hasSnapshot);
    bool hasSnapshot() const { return m_hasSnapshot; }
    // Each frame the camera hands out.
    void viewWillDisplayImage(const QImage &frame);
    // The end of the countdown: the flash, then the snapshot.
    void timeElapsed();
    void takeSnapshot();
    void discardSnapshot();
    void save();

    RecordPreviewView *captureView() const { return m_captureView; }
    RecordStatusView *timerView() const { return m_timerView; }
    RecordPreviewView *imageView() const { return m_imageView; }
    QPushButton *takeSnapshotButton() const { return m_takeSnapshotButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *discardButton() const { return m_discardButton; }
    CaptureCamera *camera() const { return m_camera.get(); }
    QImage latestImage() const { return m_latestImage; }
    // Whether the white flash is on the way (in or out).
    bool isFlashing() const;
    // The flash's whiteness, 0 to 1.
    double flashLevel() const;

Q_SIGNALS:
    void flashFinished();

private:
    void flash(double from, double to, std::function<void()> then);
    void showSnapshot();
    void closeCamera();

    QPointer<RecordPreviewView> m_captureView;
    QPointer<RecordStatusView> m_timerView;
    QPointer<RecordPreviewView> m_imageView;
    QPointer<QPushButton> m_takeSnapshotButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_discardButton;
    MediaContainer *m_mediaContainer = nullptr; // the context's; checked before use
    std::unique_ptr<CaptureCamera> m_camera;
    QImage m_latestImage;
    QPointer<QWidget> m_flashView;
    QPointer<QVariantAnimation> m_flashAnimation;
    bool m_hasSnapshot = false;
};
