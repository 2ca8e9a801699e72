/*
 * Holds one person of a family chart as a node in a graph of relatives and places connected boxes
 * one after another. Links to boxes above, below and beside are entered at both ends by the add
 * methods, and alignSubAndSuperBoxes() then walks them, asking each reached box's bubble for a
 * free spot. The links have to be complete before that walk, and m_aligned marks the boxes already
 * placed. Persons, bubbles and linked boxes are plain pointers, so they have to outlive their use
 * here.
 */
#include "charts/views/FamilyChartBox.h"

#include "charts/views/ChartBoxOptionsWidget.h"
#include "charts/views/FamilyChartBubble.h"
#include "charts/views/FamilyChartConnectionHub.h"
#include "charts/views/FamilyChartPane.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of first insertion, which is also the order in which neighbours are placed
// later.
void addOnce(std::vector<FamilyChartBox *> &list, FamilyChartBox *box)
{
    if (std::find(list.begin(), list.end(), box) == list.end())
        list.push_back(box);
}

} // namespace

FamilyChartBox::FamilyChartBox(FamilyChartPane *hostPane, Person *person, int level,
                               FamilyChartBubble *hostBubble)
    : ChartBox(hostPane), m_person(person), m_hostBubble(hostBubble), m_level(level)
{
}

FamilyChartBox::~FamilyChartBox() = default;

std::shared_ptr<FamilyChartBox> FamilyChartBox::make(Drawplane *layer, Person *person, int level,
                                                     FamilyChartPane *pane, FamilyChartBubble *hostBubble)
{
    auto box = GraphicsBaseObject::create<FamilyChartBox>(layer, pane, person, level, hostBubble);
    box->generateContentOnly();
    // Without the pane's option or without a person the property is not touched at all, which
    // differs from setting it to 0.
    if (pane && pane->markDeadPersons() && person)
        box->setPropertyValue(u"markedAsDead"_s, person->isLiving() ? 0 : 1);
    return box;
}

FamilyChartPane *FamilyChartBox::familyPane() const
{
    return qobject_cast<FamilyChartPane *>(hostPane());
}

QStringList FamilyChartBox::archiveClasses() const
{
    QStringList classes = ChartBox::archiveClasses();
    classes.prepend(u"FamilyChartBox"_s);
    return classes;
}

void FamilyChartBox::addSuperNode(FamilyChartBox *box)
{
    // A box must not become its own relative. Linking is symmetric: a.addSuperNode(b) leaves the
    // same entries as b.addSubNode(a), and repeating either adds nothing.
    if (!box || box == this)
        return;
    addOnce(m_superNodes, box);
    addOnce(box->m_subNodes, this);
}

void FamilyChartBox::addSubNode(FamilyChartBox *box)
{
    if (!box || box == this)
        return;
    addOnce(m_subNodes, box);
    addOnce(box->m_superNodes, this);
}

void FamilyChartBox::addSideNode(FamilyChartBox *box)
{
    if (!box || box == this)
        return;
    addOnce(m_sideNodes, box);
    addOnce(box->m_sideNodes, this);
}

// Clears the side nodes as well, although the name does not say so. The boxes at the other ends
// keep their entries for this one, so dropping the links of a group means calling this on each of
// its boxes.
void FamilyChartBox::removeAllSubAndSuperNodes()
{
    m_superNodes.clear();
    m_subNodes.clear();
    m_sideNodes.clear();
}

void FamilyChartBox::addHubAsSuperBox(FamilyChartConnectionHub *hub)
{
    // A weak reference lets the hub go when its owner drops it. Unlike the node lists, this one
    // does not filter duplicates.
    if (hub)
        m_hubsAsSuperBox.push_back(hub->weak_from_this());
}

std::vector<FamilyChartConnectionHub *> FamilyChartBox::hubsAsSuperBox() const
{
    std::vector<FamilyChartConnectionHub *> hubs;
    for (const std::weak_ptr<GraphicsBaseObject> &hub : m_hubsAsSuperBox) {
        // Hubs that are gone are skipped. The lock lasts for one round of the loop, so the
        // returned pointers are good just as long as something else keeps the hubs alive.
        if (const GraphicsObjectPtr alive = hub.lock())
            hubs.push_back(static_cast<FamilyChartConnectionHub *>(alive.get()));
    }
    return hubs;
}

void FamilyChartBox::generateContent()
{
    // Man is passed for everyone; with a theme of 0 or below, the fill is then replaced according
    // to the person. The order matters, since the theme call would otherwise overwrite that fill.
    setBorderAndColorForTypeAccordingToTheme(Man);
    if (m_person && theme() <= 0)
        setPropertyValue(u"fillColor"_s, m_person->isFemale() ? ColorAdditions::transparentWomanColor()
                                                              : ColorAdditions::transparentManColor());
    setPropertyValue(u"size"_s, QSizeF(200, 60));
    appendContentForPerson(m_person);
}

double FamilyChartBox::prepareForAlignment()
{
    // Read before the box is placed: the first box of a walk passes on the x it had on entry,
    // while a neighbour, which was placed beforehand, passes on its new x.
    const double x = originX();
    if (!m_aligned && m_hostBubble) {
        setPropertyValue(u"origin"_s, m_hostBubble->findFreeSpotForBox(this, m_row, 0));
        m_aligned = true;
    }
    // The height fits the text already: the bubble fitted all its boxes together (on several
    // threads) before it placed the first one.
    return x;
}

