#pragma once
// Attaches media to one container through a floating panel of buttons, one per way of adding:
// picture or PDF files, a picture of the photo library, a camera snapshot, a sound file or
// recording, a video file or recording, a new web link, or a medium the document already has
// (through the media picker). Every new medium is linked to the container, put behind
// its other media and reported to the owner in one call. The panel and the picker are made on first
// use and kept; the controller closes them when it goes. Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class BaseMedia;
class ButtonsOptionsWidget;
class MediaContainer;
class MediaSelectionWidget;
class ObjectContext;
class QWidget;

class AddMediaController final : public QObject {
    Q_OBJECT
public:
    // The container is not owned (the context owns it); window and view only point. Without a
    // window the view's window is used.
    AddMediaController(MediaContainer *mediaContainer, QWidget *windowForSheet, ObjectContext *context,
                       QWidget *widgetRelationView, QObject *parent = nullptr);
    ~AddMediaController() override;

    using Delegate = std::function<void(const QList<BaseMedia *> &media)>;
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }

    // Builds the panel on first use and shows it beside the view.
    void open();
    ButtonsOptionsWidget *createWidget() const { return m_createWidget; }
    MediaSelectionWidget *mediaSelectionWidget() const { return m_mediaSelectionWidget; }

    // The ways of adding (the panel's buttons).
    void addPicture();
    void addFromIPhotoPicture();
    void recordPicture();
    void addAudio();
    void recordAudio();
    void addVideo();
    void recordVideo();
    void addURL();
    void addExistingMedia();
    // The picker's commit: links the chosen medium.
    void selectMediaDidCommit();
    // The photo library's choice (empty: none) and the recording sheets' new medium.
    void iPhotoPanelDidEnd(const QString &path);
    void recordingSheetDidAddMedia(BaseMedia *media);

private:
    MediaContainer *liveContainer() const;
    // The window the file choosers belong to: the one given, else the view's.
    QWidget *sheetWindow() const;
    void closePanel();
    void notifyDelegateAboutAddedMedia(const QList<BaseMedia *> &media);

    MediaContainer *m_mediaContainer;
    QPointer<QWidget> m_windowForSheet;
    QPointer<ObjectContext> m_context;
    QPointer<QWidget> m_widgetRelationView;
    Delegate m_delegate;
    ButtonsOptionsWidget *m_createWidget = nullptr;         // a child of the controller
    MediaSelectionWidget *m_mediaSelectionWidget = nullptr; // a child of the controller
};
