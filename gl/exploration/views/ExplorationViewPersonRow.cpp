/*
 * Keeps a row's list of cards and the view's person-to-card map in step: a card is reported to the
 * view when it joins and again when it leaves, in both removal methods and in the destructor. The
 * row stores no y of its own but derives it from its present index in the view, so targets set by
 * alignPersons hold only until rows are added or removed. Ticks and draws go to the cards in list
 * order.
 */
#include "gl/exploration/views/ExplorationViewPersonRow.h"

#include "gl/exploration/ExplorationGeometry.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewPerson.h"

#include <algorithm>

ExplorationViewPersonRow::ExplorationViewPersonRow(ExplorationView *hostExplorationView)
    : m_host(hostExplorationView)
{
}

ExplorationViewPersonRow::~ExplorationViewPersonRow()
{
    // The cards outlive the row only where a list of the view still holds them.
    for (const auto &card : m_persons) {
        m_host->personLeftRow(card.get());
        if (card->row() == this)
            card->rowDidGo();
    }
}

void ExplorationViewPersonRow::addExplorationViewPerson(const std::shared_ptr<ExplorationViewPerson> &card)
{
    // There is no check for a card already held; setExplorationViewPersonRow returns early when
    // the row is unchanged.
    m_persons.push_back(card);
    if (card->currentPosition() == QPointF(0, 0))
        card->setCurrentPosition(QPointF(0, yPosition()));
    m_host->personJoinedRow(card.get());
}

void ExplorationViewPersonRow::removeExplorationViewPerson(ExplorationViewPerson *card)
{
    const auto found = std::find_if(m_persons.begin(), m_persons.end(),
                                    [card](const auto &held) { return held.get() == card; });
    if (found == m_persons.end())
        return;
    // Reported before the erase, which may release the card's last owner while the view still has
    // to read its person.
    m_host->personLeftRow(card);
    m_persons.erase(found);
}

std::vector<std::shared_ptr<ExplorationViewPerson>>
ExplorationViewPersonRow::removeExplorationViewPersonsNotIn(const QSet<const ExplorationViewPerson *> &kept)
{
    std::vector<std::shared_ptr<ExplorationViewPerson>> going;
    std::vector<std::shared_ptr<ExplorationViewPerson>> staying;
    for (const auto &card : m_persons) {
        if (kept.contains(card.get())) {
            staying.push_back(card);
            continue;
        }
        m_host->personLeftRow(card.get());
        card->rowDidGo();
        going.push_back(card);
    }
    m_persons.swap(staying);
    return going;
}

int ExplorationViewPersonRow::yPosition() const
{
    return ExplorationGeometry::rowYPosition(m_host->indexOfRow(this), int(m_host->personRows().size()),
                                             m_host->personDistance());
}

void ExplorationViewPersonRow::alignPersons()
{
    const float y = float(yPosition());
    // Stable, so cards with equal keys keep the order in which they stood.
    std::stable_sort(m_persons.begin(), m_persons.end(),
                     [](const auto &a, const auto &b) { return a->yPositionInRow() < b->yPositionInRow(); });
    const int count = int(m_persons.size());
    for (int i = 0; i < count; ++i)
        m_persons[std::size_t(i)]->setTargetPosition(
            QPointF(ExplorationGeometry::alignedX(i, count, m_host->personDistance()), y));
}

void ExplorationViewPersonRow::handle(float seconds)
{
    for (const auto &card : m_persons)
        card->handlePerson(seconds);
}

void ExplorationViewPersonRow::draw(const QRectF &clipRect)
{
    for (const auto &card : m_persons)
        card->drawPerson(clipRect);
}

int ExplorationViewPersonRow::indexOfPerson(const ExplorationViewPerson *card) const
{
    for (std::size_t i = 0; i < m_persons.size(); ++i)
        if (m_persons[i].get() == card)
            return int(i);
    return -1;
}

float ExplorationViewPersonRow::regionOfPerson(const ExplorationViewPerson *card) const
{
    // Index 2 of 4 cards gives 0.5, a card not held gives a negative value, and the empty row is
    // caught before the division.
    return m_persons.empty() ? 0.0f : float(indexOfPerson(card)) / float(m_persons.size());
}
