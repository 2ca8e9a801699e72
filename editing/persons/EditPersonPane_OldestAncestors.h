#pragma once
// The edited person's oldest known ancestors: those without parents of their own, grouped by the
// generation at which the walk first reached them (1 the parents, 2 the grandparents …). A click on
// a person row opens that ancestor's editor; no row ever shows as selected.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include "app/ui/AquaSelectionTopicTableView.h"
class AquaSelectionTopicTableView_BaseRow;
class Person;

class EditPersonPane_OldestAncestors final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    // Generations past this one are neither visited nor listed.
    static constexpr int maximumGeneration = 63;

    EditPersonPane_OldestAncestors();
    ~EditPersonPane_OldestAncestors() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditPersonPane_OldestAncestors.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    // Keys "001", "002" … (the generation, three digits) to the parentless ancestors reached there,
    // in the order found. Depth first, fathers before mothers; each person is visited once, so a
    // loop in the data ends at the first repeated person. The person itself is never listed.
    using Generations = QMap<QString, QList<Person *>>;
    static Generations findOldestAncestorsForPerson(Person *person);
    static void recursivlyAddOldestParentsForPerson(Person *person, Generations &generations,
                                                    QSet<const Person *> &alreadyTraversedPersons,
                                                    int generation);

    void buildRows();
    bool shouldSelectRow(AquaSelectionTopicTableView_BaseRow *row);
    AquaSelectionTopicTableView *tableView() const { return m_tableView; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    Person *personObject() const;

    QPointer<AquaSelectionTopicTableView> m_tableView;
};
