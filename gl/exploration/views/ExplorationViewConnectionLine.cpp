/*
 * Joins cards of the view with lines whose shape is worked out afresh at each draw.
 * drawWithClipRect() is the way in: it asks drawnBounds() whether the line can be seen, sets the
 * shared OpenGL state and hands over to the children or partner drawing according to the type.
 * Both read position, colour and alpha straight from the cards, so a line follows cards that glide
 * or fade without being told. Each card list has a second list of line types beside it, and the
 * two must stay equal in length and order.
 */
#include "gl/exploration/views/ExplorationViewConnectionLine.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/exploration/ExplorationGeometry.h"
#include "gl/exploration/views/ExplorationViewPerson.h"

#include <algorithm>
#include <limits>

ExplorationViewConnectionLine::ExplorationViewConnectionLine(int type, ExplorationView *hostExplorationView)
    : m_type(type), m_host(hostExplorationView)
{
}

ExplorationViewConnectionLine::~ExplorationViewConnectionLine() = default;

void ExplorationViewConnectionLine::addTopPerson(ExplorationViewPerson *card, int lineType)
{
    // A card added a second time keeps the line type it was first added with.
    if (!card || m_topPersons.contains(card))
        return;
    m_topPersons.append(card);
    m_topPersonsLineTypes.append(lineType);
}

void ExplorationViewConnectionLine::addBottomPerson(ExplorationViewPerson *card, int lineType)
{
    if (!card || m_bottomPersons.contains(card))
        return;
    m_bottomPersons.append(card);
    m_bottomPersonsLineTypes.append(lineType);
}

void ExplorationViewConnectionLine::removePerson(const ExplorationViewPerson *card)
{
    // The index is looked up once and used for both lists, so the types of the cards behind it
    // move up together with their cards. indexOf() gives -1 for a card that is not in the list.
    if (const qsizetype top = m_topPersons.indexOf(card); top >= 0) {
        m_topPersons.removeAt(top);
        m_topPersonsLineTypes.removeAt(top);
    }
    if (const qsizetype bottom = m_bottomPersons.indexOf(card); bottom >= 0) {
        m_bottomPersons.removeAt(bottom);
        m_bottomPersonsLineTypes.removeAt(bottom);
    }
}

void ExplorationViewConnectionLine::removePersons(const QSet<const ExplorationViewPerson *> &cards)
{
    // Runs from the back because removeAt() shifts the later entries down: after index 1 of three
    // goes, the old index 2 sits at 1 and has already been checked. Running forwards would skip
    // it.
    const auto removeFrom = [&cards](QList<ExplorationViewPerson *> &persons, QList<int> &types) {
        for (qsizetype i = persons.size() - 1; i >= 0; --i) {
            if (cards.contains(persons[i])) {
                persons.removeAt(i);
                types.removeAt(i);
            }
        }
    };
    removeFrom(m_topPersons, m_topPersonsLineTypes);
    removeFrom(m_bottomPersons, m_bottomPersonsLineTypes);
}

bool ExplorationViewConnectionLine::junctionPoint(QPointF *junction) const
{
    // Also guards the divisions by the list sizes below. The output point is left untouched when
    // false is returned.
    if (m_topPersons.isEmpty() || m_bottomPersons.isEmpty())
        return false;
    // Sums that become averages: parents whose lower ends are at (100, 50) and (300, 50) enter the
    // junction calculation as (200, 50).
    QPointF top, bottom;
    for (const ExplorationViewPerson *card : m_topPersons)
        top += card->bottomConnectionPoint();
    for (const ExplorationViewPerson *card : m_bottomPersons)
        bottom += card->topConnectionPoint();
    *junction = ExplorationGeometry::childrenLineJunction(top / double(m_topPersons.size()),
                                                          bottom / double(m_bottomPersons.size()));
    return true;
}

float ExplorationViewConnectionLine::maximumAlpha() const
{
    // Starting at 0 makes a line without cards fully transparent.
    float largest = 0.0f;
    for (const QList<ExplorationViewPerson *> *cards : {&m_topPersons, &m_bottomPersons})
        for (const ExplorationViewPerson *card : *cards)
            largest = std::max(largest, card->alpha());
    return largest;
}

QRectF ExplorationViewConnectionLine::drawnBounds() const
{
    // The extents start inside out, so the first point added sets all four sides. If no point is
    // added, left stays greater than right, which is tested further down.
    double left = std::numeric_limits<double>::max(), top = left, right = -left, bottom = -left;
    const auto add = [&](QPointF point) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    };
    for (const ExplorationViewPerson *card : m_topPersons) {
        add(card->bottomConnectionPoint());
        add(card->topConnectionPoint());
    }
    for (const ExplorationViewPerson *card : m_bottomPersons)
        add(card->topConnectionPoint());
    // The junction is a calculated point and not the end of a card, so it has to be added on its
    // own. It is left out when one side has no cards, as no segments are drawn then either.
    if (QPointF junction; m_type == childrenLine && junctionPoint(&junction))
        add(junction);
    // The null rectangle intersects nothing, so a line without cards is dropped in
    // drawWithClipRect().
    if (left > right)
        return {};
    // The partner arc rises 15 above its ends, its icon 12; lines are at most 3 wide.
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-30, -30, 30, 30);
}

