#pragma once
// The media box of the editors: the media linked to the pane's object (its MediaObjectProtocol
// answer, a MediaContainer), read through the object's "mediaRelations", in ascending "order", in
// two tabs: a slide show of one medium at a time that can advance by itself every 5 seconds, and a
// list of the links. From it the user adds media (AddMediaController), removes and edits them,
// reorders the list by dragging rows ("mediaRelationURIs", this document's relations of this object
// only), drops files from the file manager onto it, bookmarks and labels them. Without an object it
// shows nothing and adds nothing.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
class ArrayTableModel;

#include "app/panes/ButtonBarButton.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/media/MediaSlidingImageView.h"
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

class AddMediaController;
class AquaSelectionContextualTableView;
class BaseMedia;
class ButtonBarButton;
class ManagedObject;
class MediaContainer;
class MediaRelation;
class MediaSlidingImageView;
class PreferenceSavingArrayController;
class QLabel;
class QMenu;
class QMimeData;
class QStackedWidget;
class QTimer;
class QToolButton;

class SharedSubView_Media final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    SharedSubView_Media();
    ~SharedSubView_Media() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_Media.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;
    void subViewWillBeRemoved() override;
    QStringList typesForRecievingDrop() const override;
    Qt::DropAction validateDrop(const QMimeData *data) override;
    bool acceptDrop(const QMimeData *data) override;
    QString dropInformativeString() const override;

    // The pane's container; nullptr when the pane answers none or it is gone.
    MediaContainer *mediaContainer() const;

    // Links without any positive order get 500, 700, 900 … in the relationship's order.
    static void checkForOrderSetInMediaRelations(MediaContainer *container);
    // Every dragged relation of the container gets the order between its neighbours at the drop
    // above `row` of the sorted list (row = count: below the last). Nothing for one link or less.
    static void reorderRelations(MediaContainer *container, const QList<MediaRelation *> &dragged, int row);

    // Slide show.
    void startSlideshow();
    void stopSlideshow();
    void restartSlideshowIfRunning();
    void slideshowNext();
    void back();
    void next();
    bool isSlideshowRunning() const;

    // Tabs: 0 the slide show, 1 the list.
    void setSelectedSegment(int segment);
    int selectedSegment() const;

    // Actions of the buttons, menus and double clicks.
    void addMedia();
    void removeMedia();
    void editMedia();
    void didAddMedia(const QList<BaseMedia *> &media);
    // Adds the files in order; selects the last one's link when it made a medium.
    void addFiles(const QStringList &paths);
    void toggleBookmarked();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected);
    QMenu *contextMenuForSlidingView();

    // The list's drag: the relations of the rows, in the given order.
    QMimeData *mimeDataForRows(const QList<int> &rows) const;
    // A drop of the list's drag data above the row.
    bool acceptRowDrop(const QMimeData *data, int row);

    PreferenceSavingArrayController *arrayController() const { return m_mediaArrayController; }
    AquaSelectionContextualTableView *tableView() const { return m_mediaListTableView; }
    MediaSlidingImageView *slidingImageView() const { return m_firstMediaImageView; }
    QLabel *placeholderView() const { return m_firstMediaPlaceholderImageView; }
    AddMediaController *addMediaController() const { return m_addMediaController; }
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }
    QToolButton *segmentButton(int segment) const;
    QToolButton *backButton() const { return m_backButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QList<MediaRelation *> selectedRelations() const;

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    void showSelection();
    void updateButtons();
    void selectRelationOfMedia(BaseMedia *media);

    PreferenceSavingArrayController *m_mediaArrayController = nullptr; // a child of the sub view
    ArrayTableModel *m_tableModel = nullptr;                           // a child of the sub view
    QPointer<QStackedWidget> m_tabView;
    QPointer<MediaSlidingImageView> m_firstMediaImageView;
    QPointer<QLabel> m_firstMediaPlaceholderImageView;
    QPointer<AquaSelectionContextualTableView> m_mediaListTableView;
    QPointer<QToolButton> m_backButton;
    QPointer<QToolButton> m_nextButton;
    QTimer *m_slideshowTimer = nullptr;                 // a child of the sub view; active while the show runs
    AddMediaController *m_addMediaController = nullptr; // a child of the sub view
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
    QPointer<QWidget> m_segmentControl;
    QList<QPointer<QToolButton>> m_segments;
    int m_selectedSegment = 0;
    bool m_opened = false;
};
