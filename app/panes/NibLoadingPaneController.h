#pragma once
// A controller with an interface: the interface named by nibName() is built in code, once, by the
// controller (buildInterface), and its content view is installed either as the document of an outer
// scroll view or inside a plain container view, with an optional bar above it. The controller owns
// its content view while it is not installed and deletes it (and the bar) when destroyed; the
// container and scroll views are not owned.

#include "app/panes/PreferenceSavingPaneController.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>

class QScrollArea;
class QWidget;

class NibLoadingPaneController : public PreferenceSavingPaneController {
    Q_OBJECT
public:
    NibLoadingPaneController();
    ~NibLoadingPaneController() override;

    // Builds the interface once. Without one: logs "Nib named '<name>' failed loading from Class <class>"
    // and the controller stays without content (false).
    bool loadNib();
    bool nibHasBeenLoaded() const { return m_nibHasBeenLoaded; }

    QWidget *containerView() const { return m_containerView; }
    QScrollArea *scrollContainerView() const { return m_scrollContainerView; }
    QWidget *contentView() const { return m_contentView; }
    QWidget *topBar() const { return m_topBar; }

    // Remember the view, build the interface, install, enable the bindings. false when nothing was
    // installed (no content, or the content is shown elsewhere).
    bool addAsSubViewToScrollView(QScrollArea *scrollView);
    bool addAsSubViewToContainerView(QWidget *view);
    // Takes the content out of its view and removes the bar; the content is kept for a later install.
    void removeFromSuperView();

    // Hooks.
    virtual QString nibName() const;
    virtual void nibDidLoad();
    virtual void contentViewDidAddToSuperView();
    // Passes the call on to a content view that is a PaneContentView.
    virtual void contentViewWillBeRemovedFromSuperView();
    // A new bar to show above the content (the controller takes it over), or nullptr.
    virtual QWidget *topBarAboveContentView();

protected:
    // Builds the interface of that name and answers its content view, which the controller takes
    // over; nullptr when the controller has no interface of that name.
    virtual QWidget *buildInterface(const QString &nibName);

    bool addAsSubViewToScrollContainerView();
    bool addAsSubViewToContainerView();

private:
    bool loadAndInstall(const std::function<bool()> &install);
    void takeNewTopBar();

    QPointer<QWidget> m_containerView;
    QPointer<QScrollArea> m_scrollContainerView;
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_topBar;
    bool m_nibHasBeenLoaded = false;
};
