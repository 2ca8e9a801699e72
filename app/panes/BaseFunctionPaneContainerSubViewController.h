#pragma once
// The base of every sub view that a pane arranges in its layout grid. One instance controls one sub
// view: a frame (title or tab bar, close button, optional bottom button bar) and the sub view's own
// content, which a subclass builds in buildContentView for its nibName. Preferences are kept per
// pane and sub view under "<pane's saving name>_<sub-view class>_<key>"; a key without a stored
// value takes the sub view's default, then the pane's default for "<sub-view class>_<key>".
//
// Sub-view classes are made by name through SubViewControllerRegistry; the container view owns the
// controllers, the controller owns its frame (and through it the content) while the frame has no
// parent widget, and the frame's parent owns it once it is placed.

#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/panes/PreferenceSavingPaneController.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class BaseFunctionPaneController;
class ButtonBar;
class FunctionPaneContainerView;
class FunctionPaneLayoutGridLeafNode;
class FunctionPaneSubViewContainerView;
class ObjectContext;
class QEvent;
class QMimeData;

class BaseFunctionPaneContainerSubViewController : public PreferenceSavingPaneController {
    Q_OBJECT
public:
    BaseFunctionPaneContainerSubViewController();
    ~BaseFunctionPaneContainerSubViewController() override;

    // Class operations; subclasses hide them and the registry reads them.
    static QString subViewDisplayName(); // "No Display Name set!"
    static bool canClose();              // true
    static bool canBeMoved();            // true

    // Remembers the container, loads the frame and the content and fills the bottom bar, which is
    // removed when it gets no items (the content then reaches the frame's bottom). Called once by
    // whoever made the controller, before it is placed.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView *containerView);
    void loadContainerViewNib();
    void loadContentViewNib();

    // Shows or hides the content and bar as the leaf's frontmost changed.
    void layoutGridLeafNodeChangedFrontmostController();

    // The content view (not the frame's content area).
    QWidget *containerView() const { return m_contentView; }
    QWidget *contentView() const { return m_contentView; }
    // The frame view; nullptr before loadContainerViewNib.
    FunctionPaneSubViewContainerView *view() const { return m_subView; }
    // The frame's area that receives the content.
    QWidget *contentArea() const { return m_contentArea; }
    FunctionPaneContainerView *functionPaneContainerView() const { return m_functionPaneContainerView; }
    BaseFunctionPaneController *functionPane() const;
    ObjectContext *managedObjectContext() const;
    ButtonBar *bottomButtonBar() const { return m_bottomButtonBar; }
    virtual bool drawBackgroundWithGradient() const;

    // Closes this sub view through the container (by class name).
    void closeButton();
    void setContainerFrame(const QRectF &rect);
    QRectF containerFrame() const;
    QWidget *firstKeyView() const { return m_firstKeyView; }
    QWidget *lastKeyView() const { return m_lastKeyView; }

    // Visual order: negative when this one comes first (higher, then further left; in one stack by
    // stack position), positive after, 0 for the same place.
    int compareViewOrdering(const BaseFunctionPaneContainerSubViewController &other) const;

    QVariant defaultValueForKeyFromFunctionPane(const QString &key) const;
    QVariant valueForKey(const QString &key) const override;
    QString globalKeyForKey(const QString &key) const override;
    // "minFrameSize" {200, 150} and "maxFrameSize" without limit; nothing else.
    QVariant defaultValueForKey(const QString &key) const override;

    void setLayoutGridLeafNode(FunctionPaneLayoutGridLeafNode *leaf) { m_leaf = leaf; }
    FunctionPaneLayoutGridLeafNode *layoutGridLeafNode() const { return m_leaf; }
    void saveLayoutGridPath();
    void resetLayoutGridPath();

    // During keyboard navigation: the digit 1 to 9 presses that button of the bottom bar, counting
    // buttons only; a disabled button does nothing. true when a button was pressed.
    bool handleEvent(QEvent *event);

    virtual QString nibName() const;
    // -1 shows no count.
    void setNumberOfItemsForDisplayName(int count);
    int numberOfItemsForDisplayName() const { return m_numberOfItems; }
    // The registered class's display name; a sub view whose title follows its content overrides it.
    virtual QString displayName() const;
    bool classCanClose() const;
    bool classCanBeMoved() const;

    // Hooks.
    virtual void populateBottomButtonBar();
    virtual void subViewWillBeRemoved();
    // Data drops: MIME types accepted (none), the action offered, the drop, the text shown meanwhile.
    virtual QStringList typesForRecievingDrop() const;
    virtual Qt::DropAction validateDrop(const QMimeData *data);
    virtual bool acceptDrop(const QMimeData *data);
    virtual QString dropInformativeString() const;

protected:
    // The content of the interface named nibName (the controller takes it over), or nullptr for none;
    // a subclass sets its first and last key views here.
    virtual QWidget *buildContentView(const QString &nibName);
    void setFirstKeyView(QWidget *view) { m_firstKeyView = view; }
    void setLastKeyView(QWidget *view) { m_lastKeyView = view; }

private:
    QPointer<FunctionPaneContainerView> m_functionPaneContainerView;
    QPointer<FunctionPaneSubViewContainerView> m_subView;
    QPointer<QWidget> m_contentArea;
    QPointer<ButtonBar> m_bottomButtonBar;
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_firstKeyView;
    QPointer<QWidget> m_lastKeyView;
    FunctionPaneLayoutGridLeafNode *m_leaf = nullptr;
    int m_numberOfItems = -1;
};
