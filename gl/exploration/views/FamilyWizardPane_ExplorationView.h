#pragma once
// The family wizard's sub view that holds the exploration view: the document's context, the pane
// as delegate and its plus button; everything else keeps the view's own defaults (a click selects,
// a double click moves the view to the clicked person).

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "gl/exploration/views/ExplorationView.h"

#include <QPointer>

class ExplorationView;

class FamilyWizardPane_ExplorationView final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    FamilyWizardPane_ExplorationView();
    ~FamilyWizardPane_ExplorationView() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("FamilyWizardPane_ExplorationView.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    // Stops the view's frames before the sub view goes.
    void subViewWillBeRemoved() override;

    ExplorationView *explorationView() const { return m_explorationView; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<ExplorationView> m_explorationView; // belongs to the content
};
