/*
 * Offers a panel of buttons for adding media to one container and carries out the action behind
 * each button. An action picks files, creates a URL entry, opens a recording or iPhoto sheet, or
 * shows a picker of existing media. Dialogs and sheets take time, so the container is looked up
 * again through liveContainer() before a result is stored in it. Picked files, new URLs, existing
 * media and audio or video recordings then take the same last two steps: they are ordered to the
 * back of the container and handed to notifyDelegateAboutAddedMedia().
 */
#include "editing/media/AddMediaController.h"

#include "app/ui/ButtonsOptionsWidget.h"
#include "app/ui/MediaSelectionWidget.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/RecordAudioSheet.h"
#include "editing/media/RecordPictureSheet.h"
#include "editing/media/RecordVideoSheet.h"
#include "editing/media/iPhotoPanel.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/MediaAudio.h"
#include "model/MediaContainer.h"
#include "model/MediaFiles.h"
#include "model/MediaPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

} // namespace

AddMediaController::AddMediaController(MediaContainer *mediaContainer, QWidget *windowForSheet,
                                       ObjectContext *context, QWidget *widgetRelationView, QObject *parent)
    : QObject(parent), m_mediaContainer(mediaContainer), m_windowForSheet(windowForSheet), m_context(context),
      m_widgetRelationView(widgetRelationView)
{
}

AddMediaController::~AddMediaController()
{
    // Both widgets are created on first use, so either may still be null here.
    if (m_createWidget)
        m_createWidget->close();
    if (m_mediaSelectionWidget)
        m_mediaSelectionWidget->close();
}

MediaContainer *AddMediaController::liveContainer() const
{
    // Callers test this for null and give up quietly. The answer holds only for the moment, so it
    // must not be kept across a dialog or sheet during which the container could be deleted.
    return PersonEditorActions::isLive(m_mediaContainer) ? m_mediaContainer : nullptr;
}

QWidget *AddMediaController::sheetWindow() const
{
    // The window given at construction wins; otherwise the one holding the relation view is used.
    // With neither, the result is null.
    if (m_windowForSheet)
        return m_windowForSheet;
    return m_widgetRelationView ? m_widgetRelationView->window() : nullptr;
}

void AddMediaController::open()
{
    if (!liveContainer())
        return;
    // The buttons are added only when there is no panel yet, so a second open() shows the same
    // panel again instead of doubling its rows.
    if (!m_createWidget) {
        m_createWidget = new ButtonsOptionsWidget(this);
        m_createWidget->setTitle(MediaEditing::string("_SharedSubView_Media_AddMediaWidgetTitle"));
        // One button of the panel. The action is a pointer to a member function, so two buttons
        // can share one method, as the picture and PDF buttons share addPicture().
        struct Way {
            const char *title;
            const char *image;
            void (AddMediaController::*action)();
            // Gap below the button, which forms the visible groups; 0 adds none. The first three
            // buttons have 0, 0 and 8, so they stand together and the PDF button starts the next
            // group.
            int spacingAfter;
        };
        const Way ways[] = {
            {"_SharedSubView_Media_AddPictureButton", "MediaAddPictureIcon.png",
             &AddMediaController::addPicture, 0},
            {"_SharedSubView_Media_AddPictureFromIPhotoButton", "MediaAddPictureFromIPhotoIcon.png",
             &AddMediaController::addFromIPhotoPicture, 0},
            {"_SharedSubView_Media_RecordPictureButton", "MediaRecordPictureIcon.png",
             &AddMediaController::recordPicture, 8},
            {"_SharedSubView_Media_AddPDFButton", "MediaAddPDFIcon.png", &AddMediaController::addPicture, 8},
            {"_SharedSubView_Media_AddAudioButton", "MediaAddAudioIcon.png", &AddMediaController::addAudio,
             0},
            {"_SharedSubView_Media_RecordAudioButton", "MediaRecordAudioIcon.png",
             &AddMediaController::recordAudio, 8},
            {"_SharedSubView_Media_AddVideoButton", "MediaAddVideoIcon.png", &AddMediaController::addVideo,
             0},
            {"_SharedSubView_Media_RecordVideoButton", "MediaRecordVideoIcon.png",
             &AddMediaController::recordVideo, 8},
            {"_SharedSubView_Media_AddURLButton", "MediaAddURLIcon.png", &AddMediaController::addURL, 18},
            {"_SharedSubView_Media_AddExistingMedia", "MediaAddExistingMediaIcon.png",
             &AddMediaController::addExistingMedia, 0},
        };
        for (const Way &way : ways) {
            // The pointer is copied into the lambda because the table is local to open() and is
            // gone by the time a button is pressed.
            const auto action = way.action;
            m_createWidget->addButtonWithTitle(MediaEditing::string(way.title),
                                               Images::imageNamed(QString::fromLatin1(way.image)),
                                               [this, action] { (this->*action)(); });
            if (way.spacingAfter)
                m_createWidget->insertSpacing(way.spacingAfter);
        }
    }
    m_createWidget->showAttachedToView(m_widgetRelationView, QSize(-1, -1), 0);
}

