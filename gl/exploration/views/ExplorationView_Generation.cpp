// Building the exploration view's layout around a start person: which relatives get a card, in
// which rows, with which order keys, and which lines join them. Cards of persons that stay are
// reused, so a new layout glides from the old one. Cards are found through the person ↔ card map
// and children lines through the card ↔ lines map, so a generation costs in proportion to its cards.

#include "gl/exploration/ExplorationGeometry.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewConnectionLine.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/ExplorationViewPersonRow.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"

#include <algorithm>

using ExplorationGeometry::truncated;

namespace {

// Null and deleted objects both count as absent, for the start person as well as for partners,
// children and parents.
bool isLive(const ManagedObject *object)
{
    return object && !object->isDeleted();
}

} // namespace

// Resets the keys and flags of the cards still in rows, lets the start card pull in its relatives
// recursively, then drops each card this run did not use. Cards in rows stay in the person-to-card
// map throughout, which is how they are found again and keep their current position.
void ExplorationView::generateViewForPerson(Person *person)
{
    if (context())
        makeCurrent();
    ++m_generationCount;
    if (!isLive(person))
        person = nullptr;
    m_connectionLines.clear();
    m_childrenLinesByTopCard.clear();
    std::vector<std::shared_ptr<ExplorationViewPerson>> previous;
    // Swapped out rather than cleared, so the last layout's cards stay alive until
    // removeUnusedPersons has run.
    previous.swap(m_usedPersonsDuringGeneration);
    m_usedSet.clear();
    m_startPerson.reset();
    for (const auto &row : m_personRows) {
        for (const auto &card : row->explorationViewPersons()) {
            // A key of 0 means not placed yet; the code below sets a key only where it finds 0.
            card->setYPositionInRow(0.0f);
            card->setNeedsGenerationOfDependandPersons(true);
        }
    }
    if (person) {
        ExplorationViewPerson *start = viewPersonForPerson(person);
        // Any key but 0 marks the start as placed, so a parent's run that comes back to it as a
        // child leaves it where it is.
        start->setYPositionInRow(100.0f);
        // The row must be set before the relatives are generated, because partners join this row
        // and parents and children are placed in the rows next to it.
        start->setExplorationViewPersonRow(getStartRow());
        m_startPerson = start->shared_from_this();
        start->generateConnectedPersons(false, 0, 0);
        if (m_selectsPersonsOnSingleClick)
            setSelectedPerson(start);
    }
    resetLastTickTime();
    removeUnusedPersons();
    previous.clear();
    // Aligning comes last because targets depend on the final number and index of rows and cards.
    // Without a person the used set is empty, so all rows have just been erased.
    if (person) {
        for (const auto &row : m_personRows)
            row->alignPersons();
    }
}

void ExplorationView::removeAllPersons()
{
    generateViewForPerson(nullptr);
}

void ExplorationView::removeUnusedPersons()
{
    if (context())
        makeCurrent();
    // Generating cleared this flag on the cards it expanded; setting it again lets a later call
    // expand them anew.
    for (const auto &card : m_usedPersonsDuringGeneration)
        card->setNeedsGenerationOfDependandPersons(true);
    // Each row and then each line is walked once, however many cards go.
    QSet<const ExplorationViewPerson *> dropped;
    // The dropped set holds bare pointers, so the cards are kept alive here until the lines have
    // let go of them.
    std::vector<std::shared_ptr<ExplorationViewPerson>> keptAlive;
    for (std::size_t r = 0; r < m_personRows.size();) {
        ExplorationViewPersonRow *row = m_personRows[r].get();
        std::vector<std::shared_ptr<ExplorationViewPerson>> going =
            row->removeExplorationViewPersonsNotIn(m_usedSet);
        for (const auto &card : going) {
            card->deleteTextures();
            dropped.insert(card.get());
            m_childrenLinesByTopCard.remove(card.get());
        }
        keptAlive.insert(keptAlive.end(), going.begin(), going.end());
        if (row->explorationViewPersons().empty()) {
            // Compared before the erase, which destroys the row. If the start row goes, the first
            // remaining row takes its part, or none, in which case getStartRow makes a new one.
            const bool wasStart = row == m_startPersonRow;
            m_personRows.erase(m_personRows.begin() + std::ptrdiff_t(r));
            if (wasStart)
                m_startPersonRow = m_personRows.empty() ? nullptr : m_personRows.front().get();
        } else {
            // Only a kept row advances the index; after an erase the next row has moved into the
            // same slot.
            ++r;
        }
    }
    if (!dropped.isEmpty())
        for (const auto &line : m_connectionLines)
            line->removePersons(dropped);
}

