#pragma once
// The label box of the editors: a pop-up that shows and sets the label of the object the pane
// provides (LabelObjectProtocol), and the list of the other objects carrying the same label, read
// through the label's relationship; any of them opens in its own editor. A choice in the pop-up is
// written and processed at once. The box follows "LabelsChanged", which the label editor posts.

#include "editing/subviews/RelationshipListSubView.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPointer>

class BaseObject;
#include "app/panes/ButtonBarButton.h"
#include <QComboBox>

class SharedSubView_Label final : public RelationshipListSubView {
    Q_OBJECT
public:
    // The name of the notice the label editor sends after it changed the labels.
    static QString labelsChangedNotification() { return QStringLiteral("LabelsChanged"); }

    SharedSubView_Label();
    ~SharedSubView_Label() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_Label.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;
    // The edited object's label: the list shows its objects.
    ManagedObject *ownerObject() const override;

    BaseObject *labelledObject() const;
    QComboBox *labelsPopUpButton() const { return m_labelsPopUpButton; }
    ButtonBarButton *editObjectButton() const { return m_editButton; }

    // Rebuilds the pop-up from the document's labels and lists the objects of the object's label.
    void refreshPopUpLabelsButton();
    // The pop-up item at the index was chosen.
    void labelsPopupChanged(int index);
    // Opens the first selected other object in its editor; nothing for one that has none.
    void editObject();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    QWidget *buildContentView(const QString &nibName) override;
    void editSelected() override { editObject(); }

private:
    void updateEditButton();

    QPointer<QComboBox> m_labelsPopUpButton;
    QPointer<ButtonBarButton> m_editButton;
    ScopedObserver m_labelsChangedObserver;
};
