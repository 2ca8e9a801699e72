/*
 * Leads one picture from the live camera to a stored PNG. Frames go through
 * viewWillDisplayImage(), which keeps the newest in m_latestImage; takeSnapshot() starts the
 * countdown, whose end calls timeElapsed(), and between the flash's two halves showSnapshot()
 * stops the camera and swaps the view. From there save() writes m_latestImage and closes, or
 * discardSnapshot() starts the camera again. The m_hasSnapshot flag decides which view and buttons
 * show, and close() cuts a countdown or flash short.
 */
#include "editing/media/RecordPictureSheet.h"

#include "auxiliary/NibRegistry.h"
#include "editing/EditingAlert.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/RecordPreviewView.h"
#include "editing/media/RecordSheetBar.h"
#include "editing/media/RecordStatusView.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "platform/media/MediaCapture.h"
#include "platform/store/ObjectContext.h"

#include <QBuffer>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

const QString recordPictureNib = u"RecordPictureSheet.nib"_s;
// The flash fades in and out in 0.3 seconds each.
constexpr int flashMilliseconds = 300;

bool &animationsInstant()
{
    static bool instant = false;
    return instant;
}

// White over the whole sheet at the animation's level.
class FlashView final : public QWidget {
public:
    // Lets clicks through, so the buttons below keep working while the white fades.
    explicit FlashView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setLevel(double level)
    {
        m_level = level;
        update();
    }
    double level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor white(Qt::white);
        white.setAlphaF(float(m_level));
        painter.fillRect(rect(), white);
    }

private:
    double m_level = 0;
};

QWidget *buildRecordPictureNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(u"contentView"_s);
    content->resize(520, 420);
    auto *layout = new QVBoxLayout(content);
    auto *pictures = new QGridLayout;
    auto *capture = new RecordPreviewView(content);
    capture->setObjectName(u"captureView"_s);
    capture->setMinimumSize(320, 240);
    auto *image = new RecordPreviewView(content);
    image->setObjectName(u"imageView"_s);
    image->setMinimumSize(320, 240);
    // Both views share one grid cell; setHasSnapshot() shows one and hides the other, so the swap
    // moves nothing in the layout.
    pictures->addWidget(capture, 0, 0);
    pictures->addWidget(image, 0, 0);
    layout->addLayout(pictures, 1);
    auto *timer = new RecordStatusView(content);
    timer->setObjectName(u"timerView"_s);
    timer->setFixedHeight(60);
    layout->addWidget(timer);

    RecordSheetBar::build(holder, 520,
                          {{"cancelButton", "_RecordPictureSheet_CancelButton"},
                           {"discardButton", "_RecordPictureSheet_DiscardButton"},
                           {nullptr, nullptr},
                           {"takeSnapshotButton", "_RecordPictureSheet_TakeButton"},
                           {"saveButton", "_RecordPictureSheet_SaveButton"}});
    return holder;
}

} // namespace

RecordPictureSheet::RecordPictureSheet()
{
    NibRegistry::registerNibIfAbsent(recordPictureNib, buildRecordPictureNib);
}

// Repeats the cleanup of close() for a sheet destroyed without it; both steps can run twice.
RecordPictureSheet::~RecordPictureSheet()
{
    if (m_timerView)
        m_timerView->stopTimer();
    closeCamera();
}

void RecordPictureSheet::setAnimationsInstant(bool instant)
{
    animationsInstant() = instant;
}

QString RecordPictureSheet::nibName() const
{
    return recordPictureNib;
}

QString RecordPictureSheet::titleForHeader() const
{
    return MediaEditing::string("_RecordPictureSheet_Title");
}

void RecordPictureSheet::nibDidLoad()
{
    m_captureView = outlet<RecordPreviewView>(u"captureView"_s);
    m_timerView = outlet<RecordStatusView>(u"timerView"_s);
    m_imageView = outlet<RecordPreviewView>(u"imageView"_s);
    m_takeSnapshotButton = outlet<QPushButton>(u"takeSnapshotButton"_s);
    m_cancelButton = outlet<QPushButton>(u"cancelButton"_s);
    m_saveButton = outlet<QPushButton>(u"saveButton"_s);
    m_discardButton = outlet<QPushButton>(u"discardButton"_s);
    if (m_timerView)
        m_timerView->setDelegate([this] { timeElapsed(); });
    if (m_takeSnapshotButton)
        connect(m_takeSnapshotButton, &QPushButton::clicked, this, [this] { takeSnapshot(); });
    if (m_cancelButton)
        connect(m_cancelButton, &QPushButton::clicked, this, [this] { close(); });
    if (m_saveButton)
        connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    if (m_discardButton)
        connect(m_discardButton, &QPushButton::clicked, this, [this] { discardSnapshot(); });
    // The builder hides none of the views or buttons; this call sets the live state.
    setHasSnapshot(false);
}

bool RecordPictureSheet::openSheetWithSheetWindow(QWidget *window, MediaContainer *mediaContainer)
{
    m_mediaContainer = mediaContainer;
    QString why;
    m_camera = MediaCapture::service().openCamera(&why);
    if (!m_camera) {
        EditingAlert::run(window, {MediaEditing::string("_RecordPictureSheet_NoCameraFoundMessage"),
                                   MediaEditing::string("_RecordPictureSheet_NoCameraFoundInformative"),
                                   {u"Ok"_s}});
        return false;
    }
    // Connected before start(), so that the first frame is not missed.
    connect(m_camera.get(), &CaptureCamera::frameArrived, this,
            [this](const QImage &frame) { viewWillDisplayImage(frame); });
    m_camera->start();
    // A camera without a sheet would go on running, so it is closed again if the sheet does not
    // open.
    if (!openAsSheetModalForWindow(window)) {
        closeCamera();
        return false;
    }
    return true;
}