// Finds the person's card or makes one, and enters it once in the used set and list. The list owns
// a new card when this returns, as the map learns of it only when it joins a row; callers
// therefore set its row straight away, or a second request would make a second card.
ExplorationViewPerson *ExplorationView::viewPersonForPerson(Person *person)
{
    ExplorationViewPerson *card = findViewPersonForPerson(person);
    std::shared_ptr<ExplorationViewPerson> made;
    if (!card) {
        made = std::make_shared<ExplorationViewPerson>(person, QPointF(0, 0), this);
        card = made.get();
    }
    if (!m_usedSet.contains(card)) {
        m_usedSet.insert(card);
        m_usedPersonsDuringGeneration.push_back(made ? made : card->shared_from_this());
    }
    return card;
}

ExplorationViewPerson *ExplorationView::findViewPersonForPerson(const Person *person) const
{
    return m_cardsByPerson.value(person, nullptr);
}

bool ExplorationView::isPersonPresent(const Person *person) const
{
    const ExplorationViewPerson *card = findViewPersonForPerson(person);
    // A card left in a row from an earlier layout does not count until this generation has used
    // it.
    return card && m_usedSet.contains(card);
}

int ExplorationView::distanceOfRow(const ExplorationViewPersonRow *row,
                                   const ExplorationViewPersonRow *other) const
{
    return std::abs(indexOfRow(row) - indexOfRow(other));
}

void ExplorationView::addUsedPersonDuringGeneration(ExplorationViewPerson *card)
{
    m_usedSet.insert(card);
    m_usedPersonsDuringGeneration.push_back(card->shared_from_this());
}

int ExplorationView::indexOfRow(const ExplorationViewPersonRow *row) const
{
    for (std::size_t i = 0; i < m_personRows.size(); ++i)
        if (m_personRows[i].get() == row)
            return int(i);
    return -1;
}

ExplorationViewPersonRow *ExplorationView::getStartRow()
{
    if (!m_startPersonRow) {
        m_personRows.push_back(std::make_unique<ExplorationViewPersonRow>(this));
        m_startPersonRow = m_personRows.back().get();
    }
    return m_startPersonRow;
}

// Answers the row one index up, making it when the given row is the first. The insertion shifts
// the index of each other row by one, but pointers to rows stay valid because the rows are held by
// unique_ptr. A row not in the view gives null.
ExplorationViewPersonRow *ExplorationView::getRowAboveRow(ExplorationViewPersonRow *row)
{
    const int index = indexOfRow(row);
    if (index < 0)
        return nullptr;
    if (index == 0) {
        m_personRows.insert(m_personRows.begin(), std::make_unique<ExplorationViewPersonRow>(this));
        return m_personRows.front().get();
    }
    return m_personRows[std::size_t(index - 1)].get();
}

ExplorationViewPersonRow *ExplorationView::getRowBelowRow(ExplorationViewPersonRow *row)
{
    const int index = indexOfRow(row);
    if (index < 0)
        return nullptr;
    // With three rows, index 2 is the last and gets a new row below it, while index 1 simply
    // answers the row at index 2.
    if (index == int(m_personRows.size()) - 1) {
        m_personRows.push_back(std::make_unique<ExplorationViewPersonRow>(this));
        return m_personRows.back().get();
    }
    return m_personRows[std::size_t(index + 1)].get();
}

void ExplorationView::personJoinedRow(ExplorationViewPerson *card)
{
    m_cardsByPerson.insert(card->person(), card);
}