void AddMediaController::closePanel()
{
    if (m_createWidget)
        m_createWidget->close();
}

void AddMediaController::addPicture()
{
    closePanel();
    MediaEditing::FileRequest request;
    request.multiple = true;
    // Picture files first; any file stays one choice away (a picture may have an odd name).
    request.suffixes = MediaEditing::pictureSuffixes();
    request.alsoAnyFile = true;
    const QStringList paths = MediaEditing::chooseFiles(sheetWindow(), request);
    // Accepted and refused files are collected separately, so that several files lead to one
    // notification and one message. With three files of which the second is refused, the delegate
    // gets two pictures in a single call and the message gets one reason.
    QList<BaseMedia *> added;
    QStringList refused;
    for (const QString &path : paths) {
        // Asked again for each file. If the container is gone midway, the method ends at once,
        // with neither notification nor message.
        MediaContainer *container = liveContainer();
        if (!container)
            return;
        QString why;
        if (MediaPicture *picture = MediaFiles::createPicture(*container, path, &why)) {
            container->orderMediaToBack(picture);
            added.append(picture);
        } else {
            refused.append(why);
        }
    }
    notifyDelegateAboutAddedMedia(added);
    MediaEditing::tellRefusedFiles(sheetWindow(), refused);
}

void AddMediaController::addFromIPhotoPicture()
{
    closePanel();
    if (!liveContainer())
        return;
    auto panel = BaseSheet::create<iPhotoPanel>();
    // The callback can run after this controller has been destroyed. The QPointer is null by then,
    // and the result is dropped.
    panel->openSheetWithWindow(sheetWindow(),
                               [self = QPointer<AddMediaController>(this)](const QString &path) {
                                   if (self)
                                       self->iPhotoPanelDidEnd(path);
                               });
}

void AddMediaController::iPhotoPanelDidEnd(const QString &path)
{
    MediaContainer *container = liveContainer();
    // An empty path means there is no picture to add, so it ends without a refusal message.
    if (path.isEmpty() || !container)
        return;
    QString why;
    if (MediaPicture *picture = MediaFiles::createPicture(*container, path, &why)) {
        container->orderMediaToBack(picture);
        notifyDelegateAboutAddedMedia({picture});
    } else {
        MediaEditing::tellRefusedFiles(sheetWindow(), {why});
    }
}

void AddMediaController::recordPicture()
{
    MediaContainer *container = liveContainer();
    if (!container)
        return;
    auto sheet = BaseSheet::create<RecordPictureSheet>();
    sheet->openSheetWithSheetWindow(sheetWindow(), container);
    closePanel();
}

void AddMediaController::recordAudio()
{
    MediaContainer *container = liveContainer();
    if (!container)
        return;
    auto sheet = BaseSheet::create<RecordAudioSheet>();
    // The sheet may outlive the controller, hence the guarded pointer instead of a plain this.
    sheet->setDelegate([self = QPointer<AddMediaController>(this)](BaseMedia *media) {
        if (self)
            self->recordingSheetDidAddMedia(media);
    });
    sheet->openSheetWithSheetWindow(sheetWindow(), container);
    closePanel();
}

void AddMediaController::recordVideo()
{
    closePanel();
    MediaContainer *container = liveContainer();
    if (!container)
        return;
    auto sheet = BaseSheet::create<RecordVideoSheet>();
    sheet->setDelegate([self = QPointer<AddMediaController>(this)](BaseMedia *media) {
        if (self)
            self->recordingSheetDidAddMedia(media);
    });
    sheet->openSheetWithSheetWindow(sheetWindow(), container);
}

