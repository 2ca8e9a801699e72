/*
 * Supplies the video-specific parts of EditMediaPlayer: the stored bytes and suffix of the film,
 * and the area that shows its picture. The base class's hooks depend on each other: addPictureArea
 * creates the video widget that attachVideoOutput then uses without a check. After that a finished
 * load, a new video size and a resized area all lead to frameDidChange, which decides afresh
 * between the film and the placeholder.
 */
#include "editing/media/EditMediaVideoPane.h"

#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/MediaVideo.h"
#include "platform/images/Images.h"

#include <QEvent>
#include <QLabel>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditMediaVideoPane::EditMediaVideoPane(std::shared_ptr<FunctionPaneDescription> description)
    : EditMediaPane(std::move(description))
{
}

EditMediaVideoPane::~EditMediaVideoPane() = default;

QString EditMediaVideoPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return displayNameWithKey(description, "_EditMediaVideoPaneName");
}

QImage EditMediaVideoPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"MediaAddVideoIcon.png"_s);
}

QList<ObjectEditorPane::SubViewPlace> EditMediaVideoPane::subViewPlaces() const
{
    return pictureLikePlaces(u"EditMediaVideoPane_StandardInfo"_s, u"EditMediaVideoPane_Video"_s);
}

QString EditMediaVideoPane_StandardInfo::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaVideoPane_StandardInfoSubViewName");
}

QString EditMediaVideoPane_Video::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaVideoPane_VideoSubViewName");
}

QVariant EditMediaVideoPane_Video::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(270, 115);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedSizeString();
    return EditMediaPlayer::defaultValueForKey(key);
}

// Whole-number division may leave the centring half a point off. A film of 1920 x 1080 in an area
// of 400 x 300 scales to 400 x 225 and lands at x 0, y 37. The empty rectangle is the answer that
// makes frameDidChange show the placeholder.
QRect EditMediaVideoPane_Video::fittedMovieRect(const QSize &naturalSize, const QSize &area)
{
    if (naturalSize.isEmpty() || area.isEmpty())
        return {};
    const QSize scaled = naturalSize.scaled(area, Qt::KeepAspectRatio);
    return {(area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2, scaled.width(),
            scaled.height()};
}

QByteArray EditMediaVideoPane_Video::storedBytes(BaseMedia *media) const
{
    // A medium that is no video yields empty bytes, and below an empty suffix, instead of failing.
    const auto *video = dynamic_cast<const MediaVideo *>(media);
    return video ? video->videoData() : QByteArray();
}

QString EditMediaVideoPane_Video::storedSuffix(BaseMedia *media) const
{
    const auto *video = dynamic_cast<const MediaVideo *>(media);
    return video ? video->suffix() : QString();
}

void EditMediaVideoPane_Video::addPictureArea(QVBoxLayout *layout)
{
    m_movieViewSuperView = new QWidget;
    m_movieViewSuperView->setMinimumHeight(40);
    // The area has no layout of its own, so its children are placed by hand; the filter reports
    // the resizes that call for this.
    m_movieViewSuperView->installEventFilter(this);
    m_movieView = new QVideoWidget(m_movieViewSuperView);
    m_movieView->setAspectRatioMode(Qt::KeepAspectRatio);
    // Stays hidden until frameDidChange knows a size to give it.
    m_movieView->hide();
    m_placeholder = new QLabel(m_movieViewSuperView);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setPixmap(
        QPixmap::fromImage(Images::imageNamed(u"MediaAddVideoIcon.png"_s, QSize(48, 48))));
    layout->addWidget(m_movieViewSuperView, 1);
}

void EditMediaVideoPane_Video::attachVideoOutput(QMediaPlayer *player)
{
    player->setVideoOutput(m_movieView.data());
    // Queued: the sink announces a new size while it holds its own lock, which videoSize() takes.
    connect(m_movieView->videoSink(), &QVideoSink::videoSizeChanged, this,
            &EditMediaVideoPane_Video::frameDidChange, Qt::QueuedConnection);
}

void EditMediaVideoPane_Video::movieDidLoad(bool)
{
    // The flag is not needed, since frameDidChange asks isLoaded() itself.
    frameDidChange();
}

QSize EditMediaVideoPane_Video::naturalSize() const
{
    if (!movie())
        return {};
    // The sink's size comes first; until it has one, the resolution from the film's metadata
    // serves. If that is missing too, toSize() returns an invalid size, which counts as empty.
    if (m_movieView && m_movieView->videoSink() && !m_movieView->videoSink()->videoSize().isEmpty())
        return m_movieView->videoSink()->videoSize();
    return movie()->metaData().value(QMediaMetaData::Resolution).toSize();
}

void EditMediaVideoPane_Video::frameDidChange()
{
    // A resize can arrive while addPictureArea is still creating the children, and a queued size
    // change after they are gone.
    if (!m_movieViewSuperView || !m_movieView || !m_placeholder)
        return;
    const QSize area = m_movieViewSuperView->size();
    m_placeholder->setGeometry(QRect(QPoint(0, 0), area));
    const QRect frame = isLoaded() ? fittedMovieRect(naturalSize(), area) : QRect();
    // Without a film of known size the placeholder stands there instead.
    if (frame.isEmpty()) {
        m_movieView->hide();
        m_placeholder->show();
        return;
    }
    m_placeholder->hide();
    m_movieView->setGeometry(frame);
    m_movieView->show();
}

bool EditMediaVideoPane_Video::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched, not consumed; the base class still decides the result.
    if (watched == m_movieViewSuperView && event->type() == QEvent::Resize)
        frameDidChange();
    return EditMediaPlayer::eventFilter(watched, event);
}
