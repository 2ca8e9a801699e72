#pragma once
// The preference window: a toolbar with one item per pane, in the order the panes were added,
// showing one pane at a time and fitting the window to the pane's view (the top edge and the
// horizontal middle stay where they were, as far as the window stays on the screen). Escape closes
// it. The window is built at the first open() from "PreferenceWindow.nib" and afterwards only
// hidden and shown again.
//
// The controller owns its panes and its window.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QMainWindow;
class QPropertyAnimation;
class QRect;
class QToolBar;
class VexPreferencePane;

class VexPreferenceWindowController final : public QObject {
    Q_OBJECT

public:
    explicit VexPreferenceWindowController(QObject *parent = nullptr);
    ~VexPreferenceWindowController() override;

    // nullptr until the first successful open().
    QToolBar *toolbar() const;
    QMainWindow *window() const;
    VexPreferencePane *currentPane() const { return m_currentPane; }
    // Every pane in the order of adding.
    QList<VexPreferencePane *> panes() const;

    // The first pane of that interface-file name, else nullptr.
    VexPreferencePane *paneForNibName(const QString &nibName) const;

    // Tells the current pane it goes, forgets it and empties the window's content view.
    void removeCurrentPane();
    // Shows the pane whose nibName is the identifier (the toolbar item's action); an unknown
    // identifier leaves the window empty.
    void selectionChanged(const QString &identifier);
    // Shows the window, building it at the first call; a window that cannot be built shows nothing
    // and the next call tries again.
    void open();

    // Adds a base pane and builds its interface at once; answers the new pane (owned here).
    VexPreferencePane *addPreferencePaneFromNibFileNamed(const QString &nibName, const QString &paneName,
                                                         const QImage &icon);
    // The same with a pane of the named class (a base pane when no such class is registered).
    VexPreferencePane *addPreferencePaneFromNibFileNamedAndPaneNameAndIconAndCustomPaneClassName(
        const QString &nibName, const QString &paneName, const QImage &icon, const QString &className);

    // Adds the library's update pane (its own name, interface and icon) and builds its interface;
    // answers the pane (owned here).
    VexPreferencePane *addAutoUpdatePrefPane();

    // The toolbar's item identifiers: allowed, shown by default and selectable are all the nibName of
    // every pane in the order of adding.
    QStringList toolbarAllowedItemIdentifiers() const;
    QStringList toolbarDefaultItemIdentifiers() const;
    QStringList toolbarSelectableItemIdentifiers() const;
    // A new toolbar item for the pane of that nibName (its label, image and selectionChanged() as
    // action), owned by `parent`; nullptr when no pane has that nibName.
    QAction *toolbarItemForItemIdentifier(const QString &identifier, QObject *parent);

    // The height the toolbar adds to the window (0 while it is hidden).
    int toolbarHeight() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowWillClose();
    QStringList paneNibNames() const;
    // Moves the window to the frame, animated while it is on screen.
    void setWindowFrame(const QRect &frame);
    void applyWindowFrame(const QRect &frame);
    // The frame moved (not resized) to lie within the screen's available area.
    QRect fittedToScreen(QRect frame) const;
    // Ends a running frame change at its end frame.
    void finishFrameAnimation();

    QPointer<QMainWindow> m_preferenceWindow;
    QPointer<QToolBar> m_toolbar;
    // Owned by the toolbar and the window, which may go before the controller.
    QPointer<QActionGroup> m_toolbarItems;
    QPointer<QPropertyAnimation> m_frameAnimation;
    VexPreferencePane *m_currentPane = nullptr; // owned by m_panes
    std::vector<std::unique_ptr<VexPreferencePane>> m_panes;
};
