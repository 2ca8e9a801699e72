#pragma once
// The media editors' list of the objects the edited medium is linked to (its MediaRelationsObject
// answer), one row per relation, read through the medium's "mediaContainerRelations". Add links the
// medium to an object picked in the document, Remove drops a link (asking first before the last
// one, which deletes the medium and closes its editor), Edit opens the linked object's editor. The
// region column is there only where the pane allows regions.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include "app/panes/ButtonBarButton.h"
#include "app/ui/AlertBoxWidget.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include <QPointer>

class AlertBoxWidget;
class AquaSelectionContextualTableView;
class ArrayTableModel;
class BaseMedia;
class ButtonBarButton;
class MediaRelation;
class ObjectSelectionWidget;
class PreferenceSavingArrayController;

class SharedSubView_MediaRelations final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    SharedSubView_MediaRelations();
    ~SharedSubView_MediaRelations() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_MediaRelations.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    // The pane's medium; nullptr when it is gone.
    BaseMedia *mediaObject() const;

    void add(QWidget *sender);
    void addDidCommit();
    void remove(QWidget *sender);
    void removeAlertDidEnd();
    void edit();

    PreferenceSavingArrayController *arrayController() const { return m_relationsArrayController; }
    AquaSelectionContextualTableView *tableView() const { return m_tableView; }
    ArrayTableModel *tableModel() const { return m_tableModel; }
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }
    AlertBoxWidget *removeAlertBoxWidget() const { return m_removeAlertBoxWidget; }
    ObjectSelectionWidget *objectSelectionWidget() const { return m_objectSelectionWidget; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    MediaRelation *firstSelectedRelation() const;
    void updateButtons();

    PreferenceSavingArrayController *m_relationsArrayController = nullptr; // a child of the sub view
    ArrayTableModel *m_tableModel = nullptr;                               // a child of the sub view
    QPointer<AquaSelectionContextualTableView> m_tableView;
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
    QPointer<AlertBoxWidget> m_removeAlertBoxWidget;          // a child of the sub view while shown
    ObjectSelectionWidget *m_objectSelectionWidget = nullptr; // a child of the sub view
};
