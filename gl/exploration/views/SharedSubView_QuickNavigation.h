#pragma once
// The editors' quick-navigation sub view: the relatives of the edited person (the pane's
// personForQuickNavigation) in an exploration view, one generation up and down on the direct lines.
// A click selects nothing and a double click does not move the view: a double click on a relative's
// card opens that relative's person editor after the current editor, so the user walks the tree
// from editor to editor. It rebuilds on the next pass of the event loop whenever it is refreshed.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "gl/exploration/views/ExplorationView.h"

#include <QPointer>

class ExplorationView;
class ExplorationViewPerson;
class Person;

class SharedSubView_QuickNavigation final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    SharedSubView_QuickNavigation();
    ~SharedSubView_QuickNavigation() override;

    static QString subViewDisplayName();

    QString nibName() const override { return QStringLiteral("SharedSubView_QuickNavigation.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void subViewWillBeRemoved() override;

    // Shows the pane's current person, on the next pass of the event loop.
    Q_INVOKABLE void refreshExplorationViewContent();
    void refreshWithPerson(Person *person);
    void unhandledDoubleClickOnPerson(ExplorationViewPerson *card);

    ExplorationView *explorationView() const { return m_explorationView; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<ExplorationView> m_explorationView; // belongs to the content
};
