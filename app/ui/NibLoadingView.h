#pragma once
// A view that fills a superview and shows the content view of an interface file of its own: a
// subclass names the file (nibName) and finishes it in nibDidLoad. The interface is built once;
// its content view is a child of this view and goes with it.
//
// Two-step making, as virtual hooks cannot run from a constructor: construct, then
// initWithSuperview. A file that cannot be loaded leaves the view empty and outside the superview
// (and logs it); the caller still owns the view then.

#include <QPointer>
#include <QString>
#include <QWidget>

class NibLoadingView : public QWidget {
    Q_OBJECT
public:
    NibLoadingView();
    ~NibLoadingView() override;

    // Takes the superview's size and follows it, loads the interface and, when it loaded, becomes a
    // child of the superview (which then owns it).
    void initWithSuperview(QWidget *superview);

    // Hooks; the base names no file and does nothing.
    virtual QString nibName() const { return {}; }
    virtual void nibDidLoad() {}
    // Right after the content view was placed inside this view.
    virtual void contentViewDidAddToSuperView() {}
    // Right before the content view is taken out.
    virtual void contentViewWillBeRemovedFromSuperView() {}

    // Builds the interface once: the content view fills this view.
    void loadNib();
    // Takes the content view out (telling the hook) and leaves the superview.
    void removeFromSuperview();

    QWidget *contentView() const { return m_contentView; }
    bool nibHasBeenLoaded() const { return m_nibHasBeenLoaded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_followedSuperview;
    bool m_nibHasBeenLoaded = false;
};
