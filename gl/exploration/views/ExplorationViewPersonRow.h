#pragma once
// One row of the exploration view: its cards, sorted by their order keys once aligned, centred on
// x = 0. Its y follows its index among the view's rows, so it moves as rows come above it.

#include <QRectF>
#include <QSet>

#include <memory>
#include <vector>

class ExplorationView;
class ExplorationViewPerson;

class ExplorationViewPersonRow final {
public:
    explicit ExplorationViewPersonRow(ExplorationView *hostExplorationView);
    ~ExplorationViewPersonRow();

    // A card at exactly (0, 0) (a new one) starts at the row's middle, (0, row y); a card from
    // another row keeps its position and glides.
    void addExplorationViewPerson(const std::shared_ptr<ExplorationViewPerson> &card);
    void removeExplorationViewPerson(ExplorationViewPerson *card);
    // Takes every card not in the set out of the row in one pass and answers them, in row order.
    std::vector<std::shared_ptr<ExplorationViewPerson>>
    removeExplorationViewPersonsNotIn(const QSet<const ExplorationViewPerson *> &kept);
    const std::vector<std::shared_ptr<ExplorationViewPerson>> &explorationViewPersons() const
    {
        return m_persons;
    }
    ExplorationView *hostExplorationView() const { return m_host; }

    int yPosition() const;
    // Sorts the cards by order key and gives card i of n the target (i × D − (n − 1) × D / 2, y).
    void alignPersons();
    void handle(float seconds);
    void draw(const QRectF &clipRect);
    // -1 for a card not in the row.
    int indexOfPerson(const ExplorationViewPerson *card) const;
    float regionOfPerson(const ExplorationViewPerson *card) const;

private:
    ExplorationView *m_host;
    std::vector<std::shared_ptr<ExplorationViewPerson>> m_persons;
};
