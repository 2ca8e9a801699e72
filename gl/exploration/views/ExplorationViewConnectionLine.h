#pragma once
// A line of the exploration view between cards. A children line (type 0) joins the parents (top
// cards) and the children (bottom cards) at one junction, each segment shading from white at the
// junction into the card's colour, dashed for an adopted or step child (line type 1). A partner
// line (type 2) joins two partners with a glowing arc and carries the family's icon. The view
// draws every line before every card. Lines point to their cards; the view takes a card out of
// every line before the card goes.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <memory>

class ExplorationView;
class ExplorationViewPerson;
class GLEngineTexture;

class ExplorationViewConnectionLine final {
public:
    static constexpr int childrenLine = 0;
    static constexpr int partnerLine = 2;

    ExplorationViewConnectionLine(int type, ExplorationView *hostExplorationView);
    ~ExplorationViewConnectionLine();

    // nullptr and a card already in that list are ignored.
    void addTopPerson(ExplorationViewPerson *card, int lineType);
    void addBottomPerson(ExplorationViewPerson *card, int lineType);
    // Out of both lists, with its line type.
    void removePerson(const ExplorationViewPerson *card);
    // Every card of the set out of both lists, with their line types.
    void removePersons(const QSet<const ExplorationViewPerson *> &cards);
    const QList<ExplorationViewPerson *> &topPersons() const { return m_topPersons; }
    const QList<int> &topPersonsLineTypes() const { return m_topPersonsLineTypes; }
    const QList<ExplorationViewPerson *> &bottomPersons() const { return m_bottomPersons; }
    const QList<int> &bottomPersonsLineTypes() const { return m_bottomPersonsLineTypes; }
    int type() const { return m_type; }
    void setIcon(std::shared_ptr<GLEngineTexture> icon) { m_iconTexture = std::move(icon); }
    const std::shared_ptr<GLEngineTexture> &icon() const { return m_iconTexture; }

    // The junction of a children line from the cards' current positions; nullopt-like (false) when
    // it lacks top or bottom cards.
    bool junctionPoint(QPointF *junction) const;
    // The largest alpha of the line's cards.
    float maximumAlpha() const;

    // In the view's layout coordinates, inside its draw; nothing when the line lies outside the
    // rectangle.
    void drawWithClipRect(const QRectF &clipRect);
    // Holds everything the line draws (its ends, junction, arc and icon), in layout coordinates.
    QRectF drawnBounds() const;

private:
    void drawChildrenLine();
    void drawPartnerLine();

    QList<ExplorationViewPerson *> m_topPersons;
    QList<int> m_topPersonsLineTypes;
    QList<ExplorationViewPerson *> m_bottomPersons;
    QList<int> m_bottomPersonsLineTypes;
    int m_type;
    ExplorationView *m_host;
    std::shared_ptr<GLEngineTexture> m_iconTexture;
};
