#pragma once
// One pane of the preference window: its view, toolbar label, interface-file name (also its toolbar
// identifier, unique within a window) and toolbar image. Subclasses with logic of their own are made
// by class name through registerPaneClass; an unknown class name gives a base pane.
//
// The pane owns its content view, also while the view sits in the preference window.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class VexPreferencePane : public QObject {
    Q_OBJECT
    // Also read and written by key, as the window does when it makes a pane by class name.
    Q_PROPERTY(QWidget *contentView READ contentView WRITE setContentView)
    Q_PROPERTY(QString paneName READ paneName WRITE setPaneName)
    Q_PROPERTY(QString nibName READ nibName WRITE setNibName)
    Q_PROPERTY(QImage icon READ icon WRITE setIcon)

public:
    using Factory = std::function<std::unique_ptr<VexPreferencePane>()>;

    VexPreferencePane();
    ~VexPreferencePane() override;

    QWidget *contentView() const;
    // Takes ownership of the view; an earlier view is deleted.
    void setContentView(QWidget *view);
    QString paneName() const { return m_paneName; }
    void setPaneName(const QString &paneName) { m_paneName = paneName; }
    QString nibName() const { return m_nibName; }
    void setNibName(const QString &nibName) { m_nibName = nibName; }
    QImage icon() const { return m_icon; }
    void setIcon(const QImage &icon) { m_icon = icon; }

    // Builds the interface file named by nibName with the pane as owner and makes the answered
    // widget the content view. Nothing happens without a nibName or when the name has no builder.
    virtual void loadNib();
    // Called after the view was put into the window, and at each opening while the pane is on show.
    virtual void update() {}
    // Called before the view leaves the window and when the window is about to close.
    virtual void paneWillBeRemoved() {}

    // Pane classes by name, for panes created by class name.
    static void registerPaneClass(const QString &className, Factory factory);
    // A new pane of the registered class; a base pane when no class of that name is registered.
    static std::unique_ptr<VexPreferencePane> createPaneOfClass(const QString &className);

private:
    QPointer<QWidget> m_contentView;
    QString m_paneName;
    QString m_nibName;
    QImage m_icon;
};
