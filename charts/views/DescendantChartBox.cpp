/*
 * Builds the tree of descendant boxes by recursion: make() fills a box and calls
 * generateSubObjects(), which calls createBoxWithFamily() for the children, which calls make()
 * again one level deeper. Each parent owns its child boxes through m_subObjects, while persons and
 * families are held as plain pointers. The pane limits the growth with generationsCount() and
 * takeBox(), and collects the connecting lines. Positions are not set here; the pane lays the
 * finished tree out afterwards.
 */
#include "charts/views/DescendantChartBox.h"

#include "charts/views/ChartBoxOptionsWidget.h"
#include "charts/views/ChartLine.h"
#include "charts/views/ChartPaneObjects.h"
#include "charts/views/DescendantChartPane.h"
#include "drawing/GraphicsUtilities.h"
#include "drawing/objects/Drawplane.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

DescendantChartBox::DescendantChartBox(DescendantChartPane *pane, Person *person, Person *relativePerson,
                                       Family *family, int level)
    : ChartBox(pane), m_person(person), m_relativePerson(relativePerson), m_family(family), m_level(level)
{
}

// The whole subtree exists when this returns, so the pane's generations and box budget have to be
// set before the first call.
std::shared_ptr<DescendantChartBox> DescendantChartBox::make(Drawplane *layer, Person *person,
                                                             Person *relativePerson, Family *family,
                                                             int level, DescendantChartPane *pane)
{
    auto box =
        GraphicsBaseObject::create<DescendantChartBox>(layer, pane, person, relativePerson, family, level);
    box->generateContentOnly();
    box->generateSubObjects();
    return box;
}

DescendantChartPane *DescendantChartBox::descendantPane() const
{
    return qobject_cast<DescendantChartPane *>(hostPane());
}

QStringList DescendantChartBox::archiveClasses() const
{
    QStringList classes = ChartBox::archiveClasses();
    // The most derived name goes first, followed by those of the base classes.
    classes.prepend(u"DescendantChartBox"_s);
    return classes;
}

void DescendantChartBox::addStandardProperties()
{
    ChartBox::addStandardProperties();
    const double scale = hostPane() ? hostPane()->relativeFontScaleFactor() : 1.0;
    // The width follows the font scale, so a scale of 1.5 gives 450. The height of 10 is a mere
    // start value until the pane fits the boxes to their text.
    m_properties.insert(u"size"_s, QSizeF(300 * scale, 10));
}

void DescendantChartBox::generateContent()
{
    setBorderAndColorForLevelAccordingToTheme(m_level);
    if (m_person)
        appendContentForPerson(m_person);
    // The blank lines appear just between two persons. A family without a man gives a null
    // m_person at the root, and the woman then stands alone without a gap above her. The partner
    // is described together with m_family, the person without it.
    if (m_person && m_relativePerson) {
        contentString() += styled(u"\n\n"_s, Style::Headline);
        appendContentForPerson(m_relativePerson, m_family);
    } else if (m_relativePerson) {
        appendContentForPerson(m_relativePerson, m_family);
    }
}

void DescendantChartBox::generateSubObjects()
{
    DescendantChartPane *pane = descendantPane();
    // The root has level 0. With a count of 2, the boxes of levels 0 and 1 make children and those
    // of level 2 do not. A box without a family ends its branch here too.
    if (!pane || !m_family || m_level >= pane->generationsCount())
        return;
    for (const ChildRelation *relation : ChartPaneObjects::childRelationsByBirthDate(*m_family)) {
        Person *child = relation->child();
        const QList<Family *> families = child->familiesWithPersonAsParent();
        // A child that is no parent still gets a box, with a null family, which stops the
        // recursion one level down.
        if (families.isEmpty()) {
            createBoxWithFamily(nullptr, child);
            continue;
        }
        for (Family *family : families)
            createBoxWithFamily(family, child);
    }
}

