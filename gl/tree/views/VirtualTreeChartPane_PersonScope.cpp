/*
 * Collects a person's relatives from the families the person belongs to and shows them as title
 * and person rows. rebuildForPerson gathers the groups, sorts the children of each family by birth
 * date and hands the finished rows to the table. A chosen row comes back through the delegate set
 * in buildContentView to selectedRow, which passes its person to the pane. The table must have
 * been built before a rebuild has any effect.
 */
#include "gl/tree/views/VirtualTreeChartPane_PersonScope.h"

#include "app/ui/AquaSelectionTopicTableView.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"

#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Oldest first; persons without a birth date before all others, as they compare lowest.
QList<Person *> sortedByBirthDate(QList<Person *> persons)
{
    // Two persons without a date compare as equal, which keeps the ordering consistent, and the
    // stable sort leaves them in their given order. For example 1950, no date, 1920 becomes no
    // date, 1920, 1950.
    std::stable_sort(persons.begin(), persons.end(), [](const Person *a, const Person *b) {
        const QDateTime da = a->birthDateAsDate(), db = b->birthDateAsDate();
        if (!da.isValid() || !db.isValid())
            return !da.isValid() && db.isValid();
        return da < db;
    });
    return persons;
}

} // namespace

VirtualTreeChartPane_PersonScope::VirtualTreeChartPane_PersonScope() = default;

VirtualTreeChartPane_PersonScope::~VirtualTreeChartPane_PersonScope()
{
    // The delegate's lambdas capture this sub view, so they must be gone before it is. The
    // QPointer is null if the table was deleted first.
    if (m_tableView)
        m_tableView->removeDelegateAndDataSource();
}

QString VirtualTreeChartPane_PersonScope::subViewDisplayName()
{
    return localizedString(u"_VirtualTreeChartPane_PersonScopeName"_s);
}

QVariant VirtualTreeChartPane_PersonScope::defaultValueForKey(const QString &key) const
{
    if (QVariant size = VirtualTreeChartPane::listSubViewFrameSize(key); size.isValid())
        return size;
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *VirtualTreeChartPane_PersonScope::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new AquaSelectionTopicTableView(content);
    m_tableView->setObjectName(u"relativesTableView"_s);
    AquaSelectionTopicTableView::Delegate delegate;
    delegate.shouldSelectRow = [this](AquaSelectionTopicTableView_BaseRow *row) {
        return shouldSelectRow(row);
    };
    delegate.selectedRow = [this](AquaSelectionTopicTableView_BaseRow *row) { selectedRow(row); };
    m_tableView->setTopicTableViewDelegate(std::move(delegate));
    layout->addWidget(m_tableView);
    setFirstKeyView(m_tableView);
    setLastKeyView(m_tableView);
    return content;
}

void VirtualTreeChartPane_PersonScope::rebuildForPerson(Person *person)
{
    if (!m_tableView)
        return;
    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> rows;
    // Adds a title and its person rows, or nothing for an empty group, so no title stands alone.
    // Only the first row under a title draws the top shadow: two children give a title, a row with
    // it and a row without.
    const auto section = [&](const QString &titleKey, const QList<Person *> &persons) {
        if (persons.isEmpty())
            return;
        rows.push_back(
            std::make_unique<AquaSelectionTopicTableView_TopicRow>(m_tableView, localizedString(titleKey)));
        bool first = true;
        for (Person *relative : persons) {
            auto row = std::make_unique<AquaSelectionTopicTableView_PersonRow>(m_tableView, relative);
            row->setDrawTopOverhangShadow(first);
            first = false;
            rows.push_back(std::move(row));
        }
    };
    if (person) {
        const QList<Family *> asChild = person->familiesWithPersonAsChild();
        const QList<Family *> asParent = person->familiesWithPersonAsParent();
        QList<Person *> parents, partners, children, siblings;
        for (const Family *family : asChild) {
            // Either parent may be missing from a family, and a null one gets no row.
            for (Person *parent : {family->man(), family->woman()})
                if (parent)
                    parents.append(parent);
        }
        for (const Family *family : asParent) {
            if (Person *partner = family->partnerForPerson(person))
                partners.append(partner);
            // Sorted within each family, not across them: children born 1950 and 1960 in one
            // family and 1955 in the next are listed as 1950, 1960, 1955.
            children.append(sortedByBirthDate(family->allChildsInFamily()));
        }
        for (const Family *family : asChild) {
            for (Person *sibling : sortedByBirthDate(family->allChildsInFamily()))
                if (sibling != person)
                    siblings.append(sibling);
        }
        section(u"_Common_Parents"_s, parents);
        section(u"_Common_Partners"_s, partners);
        section(u"_Common_Children"_s, children);
        section(u"_Common_BrothersAndSisters"_s, siblings);
    }
    // Runs for nullptr as well: the empty vector then replaces the old rows.
    m_tableView->setItems(std::move(rows));
}

bool VirtualTreeChartPane_PersonScope::shouldSelectRow(AquaSelectionTopicTableView_BaseRow *) const
{
    return true;
}

void VirtualTreeChartPane_PersonScope::selectedRow(AquaSelectionTopicTableView_BaseRow *row)
{
    auto *personRow = dynamic_cast<AquaSelectionTopicTableView_PersonRow *>(row);
    auto *pane = dynamic_cast<VirtualTreeChartPane *>(functionPane());
    // Focusing the tree lists the relatives anew and may replace this row, so the row is not used
    // after the call.
    if (personRow && pane)
        pane->personScopeSelectedPerson(personRow->person());
}
