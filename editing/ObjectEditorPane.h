#pragma once
// The base of the editors built from sub views (person, person event, person fact): the edited
// object is read from the description under one key every time; the layout (which sub views are
// available, which open, where each sits in the grid) is a table a subclass gives, of which only
// the sub views whose classes are registered are offered. An editor whose object is missing or gets
// deleted takes itself off the path; pending edits are committed before the pane goes.

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"

#include "platform/store/ObjectContext.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class ButtonBar;
class ManagedObject;
class ObjectContext;

class ObjectEditorPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    // One sub view of the layout: its class name, its default grid path (empty: the grid's own
    // rule) and whether a fresh pane opens it.
    struct SubViewPlace {
        QString name;
        QString layoutGridPath;
        bool open = true;
    };

    ObjectEditorPane(std::shared_ptr<FunctionPaneDescription> description, QString objectKey);
    ~ObjectEditorPane() override;

    // The object under the key, or nullptr when it is missing, deleted or out of its context.
    ManagedObject *editedObject() const;
    static ManagedObject *objectInDescription(const FunctionPaneDescription &description, const QString &key);

    bool outerScrollViewForPane() const override { return true; }
    ManagedObject *objectToObserveForDisplayNameChange() const override { return editedObject(); }
    QVariant defaultValueForKey(const QString &key) const override;
    void nibDidLoad() override;
    void contentViewWillBeRemovedFromSuperView() override;

    // The registered sub views of the layout, in its order.
    QStringList availableSubViewNames() const;
    QStringList openSubViewNames() const;

    // The bottom-bar button that opens the chart or report pane of that name.
    ButtonBarButton *buttonForPane(const QString &paneName) const;

protected:
    virtual QList<SubViewPlace> subViewPlaces() const = 0;
    // The order in which a fresh pane opens its sub views when it differs from the places' order:
    // names of open places; the ones it leaves out follow in the places' order. Empty by default.
    virtual QStringList openSubViewOrder() const { return {}; }
    QWidget *buildInterface(const QString &nibName) override;
    // Takes the pane off the path on the next pass of the event loop when the object is gone.
    void removeIfObjectIsGone();
    // A chart or report button (30 wide): enabled while the object is there and the pane is part
    // of the program.
    void addPaneButton(ButtonBar *bar, const char *image, const QString &paneName, const char *toolTipKey,
                       std::function<void()> open);
    // Opens the pane of that name on top of the editor with the object under the key; nothing
    // when no such pane is registered.
    void appendPaneWithObject(const QString &paneName, const QString &key, ManagedObject *object);

private:
    QString m_objectKey;
    quint64 m_changeObserver = 0;
    QPointer<ObjectContext> m_observedContext; // a pane may be deleted after its document
    bool m_removalScheduled = false;
    QList<QPair<QString, QPointer<ButtonBarButton>>> m_paneButtons;
};