void ExplorationViewConnectionLine::drawWithClipRect(const QRectF &clipRect)
{
    // A line out of sight changes no pixel, and every line sets the line state it draws with.
    if (!drawnBounds().intersects(clipRect))
        return;
    // Texturing left on would colour the lines with whatever texture is bound. With the depth test
    // off, the order of drawing alone decides what covers what, despite the differing z values
    // used below.
    glDisable(GL_TEXTURE_RECTANGLE_EXT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_type == childrenLine)
        drawChildrenLine();
    else if (m_type == partnerLine)
        drawPartnerLine();
}

void ExplorationViewConnectionLine::drawChildrenLine()
{
    QPointF junction;
    if (!junctionPoint(&junction))
        return;
    // Shared by all segments so that they meet in the same white at the junction. With cards at
    // alpha 1 and 0.5 the junction has alpha 0.9 and the end at the fainter card 0.5 * 0.6 = 0.3.
    const float amax = maximumAlpha();
    glLineWidth(2.0f);
    const auto segments = [&](const QList<ExplorationViewPerson *> &cards, const QList<int> &types,
                              bool top) {
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const ExplorationViewPerson *card = cards[i];
            if (card->alpha() == 0.0f)
                continue;
            const QPointF point = top ? card->bottomConnectionPoint() : card->topConnectionPoint();
            // The pattern alternates single bits and the factor stretches each to 3 pixels, giving
            // dashes and gaps of 3. Stippling stays on in OpenGL until it is disabled, hence the
            // explicit else.
            if (types[i] == 1) {
                glEnable(GL_LINE_STIPPLE);
                glLineStipple(3, 0xAAAA);
            } else {
                glDisable(GL_LINE_STIPPLE);
            }
            const QColor c = card->personColor().isValid() ? card->personColor() : QColor(Qt::white);
            glBegin(GL_LINES);
            glColor4f(1, 1, 1, amax * 0.9f);
            glVertex3f(float(junction.x()), float(junction.y()), 0.9f);
            glColor4f(c.redF(), c.greenF(), c.blueF(), card->alpha() * 0.6f);
            glVertex3f(float(point.x()), float(point.y()), 0.9f);
            glEnd();
        }
    };
    segments(m_topPersons, m_topPersonsLineTypes, true);
    segments(m_bottomPersons, m_bottomPersonsLineTypes, false);
}

void ExplorationViewConnectionLine::drawPartnerLine()
{
    // The arc needs exactly two ends, taken from the top list; bottom cards play no part here.
    if (m_topPersons.size() != 2)
        return;
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(3.0f);
    const QPointF a = m_topPersons[0]->topConnectionPoint(), b = m_topPersons[1]->topConnectionPoint();
    // The product lets the arc vanish with either partner: two cards at 0.5 give 0.25.
    const float alpha = m_topPersons[0]->alpha() * m_topPersons[1]->alpha();
    glBegin(GL_LINE_STRIP);
    // 21 points make 20 straight pieces. The glow is added to a base of 0.6, 0.6, 0.4, so the arc
    // keeps a yellowish tone even where the glow is 0.
    for (int i = 0; i <= 20; ++i) {
        const float f = ExplorationGeometry::partnerArcGlow(i);
        glColor4f(f + 0.6f, f + 0.6f, f + 0.4f, alpha);
        const QPointF point = ExplorationGeometry::partnerArcPoint(a, b, i);
        glVertex3f(float(point.x()), float(point.y()), 0.9f);
    }
    glEnd();
    // The arc is complete without an icon. The texture is shared, so it may have been deleted
    // elsewhere while this pointer still holds the object.
    if (!m_iconTexture || m_iconTexture->hasBeenDeleted())
        return;
    const unsigned target = m_iconTexture->textureMode();
    glEnable(target);
    m_iconTexture->setTexture();
    // The icon is a 16 by 16 square centred 4 above the middle of the two ends: for ends at (100,
    // 200) and (300, 200) it covers x 192 to 208 and y 188 to 204.
    const QPointF m((a.x() + b.x()) / 2, (a.y() + b.y()) / 2 - 4);
    // Rectangle textures are addressed in pixels, others from 0 to 1.
    const bool rectangle = target == GL_TEXTURE_RECTANGLE_EXT;
    const float w = rectangle ? float(m_iconTexture->size().width()) : 1.0f;
    const float h = rectangle ? float(m_iconTexture->size().height()) : 1.0f;
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(float(m.x() - 8), float(m.y() - 8), 0.0f);
    glTexCoord2f(0, h);
    glVertex3f(float(m.x() - 8), float(m.y() + 8), 0.0f);
    glTexCoord2f(w, h);
    glVertex3f(float(m.x() + 8), float(m.y() + 8), 0.0f);
    glTexCoord2f(w, 0);
    glVertex3f(float(m.x() + 8), float(m.y() - 8), 0.0f);
    glEnd();
    glDisable(target);
}
