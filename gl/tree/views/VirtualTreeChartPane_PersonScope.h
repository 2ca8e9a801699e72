#pragma once
// The "Virtual Tree" pane's list of the focused person's relatives in titled sections: parents,
// partners, children and brothers and sisters, once per family they share with the person.
// Choosing a relative focuses the tree on that relative, which lists the relatives anew.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/ui/AquaSelectionTopicTableView.h"

#include <QPointer>

class Person;

class VirtualTreeChartPane_PersonScope final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    VirtualTreeChartPane_PersonScope();
    ~VirtualTreeChartPane_PersonScope() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }

    QString nibName() const override { return QStringLiteral("VirtualTreeChartPane_PersonScope.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    // The relatives of the person, nothing selected; nullptr empties the list.
    void rebuildForPerson(Person *person);
    // Every row may be selected, titles included.
    bool shouldSelectRow(AquaSelectionTopicTableView_BaseRow *row) const;
    // A person row focuses the tree on its person; titles and no row change nothing.
    void selectedRow(AquaSelectionTopicTableView_BaseRow *row);

    AquaSelectionTopicTableView *tableView() const { return m_tableView; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<AquaSelectionTopicTableView> m_tableView;
};