void ExplorationView::personLeftRow(ExplorationViewPerson *card)
{
    const auto found = m_cardsByPerson.constFind(card->person());
    // The map keeps one card per person, so the entry is erased only if it still names this card
    // and not another one of the same person.
    if (found != m_cardsByPerson.constEnd() && *found == card)
        m_cardsByPerson.erase(found);
}

float ExplorationViewPerson::depthFactorForLevelUp(float levelUp, float levelDown)
{
    return ExplorationGeometry::depthFactor(levelUp, levelDown);
}

void ExplorationViewPerson::setExplorationViewPersonRow(ExplorationViewPersonRow *row)
{
    if (row == m_row)
        return;
    // Kept alive while it changes rows.
    const std::shared_ptr<ExplorationViewPerson> self = shared_from_this();
    // Leaving comes before joining: the old row erases the card's map entry and the new row
    // inserts it. The other way round, the card would end up in a row but could not be found by
    // its person.
    if (m_row)
        m_row->removeExplorationViewPerson(this);
    m_row = row;
    if (m_row)
        m_row->addExplorationViewPerson(self);
}

// Places partners, children and parents of this card and recurses into them, with u generations
// gone up and d gone down from the start. The level limits bound the depth. A limited card still
// gets partners, but makes no cards for its children or parents.
void ExplorationViewPerson::generateConnectedPersons(bool limited, int u, int d)
{
    if (!m_needsGenerationOfDependandPersons)
        return;
    m_furtherPersonsPresent = false;
    // Cleared before the recursion, so that a partner or child whose run leads back here returns
    // at once instead of looping.
    m_needsGenerationOfDependandPersons = false;
    ExplorationView *view = m_host;
    const int lp = view->parentsGenerationsLevel();
    const int lc = view->childsGenerationsLevel();
    const bool n = view->showNonDirectlyRelatedPersons();
    Person *g = m_person;
    const auto key = [](const ExplorationViewPerson *card) { return card->yPositionInRow(); };

    // Partners and children.
    const QList<Family *> parentFamilies = g->familiesWithPersonAsParent();
    for (int f = 0; f < parentFamilies.size(); ++f) {
        Family *family = parentFamilies[f];
        Person *partner = family->partnerForPerson(g);
        ExplorationViewPerson *q = nullptr;
        if (isLive(partner) && partner != g) {
            // Unless indirect relatives are shown, only the partner of a direct ancestor (u above
            // 0, d equal to 0) is expanded in full; the start's own partner is limited.
            const bool limitedQ = n ? false : !(d == 0 && u > 0);
            q = view->viewPersonForPerson(partner);
            // From a key of 100 and a depth factor of 20, a female partner in the first family
            // gets 120 and a male one 80; in the second family each lies 50 higher.
            if (q->yPositionInRow() == 0.0f)
                q->setYPositionInRow(key(this) +
                                     depthFactorForLevelUp(float(u), float(d)) *
                                         (partner->isFemale() ? 1.0f : -1.0f) +
                                     50.0f * float(f));
            q->setExplorationViewPersonRow(m_row);
            q->generateConnectedPersons(limitedQ, u, d);
            auto line = std::make_unique<ExplorationViewConnectionLine>(
                ExplorationViewConnectionLine::partnerLine, view);
            line->addTopPerson(this, 0);
            line->addTopPerson(q, 0);
            line->setIcon(view->iconTextureForFamilyParentsConnection(family));
            view->addConnectionLine(std::move(line));
        }
        QList<ChildRelation *> relations = family->childRelations();
        std::stable_sort(relations.begin(), relations.end(), [](ChildRelation *a, ChildRelation *b) {
            const QDateTime da = a->child() ? a->child()->birthDateAsDate() : QDateTime();
            const QDateTime db = b->child() ? b->child()->birthDateAsDate() : QDateTime();
            // Children without a birth date come after the dated ones.
            if (da.isValid() != db.isValid())
                return da.isValid();
            return da < db;
        });
        if (relations.isEmpty())
            continue;
        QList<ExplorationViewPerson *> tops{this};
        if (q)
            tops.append(q);
        // The partner's run above may already have made the line for this family, so it is looked
        // up before a new one is made.
        ExplorationViewConnectionLine *line =
            view->findConnectionLineForTopPersons(tops, ExplorationViewConnectionLine::childrenLine);
        if (!line) {
            auto made = std::make_unique<ExplorationViewConnectionLine>(
                ExplorationViewConnectionLine::childrenLine, view);
            made->addTopPerson(this, 0);
            made->addTopPerson(q, 0);
            line = made.get();
            view->addConnectionLine(std::move(made));
        }
        std::vector<ExplorationViewPerson *> childCards;
        ExplorationViewPerson *placedChild = nullptr;
        for (ChildRelation *relation : relations) {
            Person *child = relation->child();
            if (!isLive(child))
                continue;
            ExplorationViewPerson *k = nullptr;
            // Children get cards below the start and its descendants, and below a parent of the
            // start, which brings in the siblings. With two child generations allowed, d of 0 and
            // 1 pass and 2 does not.
            if (!limited && lc > d && (u == 0 || (u == 1 && d == 0) || n)) {
                k = view->viewPersonForPerson(child);
                childCards.push_back(k);
                if (k->yPositionInRow() != 0.0f)
                    placedChild = k;
                k->setExplorationViewPersonRow(view->getRowBelowRow(m_row));
            } else {
                // This may find a card of the last layout that is not used now;
                // removeUnusedPersons takes such cards off the lines again.
                k = view->findViewPersonForPerson(child);
            }
            if (!k)
                m_furtherPersonsPresent = true;
            else
                line->addBottomPerson(k, relation->relationType() == ChildRelation::Biological ? 0 : 1);
        }
        // Children start at the middle between both parents: keys 100 and 150 give 125. With a
        // depth factor of 10 the next child gets 155. A child placed earlier keeps its key but
        // still takes up a step.
        int centre = q ? truncated((key(q) + key(this)) * 0.5) : truncated(key(this));
        for (ExplorationViewPerson *k : childCards) {
            const float v = float(centre);
            if (k != placedChild && k->yPositionInRow() == 0.0f)
                k->setYPositionInRow(v);
            centre = truncated(depthFactorForLevelUp(float(u), float(d + 1)) * 3.0f + v);
        }
        // Expansion waits until all children have keys, since their partners and children derive
        // theirs from them. The child that was already placed, such as the start reached from its
        // parent, goes last.
        for (ExplorationViewPerson *k : childCards)
            if (k != placedChild)
                k->generateConnectedPersons(false, u, d + 1);
        if (placedChild)
            placedChild->generateConnectedPersons(false, u, d + 1);
    }

    // Parents.
    const float offset = g->isFemale() ? 50.0f : -50.0f;
    for (Family *family : g->familiesWithPersonAsChild()) {
        for (Person *parent : {family->man(), family->woman()}) {
            if (!isLive(parent))
                continue;
            const bool isMan = parent == family->man();
            ExplorationViewPerson *m = nullptr;
            if (lp > u && !limited) {
                // Only the start and its direct ancestors bring in new parent cards, unless
                // indirect relatives are shown; otherwise a parent is merely looked up.
                if (d == 0 || n) {
                    m = view->viewPersonForPerson(parent);
                    if (m->yPositionInRow() == 0.0f) {
                        // For a male start at 100 and a depth factor of 20, the middle is 50, so
                        // the man gets 40 and the woman 60; for a female start they get 140 and
                        // 160.
                        const float half = 0.5f * depthFactorForLevelUp(float(u + 1), float(d));
                        m->setYPositionInRow(key(this) + offset + (isMan ? -half : half));
                    }
                    m->setExplorationViewPersonRow(view->getRowAboveRow(m_row));
                    // No line is made here: the parent's own run goes through its families and
                    // joins this card as a child.
                    m->generateConnectedPersons(false, u + 1, d);
                } else {
                    m = view->findViewPersonForPerson(parent);
                }
            }
            if (!m)
                m_furtherPersonsPresent = true;
        }
    }
}
