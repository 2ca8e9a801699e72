#pragma once
// The media browser: every picture, film and recording linked in the document, as tilted tiles in
// a grid that scrolls sideways (MediaBrowserView), each with a badge naming the kind of its owner.
// Its options choose the owners and kinds shown, whether a picture shows only its owner's region,
// the sort order (document order, by date, by name) and the background; every change rebuilds the
// grid. The bottom bar's spinner turns while thumbnails load. Web links have no tile.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "editing/media/MediaBrowserView.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

class ObjectContext;

// The spinner of the bottom bar: an arc that goes round while it animates, hidden while stopped.
class MediaBrowserPane_ProgressIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit MediaBrowserPane_ProgressIndicator(QWidget *parent = nullptr);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

class MediaBrowserPane final : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    explicit MediaBrowserPane(std::shared_ptr<FunctionPaneDescription> description);
    ~MediaBrowserPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("MediaBrowserPane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 9; }
    bool showAvailableSubViewsPopUpButtonIfAvailable() const override { return false; }
    void populateBottomButtonBar(ButtonBar *bar) override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    QVariant defaultValueForKey(const QString &key) const override;
    QWidget *mainContentView() const override;
    // The view forgets the pane and stops loading before the pane leaves its window.
    void contentViewWillBeRemovedFromSuperView() override;
    // Back in a window (a return along the path): the view knows the pane again and loads on.
    void contentViewDidAddToSuperView() override;

    ObjectContext *managedObjectContext() const;
    MediaBrowserView *mediaBrowserView() const { return m_mediaBrowserView; }
    QScrollArea *scrollView() const { return m_scrollView; }
    MediaBrowserPane_ProgressIndicator *progressIndicator() const { return m_progressIndicator; }
    void showProgressIndicator();
    void hideProgressIndicator();

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QWidget *buildOptionsView();

    QPointer<MediaBrowserView> m_mediaBrowserView;
    QPointer<QScrollArea> m_scrollView;
    QPointer<MediaBrowserPane_ProgressIndicator> m_progressIndicator; // belongs to the bar
};