void AddMediaController::recordingSheetDidAddMedia(BaseMedia *media)
{
    // Time has passed since the sheet was opened, so both the container and the reported medium
    // are checked before either is used.
    MediaContainer *container = liveContainer();
    if (!container || !PersonEditorActions::isLive(media))
        return;
    container->orderMediaToBack(media);
    notifyDelegateAboutAddedMedia({media});
}

void AddMediaController::addAudio()
{
    MediaEditing::FileRequest request;
    request.suffixes = {u"wav"_s, u"mp3"_s, u"mp4"_s, u"mpa"_s, u"mov"_s};
    const QStringList paths = MediaEditing::chooseFiles(sheetWindow(), request);
    // Looked up only after the file dialog has returned, since the container may have been deleted
    // while it was open.
    MediaContainer *container = liveContainer();
    if (paths.isEmpty() || !container)
        return;
    QString why;
    // Only the first chosen path is used. On failure createAudio() returns null and the reason in
    // why is shown to the user.
    if (MediaAudio *audio = MediaFiles::createAudio(*container, paths.front(), &why)) {
        container->orderMediaToBack(audio);
        notifyDelegateAboutAddedMedia({audio});
    } else {
        MediaEditing::tellRefusedFiles(sheetWindow(), {why});
    }
}

void AddMediaController::addVideo()
{
    // No suffixes are set here, so an unsuitable file is turned down by createVideo() and not by
    // this request.
    const QStringList paths = MediaEditing::chooseFiles(sheetWindow(), MediaEditing::FileRequest());
    MediaContainer *container = liveContainer();
    if (paths.isEmpty() || !container)
        return;
    QString why;
    if (MediaVideo *video = MediaFiles::createVideo(*container, paths.front(), &why)) {
        container->orderMediaToBack(video);
        notifyDelegateAboutAddedMedia({video});
    } else {
        MediaEditing::tellRefusedFiles(sheetWindow(), {why});
    }
}

void AddMediaController::addURL()
{
    MediaContainer *container = liveContainer();
    if (!container)
        return;
    MediaURL *url = container->createNewMediaURL();
    // Closes the panel even when no URL entry could be created.
    closePanel();
    if (!url)
        return;
    container->orderMediaToBack(url);
    notifyDelegateAboutAddedMedia({url});
}

void AddMediaController::addExistingMedia()
{
    if (!m_context || !liveContainer())
        return;
    // The picker is built once and kept, so its commit action is set only once too.
    if (!m_mediaSelectionWidget) {
        m_mediaSelectionWidget = new MediaSelectionWidget(m_context, this);
        m_mediaSelectionWidget->setCommitAction([this] { selectMediaDidCommit(); });
    }
    m_mediaSelectionWidget->showAttachedToView(m_widgetRelationView, QSize(300, 500), 0);
}

void AddMediaController::selectMediaDidCommit()
{
    MediaContainer *container = liveContainer();
    BaseMedia *media = m_mediaSelectionWidget ? m_mediaSelectionWidget->selectedMedia() : nullptr;
    // The picker lists this document's media only; anything else, or a deleted one, adds nothing.
    if (!container || !PersonEditorActions::isLive(media) || media->context() != container->context())
        return;
    // An existing medium must first be attached to this container. If addMedia() declines, the
    // order stays as it is and the delegate hears nothing.
    if (!container->addMedia(media))
        return;
    container->orderMediaToBack(media);
    notifyDelegateAboutAddedMedia({media});
}

void AddMediaController::notifyDelegateAboutAddedMedia(const QList<BaseMedia *> &media)
{
    // addPicture() arrives here with an empty list when the dialog was cancelled or every file was
    // refused; front() below needs at least one element.
    if (media.isEmpty())
        return;
    // Pending changes are processed before the delegate runs, so it is not called with them still
    // outstanding. The first medium's context serves for the whole list, because all its entries
    // were added to the same container.
    if (ObjectContext *context = media.front()->context())
        context->processPendingChanges();
    if (m_delegate)
        m_delegate(media);
}
