#pragma once
// A function of the sidebar: title, icon, an optional count badge (-1 for none) that flashes green
// or red when the count changes, and the item's own path of pane descriptions, which the sidebar
// swaps in and out of the path container.

#include "app/panes/TopLevelPaneListBaseItem.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>

#include <memory>

class FunctionPaneDescription;
class TopLevelPaneListBaseItemAnimation;
class TopLevelPaneListCategory;

class TopLevelPaneListItem final : public TopLevelPaneListBaseItem {
    Q_OBJECT
public:
    using Path = QList<std::shared_ptr<FunctionPaneDescription>>;

    TopLevelPaneListItem(const std::shared_ptr<FunctionPaneDescription> &description,
                         TopLevelPaneListController *controller);
    ~TopLevelPaneListItem() override;

    TopLevelPaneListCategory *category() const { return m_category; }
    void setCategory(TopLevelPaneListCategory *category) { m_category = category; }

    int displayNumber() const { return m_displayNumber; }
    // Stores the count and flashes when it rose (green) or fell (red); not on the first count, an
    // unchanged one, or one that leaves zero for anything but 1.
    void setDisplayNumber(int number);
    void startAnimationWithColor(const QColor &color);
    double animationColorAlpha() const { return m_animationColorAlpha; }
    const QColor &animationColor() const { return m_animationColor; }
    bool isFlashing() const;

    const QImage &icon() const { return m_icon; }
    void setIcon(const QImage &icon) { m_icon = icon; }

    // What the function does, shown when the pointer rests on the row; the title when empty.
    const QString &toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip) { m_toolTip = toolTip; }

    const Path &paneDescriptions() const { return m_paneDescriptions; }
    void setPaneDescriptions(const Path &descriptions) { m_paneDescriptions = descriptions; }

    // The count as the badge writes it, in the user's locale.
    static QString badgeText(int number);

    // Where drawInRect writes the title within the row's rect, and in which font.
    QRectF titleRectInRect(const QRect &rect) const;
    static QFont titleFont(bool isSelected);

    int rowHeight() const override;
    void drawInRect(QPainter &painter, const QRect &rect, bool isSelected, int rowIndex) override;
    void setAnimationProgress(double value) override;

private:
    TopLevelPaneListCategory *m_category = nullptr;
    int m_displayNumber = -1;
    Path m_paneDescriptions;
    QImage m_icon;
    QString m_toolTip;
    std::unique_ptr<TopLevelPaneListBaseItemAnimation> m_animation;
    double m_animationColorAlpha = 0;
    QColor m_animationColor;
};