void FamilyChartBox::alignSubAndSuperBoxes()
{
    // Depth first without recursion: a bubble may hold long chains of relatives.
    struct Frame {
        FamilyChartBox *box;
        double x;
        size_t next;
    };
    std::vector<Frame> stack{{this, prepareForAlignment(), 0}};
    while (!stack.empty()) {
        // The reference becomes invalid when push_back() below reallocates the stack, so
        // frame.next and frame.x have to be used before that call.
        Frame &frame = stack.back();
        FamilyChartBox *box = frame.box;
        const size_t sides = box->m_sideNodes.size();
        const size_t supers = box->m_superNodes.size();
        const size_t total = sides + supers + box->m_subNodes.size();
        if (frame.next >= total) {
            stack.pop_back();
            continue;
        }
        const size_t i = frame.next++;
        // One counter runs over the three lists in turn. With 1 side and 2 super nodes, i = 0 is
        // the side node, 1 and 2 are the super nodes, and 3 is the first sub node.
        FamilyChartBox *neighbour = i < sides            ? box->m_sideNodes[i]
                                    : i < sides + supers ? box->m_superNodes[i - sides]
                                                         : box->m_subNodes[i - sides - supers];
        // Links lead both ways, so without the m_aligned test the walk would go back and forth for
        // ever. Boxes without a bubble have nobody to place them and are not walked through
        // either.
        if (neighbour->m_aligned || !neighbour->m_hostBubble)
            continue;
        // The neighbour's own bubble and row decide, starting from the x of the box that led here
        // instead of 0.
        neighbour->setPropertyValue(
            u"origin"_s, neighbour->m_hostBubble->findFreeSpotForBox(neighbour, neighbour->m_row, frame.x));
        // Set before prepareForAlignment(), which then just returns the new x and does not look
        // for a second spot.
        neighbour->m_aligned = true;
        const double x = neighbour->prepareForAlignment();
        stack.push_back({neighbour, x, 0});
    }
}

void FamilyChartBox::generateWidget(ChartBoxOptionsWidget &widget)
{
    struct Command {
        const char *title;
        const char *icon;
        const char *pane;
        void (FamilyChartBox::*action)();
    };
    static constexpr Command jumps[] = {
        {"_FamilyChartPane_JumpToPersonsAncestorChart", "AncestorChartListIcon.png", "AncestorChartPane",
         &FamilyChartBox::jumpToPersonsAncestorChart},
        {"_FamilyChartPane_JumpToPersonsFamilyChartPane", "FamilyChartListIcon.png", "FamilyChartPane",
         &FamilyChartBox::jumpToPersonsFamilyChart},
        {"_FamilyChartPane_JumpToPersonsDescendantChartPane", "DescendantChartListIcon.png",
         "DescendantChartPane", &FamilyChartBox::jumpToPersonsDescendantChart},
        {"_FamilyChartPane_JumpToPersonsGenogramChartPane", "GenogramChartListIcon.png", "GenogramChartPane",
         &FamilyChartBox::jumpToPersonsGenogramChart},
        {"_FamilyChartPane_JumpToPersonsFanChartPane", "FanChartListIcon.png", "FanChartPane",
         &FamilyChartBox::jumpToPersonsFanChart},
    };
    const auto add = [this, &widget](const Command &command) {
        // Copied out because the last command is a temporary that is gone once add() returns,
        // while the button's action runs much later.
        const auto action = command.action;
        addPaneCommand(widget, command.title, command.icon, QString::fromLatin1(command.pane),
                       [this, action] { (this->*action)(); });
    };
    for (const Command &command : jumps)
        add(command);
    widget.insertSpacing(10);
    add({"_FamilyChartPane_JumpToPersonsEditPane", "EditPersonListIcon.png", "EditPersonPane",
         &FamilyChartBox::jumpToPersonsEditPane});
}

// This and the five methods below differ only in the pane they name. They exist as members without
// arguments so that the command table can point to them.
void FamilyChartBox::jumpToPersonsAncestorChart()
{
    openPaneWithObject(u"AncestorChartPane"_s, u"personObject"_s, m_person);
}

void FamilyChartBox::jumpToPersonsFamilyChart()
{
    openPaneWithObject(u"FamilyChartPane"_s, u"personObject"_s, m_person);
}

void FamilyChartBox::jumpToPersonsDescendantChart()
{
    openPaneWithObject(u"DescendantChartPane"_s, u"personObject"_s, m_person);
}

void FamilyChartBox::jumpToPersonsGenogramChart()
{
    openPaneWithObject(u"GenogramChartPane"_s, u"personObject"_s, m_person);
}

void FamilyChartBox::jumpToPersonsFanChart()
{
    openPaneWithObject(u"FanChartPane"_s, u"personObject"_s, m_person);
}

void FamilyChartBox::jumpToPersonsEditPane()
{
    openPaneWithObject(u"EditPersonPane"_s, u"personObject"_s, m_person);
}
