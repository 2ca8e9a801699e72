#pragma once
// The sub view of the "Virtual Tree" pane that holds the 3D view: the view reads the pane's
// settings and the document through it, reports its layout runs to the pane, and tells it which
// box the pointer is over (that box is highlighted, its families around it marked) and which box
// was clicked or double clicked (the pane selects the person or opens the editor).

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "gl/tree/views/VirtualTree_3DView.h"

#include <QPointer>

class Person;
class VirtualTreeChartPane;

class VirtualTreeChartPane_MainView final : public BaseFunctionPaneContainerSubViewController,
                                            public VirtualTree_3DViewDelegate {
    Q_OBJECT
public:
    VirtualTreeChartPane_MainView();
    ~VirtualTreeChartPane_MainView() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("VirtualTreeChartPane_MainView.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    // Stops the layout before the view goes.
    void subViewWillBeRemoved() override;

    VirtualTree_3DView *mainView3DView() const { return m_view; }
    void boxHovered(VirtualTree_Person *box, VirtualTree_Person *previousBox) override;
    void boxClicked(VirtualTree_Person *box) override;
    void boxDoubleClicked(VirtualTree_Person *box) override;

protected:
    // The view: reports to the pane, its scene built, this sub view its delegate.
    QWidget *buildContentView(const QString &nibName) override;

private:
    VirtualTreeChartPane *treePane() const;
    // The box's person as the sub view's document context holds it; nullptr when it has none.
    Person *contextPerson(const VirtualTree_Person *box) const;

    // The pane's settings and the document, for the view.
    class Host final : public VirtualTree_3DViewHost {
    public:
        explicit Host(VirtualTreeChartPane_MainView &owner) : m_owner(owner) {}
        QVariant valueForKey(const QString &key) const override;
        ObjectContext *managedObjectContext() const override;

    private:
        VirtualTreeChartPane_MainView &m_owner;
    };

    Host m_host{*this};
    QPointer<VirtualTree_3DView> m_view; // belongs to the content
};