void RecordPictureSheet::setHasSnapshot(bool hasSnapshot)
{
    m_hasSnapshot = hasSnapshot;
    const auto show = [](QWidget *widget, bool shown) {
        if (widget)
            widget->setVisible(shown);
    };
    show(m_captureView, !hasSnapshot);
    show(m_imageView, hasSnapshot);
    show(m_takeSnapshotButton, !hasSnapshot);
    show(m_cancelButton, !hasSnapshot);
    show(m_saveButton, hasSnapshot);
    show(m_discardButton, hasSnapshot);
    // The Enter key goes to the button now shown: save with a snapshot, take without.
    if (hasSnapshot && m_saveButton)
        m_saveButton->setDefault(true);
    else if (m_takeSnapshotButton)
        m_takeSnapshotButton->setDefault(true);
}

// Stores the frame even when there is no view to draw it; null frames are dropped, so
// m_latestImage keeps the last good picture.
void RecordPictureSheet::viewWillDisplayImage(const QImage &frame)
{
    if (frame.isNull())
        return;
    m_latestImage = frame;
    if (m_captureView)
        m_captureView->showFrame(frame);
}

void RecordPictureSheet::takeSnapshot()
{
    // A flash on its way ends in the snapshot; a second one would freeze nothing new.
    if (isFlashing() || m_hasSnapshot || !m_timerView)
        return;
    // A press during the countdown starts it again from the top, since a running countdown is not
    // refused above.
    m_timerView->startTimerAndCallDelegateWhenReady();
}

// Nests the steps so that the swap to the snapshot happens at full white, hidden from the user,
// and the status view stops only after the fade out. With instant animations all of it runs before
// this returns. A sheet closed midway emits no flashFinished().
void RecordPictureSheet::timeElapsed()
{
    flash(0.0, 1.0, [this] {
        showSnapshot();
        flash(1.0, 0.0, [this] {
            if (m_timerView)
                m_timerView->stopTimer();
            Q_EMIT flashFinished();
        });
    });
}

// The camera stops first: an arriving frame replaces m_latestImage, and save() must store the very
// frame shown here.
void RecordPictureSheet::showSnapshot()
{
    if (m_camera)
        m_camera->stop();
    if (m_imageView)
        m_imageView->showFrame(m_latestImage);
    setHasSnapshot(true);
}

// Runs one half of the flash and then the given step, at once if animations are instant or there
// is no sheet to cover.
void RecordPictureSheet::flash(double from, double to, std::function<void()> then)
{
    if (animationsInstant() || !sheet()) {
        then();
        return;
    }
    if (!m_flashView) {
        m_flashView = new FlashView(sheet());
        m_flashView->setGeometry(sheet()->rect());
    }
    m_flashView->raise();
    m_flashView->show();
    // Ends a flash still running without its following step, so that two never drive the level
    // together.
    delete m_flashAnimation.data();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(flashMilliseconds);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (auto *view = static_cast<FlashView *>(m_flashView.data()))
            view->setLevel(value.toDouble());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to, then = std::move(then)] {
        if (auto *view = static_cast<FlashView *>(m_flashView.data())) {
            view->setLevel(to);
            view->setVisible(to > 0);
        }
        // Cleared before the next step runs: that step may start another flash, which deletes
        // whatever m_flashAnimation holds, and this animation is still inside its own signal.
        m_flashAnimation.clear();
        then();
    });
    m_flashAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool RecordPictureSheet::isFlashing() const
{
    return m_flashAnimation != nullptr;
}

// A hidden view counts as 0, whatever level it last held.
double RecordPictureSheet::flashLevel() const
{
    const auto *view = static_cast<const FlashView *>(m_flashView.data());
    return view && view->isVisible() ? view->level() : 0.0;
}

void RecordPictureSheet::discardSnapshot()
{
    setHasSnapshot(false);
    if (m_camera)
        m_camera->start();
}

// Closes the sheet in every case; if the container is gone, no frame ever came, the PNG encoding
// fails or no medium is made, nothing is stored.
void RecordPictureSheet::save()
{
    MediaContainer *container = PersonEditorActions::isLive(m_mediaContainer) ? m_mediaContainer : nullptr;
    if (container && !m_latestImage.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Encoding comes before the medium is created, so that a failure leaves no empty picture
        // in the container.
        if (m_latestImage.save(&buffer, "PNG")) {
            if (MediaPicture *picture = container->createNewMediaPicture()) {
                picture->setPictureData(png);
                container->orderMediaToBack(picture);
                if (ObjectContext *context = picture->context())
                    context->processPendingChanges();
            }
        }
    }
    close();
}

void RecordPictureSheet::closeCamera()
{
    if (m_camera) {
        m_camera->stop();
        m_camera.reset();
    }
}

void RecordPictureSheet::close()
{
    if (m_flashAnimation) {
        // Cuts the connections before stopping, so that neither a further level nor the following
        // step reaches a sheet that is closing.
        m_flashAnimation->disconnect(this);
        m_flashAnimation->stop();
    }
    // Without this a pending countdown could still end in a flash after the sheet has closed.
    if (m_timerView)
        m_timerView->stopTimer();
    closeCamera();
    BaseSheet::close();
}