void DescendantChartBox::createBoxWithFamily(Family *family, Person *person)
{
    DescendantChartPane *pane = descendantPane();
    // takeBox() spends from the budget, so it is asked last, when the box will surely be made.
    // Because the tree grows depth first, a budget that runs out cuts off later siblings and not
    // just the deepest generation.
    if (!pane || !pane->takeBox())
        return;
    Drawplane *layer = hostDrawplane();
    // By the time make() returns, the boxes below this one are already on the layer, ahead of it.
    auto box =
        make(layer, person, family ? family->partnerForPerson(person) : nullptr, family, m_level + 1, pane);
    if (layer)
        layer->addGraphicsObject(box);
    m_subObjects.push_back(box);
    std::shared_ptr<ChartLine> line = connectWithBox(box, false);
    line->setPropertyValue(u"lineType"_s, 2);
    line->setPropertyValue(u"lineWidth"_s, 1.0);
    if (pane->valueForKey(u"showArrows"_s).toInt() != 0)
        line->setPropertyValue(u"arrowEnd"_s, 1);
    // The pane keeps the line so that it can send all of them behind the boxes in one go.
    pane->noteLine(std::move(line));
}

QPointF DescendantChartBox::connectionPointFromPoint(const QPointF &point) const
{
    const QPointF o = origin();
    const QSizeF s = size();
    // With x = 100 and width 300, a target at x = 500 gives the right edge, 400, and one at x = 50
    // the left edge, 100. The height is fixed at 32 below the top, however tall the box is. The
    // rotation then carries the point along with the turned box.
    const QPointF attach(o.x() < point.x() ? o.x() + s.width() : o.x(), o.y() + 32);
    return GraphicsUtilities::rotatePoint(attach, centerPoint(), rotation());
}

void DescendantChartBox::generateWidget(ChartBoxOptionsWidget &widget)
{
    // A jump names the box's family, or its person when it has none.
    const auto chartOf = [this](const QString &pane) {
        if (m_family)
            openPaneWithObject(pane, u"familyObject"_s, m_family);
        else
            openPaneWithObject(pane, u"personObject"_s, m_person);
    };
    // The commands run after this method has returned, so chartOf is captured by copy; a reference
    // would dangle. Its copy still holds this, so the box has to be alive when a command runs.
    addPaneCommand(widget, "_DescendantChartPane_JumpTopFamiliesAncestorChart", "AncestorChartListIcon.png",
                   u"AncestorChartPane"_s, [chartOf] { chartOf(u"AncestorChartPane"_s); });
    addPaneCommand(widget, "_DescendantChartPane_JumpTopFamiliesDescendantChart",
                   "DescendantChartListIcon.png", u"DescendantChartPane"_s,
                   [chartOf] { chartOf(u"DescendantChartPane"_s); });
    addPaneCommand(widget, "_DescendantChartPane_JumpTopFamiliesFanChart", "FanChartListIcon.png",
                   u"FanChartPane"_s, [this] {
                       // The fan chart starts from a person, so a family has to be reduced to its
                       // representative first.
                       Person *person = m_family ? m_family->representativePerson() : m_person;
                       openPaneWithObject(u"FanChartPane"_s, u"personObject"_s, person);
                   });
    widget.insertSpacing(10);
    // Having a family is not enough for this command: a single parent's box has no partner and
    // does not offer it.
    if (m_family && m_relativePerson)
        addPaneCommand(widget, "_DescendantChartPane_JumpTopFamilyEditPane", "EditFamilyListIcon.png",
                       u"EditFamilyPane"_s,
                       [this] { openPaneWithObject(u"EditFamilyPane"_s, u"familyObject"_s, m_family); });
    if (m_person)
        addPaneCommand(widget, "_DescendantChartPane_JumpTopPersonEditPane", "EditPersonListIcon.png",
                       u"EditPersonPane"_s,
                       [this] { openPaneWithObject(u"EditPersonPane"_s, u"personObject"_s, m_person); });
    widget.insertSpacing(10);
    QPushButton *kekule =
        widget.addButtonWithTitle(localizedString(u"_DescendantChartPane_GenerateKekule"_s),
                                  Images::imageNamed(u"CalculateKekuleButton.png"_s),
                                  [this] { generateKekuleForFamilyOrPerson(m_family, m_person); });
    kekule->setObjectName(u"GenerateKekule"_s);
}
