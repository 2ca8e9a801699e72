/*
 * Walks up the edited person's family tree, collects the ancestors with no family recorded above
 * them and shows them under one heading per generation. The walk is static and free of interface
 * code: it fills a map from generation key to persons, which buildRows turns into heading and
 * person rows. The rows are built once the table exists, at the end of buildContentView. Choosing
 * a person row does not select it but opens that person's editor, after which this view must not
 * be used again.
 */
#include "editing/persons/EditPersonPane_OldestAncestors.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionTopicTableView.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/KeyValueCoding.h"

#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The keys of all generations made once: a walk lists thousands of ancestors.
const QString &generationKey(int generation)
{
    // Holds 64 keys, for generations 0 to 63, filled on the first call and kept until the program
    // ends, so the returned reference stays valid. Generation 7 becomes "007"; without the zeros
    // "10" would sort before "7".
    static const std::array<QString, EditPersonPane_OldestAncestors::maximumGeneration + 1> keys = [] {
        std::array<QString, EditPersonPane_OldestAncestors::maximumGeneration + 1> made;
        for (int g = 0; g < int(made.size()); ++g)
            made[size_t(g)] = QString::asprintf("%03d", g);
        return made;
    }();
    // No range check is made here: the walk turns back past maximumGeneration before it can ask
    // for a key.
    return keys[size_t(generation)];
}

} // namespace

EditPersonPane_OldestAncestors::EditPersonPane_OldestAncestors() = default;

EditPersonPane_OldestAncestors::~EditPersonPane_OldestAncestors() = default;

QString EditPersonPane_OldestAncestors::subViewDisplayName()
{
    return localizedString(u"_EditPersonPane_OldestAncestors"_s);
}

QVariant EditPersonPane_OldestAncestors::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 140);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

EditPersonPane_OldestAncestors::Generations
EditPersonPane_OldestAncestors::findOldestAncestorsForPerson(Person *person)
{
    Generations generations;
    QSet<const Person *> visited;
    // The start person is generation 0, which makes the parents 1. The visited set lives for this
    // one walk, so each call starts fresh.
    recursivlyAddOldestParentsForPerson(person, generations, visited, 0);
    return generations;
}

void EditPersonPane_OldestAncestors::recursivlyAddOldestParentsForPerson(
    Person *person, Generations &generations, QSet<const Person *> &alreadyTraversedPersons, int generation)
{
    // Also ends a branch where a parent is missing, so callers can pass man() and woman()
    // unchecked. The limit keeps generation within the key table, whose last index is 63.
    if (!person || generation > maximumGeneration || alreadyTraversedPersons.contains(person))
        return;
    // Marked before going up, so that a person who turns up among their own ancestors is
    // recognised and not entered again.
    alreadyTraversedPersons.insert(person);
    // The families as a child, read in place: the walk meets every ancestor once.
    static const QString childRelationsKey = u"childRelations"_s;
    const std::vector<ManagedObject *> *relations = person->membersForKey(childRelationsKey);
    bool hasFamily = false;
    if (relations) {
        for (const ManagedObject *member : *relations) {
            const auto *relation = dynamic_cast<const ChildRelation *>(member);
            Family *family = relation ? relation->family() : nullptr;
            if (!family)
                continue;
            // Set as soon as a family exists, before its partners are looked at. A person with a
            // family is thus not listed, even when the family has no partners or they were visited
            // already.
            hasFamily = true;
            // The whole line of the man is finished before the woman's begins. An ancestor common
            // to both is therefore filed under the generation found through the man, even if the
            // other way is shorter.
            recursivlyAddOldestParentsForPerson(family->man(), generations, alreadyTraversedPersons,
                                                generation + 1);
            recursivlyAddOldestParentsForPerson(family->woman(), generations, alreadyTraversedPersons,
                                                generation + 1);
        }
    }
    // If the father has no family, and the mother has one whose two partners have none, then the
    // father goes under "001" and her parents under "002". She is not listed. The test for 0 keeps
    // out the start person.
    if (!hasFamily && generation > 0)
        generations[generationKey(generation)].append(person);
}

