#pragma once
// A category header of the sidebar: owns its items in display order and turns its disclosure
// triangle (0 pointing right, closed; 1 pointing down, open) over 0.2 seconds on expand and collapse.

#include "app/panes/TopLevelPaneListBaseItem.h"

#include <memory>
#include <vector>

class TopLevelPaneListBaseItemAnimation;
class TopLevelPaneListItem;

class TopLevelPaneListCategory final : public TopLevelPaneListBaseItem {
    Q_OBJECT
public:
    TopLevelPaneListCategory(const QString &displayName, TopLevelPaneListController *controller);
    ~TopLevelPaneListCategory() override;

    // The category takes the item over.
    void addItem(std::unique_ptr<TopLevelPaneListItem> item);
    const std::vector<std::unique_ptr<TopLevelPaneListItem>> &items() const { return m_items; }

    bool isOpen() const { return m_isOpen; }
    void setIsOpen(bool open);
    // Takes the open state from the sidebar without animation.
    void checkIfOpen();
    double currentArrowPosition() const { return m_currentArrowPosition; }
    bool isAnimating() const;

    int rowHeight() const override;
    void drawInRect(QPainter &painter, const QRect &rect, bool isSelected, int rowIndex) override;
    void setAnimationProgress(double value) override;

private:
    std::vector<std::unique_ptr<TopLevelPaneListItem>> m_items;
    std::unique_ptr<TopLevelPaneListBaseItemAnimation> m_animation;
    bool m_isOpen = false;
    double m_arrowPosition = 0;
    double m_currentArrowPosition = 0;
};