Person *EditPersonPane_OldestAncestors::personObject() const
{
    const auto *pane = dynamic_cast<const EditPersonPane *>(functionPane());
    Person *person = pane ? pane->personObject() : nullptr;
    // A person who is no longer live is treated like no person, which leaves the list empty.
    return PersonEditorActions::isLive(person) ? person : nullptr;
}

QWidget *EditPersonPane_OldestAncestors::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new AquaSelectionTopicTableView(content);
    m_tableView->setObjectName(u"tableView"_s);
    layout->addWidget(m_tableView);
    AquaSelectionTopicTableView::Delegate delegate;
    // The callback captures this object, so shouldSelectRow detaches it from the table before the
    // path changes.
    delegate.shouldSelectRow = [this](AquaSelectionTopicTableView_BaseRow *row) {
        return shouldSelectRow(row);
    };
    m_tableView->setTopicTableViewDelegate(std::move(delegate));
    m_tableView->setEmptyListInformativeString(
        localizedString(u"_EditPersonPane_OldestAncestors_NoOldestAncestorsFoundInformativeString"_s));
    m_tableView->setEmptyListInformativeStringFontSize(10);
    // The table is the only control here, so it is both the first and the last stop for the
    // keyboard focus.
    setFirstKeyView(m_tableView);
    setLastKeyView(m_tableView);
    buildRows();
    return content;
}

void EditPersonPane_OldestAncestors::buildRows()
{
    // The method is public and can be called before the content exists, when there is no table to
    // fill.
    if (!m_tableView)
        return;
    std::vector<std::unique_ptr<AquaSelectionTopicTableView_BaseRow>> rows;
    int listed = 0;
    if (Person *person = personObject()) {
        const Generations generations = findOldestAncestorsForPerson(person);
        // QMap keeps its zero-padded keys in text order, which for three digits is numeric order.
        for (auto it = generations.cbegin(); it != generations.cend(); ++it) {
            // The key is turned back into a number for the heading, so "002" is shown as 2.
            const QString title = formatString(
                localizedString(u"_EditPersonPane_OldestAncestors_GenerationsString"_s), it.key().toInt());
            rows.push_back(std::make_unique<AquaSelectionTopicTableView_TopicRow>(m_tableView, title));
            bool first = true;
            for (Person *ancestor : it.value()) {
                auto row = std::make_unique<AquaSelectionTopicTableView_PersonRow>(m_tableView, ancestor);
                // Only the first person below a heading draws the shadow; the flag starts anew
                // with each generation.
                row->setDrawTopOverhangShadow(first);
                first = false;
                rows.push_back(std::move(row));
                ++listed;
            }
        }
    }
    // Set even when no ancestors were found, so that rows of an earlier build do not stay behind.
    m_tableView->setItems(std::move(rows));
    // Counts persons and not headings: two generations with three ancestors in all give 3.
    setNumberOfItemsForDisplayName(listed);
}

bool EditPersonPane_OldestAncestors::shouldSelectRow(AquaSelectionTopicTableView_BaseRow *row)
{
    auto *personRow = dynamic_cast<AquaSelectionTopicTableView_PersonRow *>(row);
    BaseFunctionPaneController *pane = functionPane();
    // Headings fail the cast and do nothing when chosen. The person is tested again because it may
    // have gone since the rows were built.
    if (!personRow || !pane || !PersonEditorActions::isLive(personRow->person()))
        return false;
    PathPaneContainerController *path = pane->pathPaneContainerController();
    if (!path)
        return false;
    // Done only when the path is known to exist, since after this the table no longer calls back
    // here.
    m_tableView->removeDelegateAndDataSource();
    auto description = FunctionPaneDescription::create(u"EditPersonPane"_s, managedObjectContext());
    description->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                      KeyValueCoding::toVariant(personRow->person()));
    // The path replaces this editor and with it this sub view: nothing of it is touched afterwards.
    path->appendFunctionPaneWithFunctionPaneDescription(description);
    // False on every way out: opening the editor is a side effect of the question, and the row
    // never becomes selected.
    return false;
}
