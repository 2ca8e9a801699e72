/*
 * Builds the chart of one start person and owns its bubbles, bubble connections and layout tree.
 * rebuild runs in a fixed order: release the old chart, read the options, fill the bubbles from
 * the start person, fit all texts, place the boxes, align the bubbles, draw the links, then shift
 * everything to the top left. Bubbles report back through addBubble, addConnection, registerBox
 * and takeBox while they are filled. Hubs and arcs made on the way are held and placed only when
 * their boxes stand. The map, the held lists and the start box are plain pointers, so releaseChart
 * clears them together with the owners.
 */
#include "charts/views/FamilyChartPane.h"

#include "charts/FamilyChartBoxPlacement.h"
#include "charts/FamilyChartBubbleLayoutGrid.h"
#include "charts/views/ChartPaneObjects.h"
#include "charts/views/FamilyChartBox.h"
#include "charts/views/FamilyChartBubble.h"
#include "charts/views/FamilyChartBubbleConnection.h"
#include "charts/views/FamilyChartConnectionHub.h"
#include "charts/views/FamilyChartMarriageConnectionLine.h"
#include "drawing/objects/Drawplane.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

FamilyChartPane::FamilyChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseChartFunctionPaneController(std::move(description))
{
}

FamilyChartPane::~FamilyChartPane()
{
    // Left to the member destructors, the connections would be freed while the bubbles still
    // listed them.
    releaseChart();
}

QString FamilyChartPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(u"_FamilyChartPaneName"_s);
    QString suffix;
    // A family goes before a person, in the same order as in startPerson, so the title fits the
    // chart.
    if (const Family *family = chartObjectIn<Family>(description, u"familyObject"_s))
        suffix = ChartPaneObjects::familyLastName(family);
    else if (const Person *person = chartObjectIn<Person>(description, u"personObject"_s))
        suffix = person->cached_fullName().value_or(QString());
    if (!suffix.isEmpty())
        name += u' ' + suffix;
    return name;
}

QImage FamilyChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"FamilyChartListIcon.png"_s);
}

QString FamilyChartPane::chartDisplayName() const
{
    return displayNameWithDescription(*functionPaneDescription());
}

QString FamilyChartPane::nibName() const
{
    return u"FamilyChartPane.nib"_s;
}

QVariant FamilyChartPane::defaultValueForKey(const QString &key) const
{
    static const QHash<QString, QVariant> defaults = {
        {u"level"_s, 5},
        {u"bubbleMaxSize"_s, 8},
        {u"markStartPerson"_s, true},
        {u"markDeadPersons"_s, false},
    };
    const auto found = defaults.constFind(key);
    // Keys not listed above, followPersonsType among them, are answered by the base class.
    return found != defaults.constEnd() ? *found : BaseChartFunctionPaneController::defaultValueForKey(key);
}

Person *FamilyChartPane::startPerson() const
{
    const FunctionPaneDescription &description = *functionPaneDescription();
    if (const Family *family = chartObjectIn<Family>(description, u"familyObject"_s))
        return family->representativePerson();
    return chartObjectIn<Person>(description, u"personObject"_s);
}

// Counts a box as made when it returns true, so it is to be called once per box. With one left,
// the first call gives true and the next false; the count never falls below zero. rebuild refills
// it.
bool FamilyChartPane::takeBox()
{
    if (m_boxesLeft <= 0)
        return false;
    --m_boxesLeft;
    return true;
}

void FamilyChartPane::releaseChart()
{
    // The tree first: its leaves point into the bubbles.
    m_layoutGrid.reset();
    // The bubbles were given raw pointers to the connections, so they let go of them before the
    // connections are freed.
    for (const std::shared_ptr<FamilyChartBubble> &bubble : m_bubbles)
        bubble->removeAllSubAndSuperConnections();
    m_bubbleConnections.clear();
    m_bubbles.clear();
    m_boxesByPerson.clear();
    m_heldHubs.clear();
    m_heldArcs.clear();
    m_holdsPlaces = false;
    m_startBox = nullptr;
}

void FamilyChartPane::addBubble(const std::shared_ptr<FamilyChartBubble> &bubble)
{
    // Without a layer the bubble is still kept by the pane.
    if (Drawplane *layer = drawplane())
        layer->addGraphicsObject(bubble);
    m_bubbles.push_back(bubble);
}

FamilyChartBubbleConnection *
FamilyChartPane::addConnection(std::unique_ptr<FamilyChartBubbleConnection> connection)
{
    m_bubbleConnections.push_back(std::move(connection));
    // The pointer stays good as the vector grows, because the connection itself is not moved, only
    // its unique_ptr.
    return m_bubbleConnections.back().get();
}

FamilyChartBox *FamilyChartPane::findBoxForPerson(const Person *person,
                                                  FamilyChartBubble **foundInBubble) const
{
    if (foundInBubble)
        *foundInBubble = nullptr;
    // A null person, or one without a box, gives nullptr and leaves the bubble cleared.
    FamilyChartBox *box = person ? m_boxesByPerson.value(person) : nullptr;
    if (box && foundInBubble)
        *foundInBubble = box->hostBubble();
    return box;
}

void FamilyChartPane::registerBox(FamilyChartBox *box)
{
    // The first box made for a person wins; later boxes of the same person are not found through
    // the map. Boxes without a person are skipped.
    if (box && box->person() && !m_boxesByPerson.contains(box->person()))
        m_boxesByPerson.insert(box->person(), box);
}

void FamilyChartPane::holdPlaceWhileBuilding(FamilyChartConnectionHub *hub)
{
    // Outside the filling phase a hub is not held and follows its boxes from the start.
    if (!m_holdsPlaces || !hub)
        return;
    hub->holdPlace(true);
    m_heldHubs.push_back(hub);
}

void FamilyChartPane::holdPlaceWhileBuilding(FamilyChartMarriageConnectionLine *arc)
{
    if (!m_holdsPlaces || !arc)
        return;
    arc->holdPlace(true);
    m_heldArcs.push_back(arc);
}

// Letting go places a hub or arc if its boxes moved meanwhile; holding it again right after
// freezes it at that place. With holdOn the lists are kept, since the second call in rebuild needs
// them to let go for good.
void FamilyChartPane::letGoOfHeldPlaces(bool holdOn)
{
    // Hubs and arcs made from here on are no longer held.
    m_holdsPlaces = false;
    for (FamilyChartConnectionHub *hub : m_heldHubs) {
        hub->holdPlace(false);
        hub->holdPlace(holdOn);
    }
    for (FamilyChartMarriageConnectionLine *arc : m_heldArcs) {
        arc->holdPlace(false);
        arc->holdPlace(holdOn);
    }
    if (holdOn)
        return;
    m_heldHubs.clear();
    m_heldArcs.clear();
}

void FamilyChartPane::alignBubbles()
{
    m_layoutGrid.reset();
    m_layoutGrid = std::make_unique<FamilyChartBubbleLayoutGrid>();
    // Runs over a copy, so a bubble added to m_bubbles on the way cannot invalidate the loop. The
    // new tree has to be set before it, or layoutGrid() would give nullptr.
    for (const std::shared_ptr<FamilyChartBubble> &bubble : std::vector(m_bubbles))
        bubble->alignSuperBubbles();
    m_layoutGrid->alignBubblesInGrid();
}

void FamilyChartPane::generateGraphicalBubbleConnections()
{
    for (const std::unique_ptr<FamilyChartBubbleConnection> &connection : m_bubbleConnections)
        connection->generateGraphicalBubbleConnections();
}

void FamilyChartPane::rebuild()
{
    // The old pointers go before the base class rebuilds.
    releaseChart();
    BaseChartFunctionPaneController::rebuild();
    Drawplane *layer = drawplane();
    layer->beginEditing();
    // A stored value that is no number reads as 0 and is then brought into the range like any
    // other.
    m_level = std::clamp(valueForKey(u"level"_s).toInt(), FamilyChartBoxPlacement::minimumLevel,
                         FamilyChartBoxPlacement::maximumLevel);
    m_bubbleMaxSize =
        std::clamp(valueForKey(u"bubbleMaxSize"_s).toInt(), FamilyChartBoxPlacement::minimumBubbleSize,
                   FamilyChartBoxPlacement::maximumBubbleSize);
    m_followPersonsType = valueForKey(u"followPersonsType"_s).toInt();
    m_markDeadPersons = valueForKey(u"markDeadPersons"_s).toInt() != 0;
    m_boxesLeft = FamilyChartBoxPlacement::maximumBoxCount;
    // The boxes' texts are laid out on helper threads while the bubbles are filled.
    ChartBox::FittingAhead fittingAhead;
    // Without a start person no bubble is made, and the steps after this block run over empty
    // lists.
    if (Person *person = startPerson()) {
        auto first = GraphicsBaseObject::create<FamilyChartBubble>(layer, this);
        first->setIsFirstBubble(true);
        addBubble(first);
        // The texts of all boxes are fitted in one go, before any bubble places its boxes.
        m_placesBoxesLater = true;
        // Set before the filling, as that is when the hubs and arcs are made.
        m_holdsPlaces = true;
        m_startBox = first->fillBubbleWithStartPerson(person, 0);
        m_placesBoxesLater = false;
        std::vector<ChartBox *> boxes;
        // Gathered after the filling, because that can have added further bubbles to m_bubbles.
        for (const std::shared_ptr<FamilyChartBubble> &bubble : m_bubbles)
            for (const std::shared_ptr<FamilyChartBox> &box : bubble->boxes())
                boxes.push_back(box.get());
        ChartBox::fitHeights(boxes);
        // Needs the fitted heights, so it cannot be joined with the loop above.
        for (const std::shared_ptr<FamilyChartBubble> &bubble : m_bubbles)
            bubble->placeFittedBoxes();
        // The start box may be null, and the mark is an option. The border mixes the gender colour
        // with black, the fill mixes it with white.
        if (m_startBox && valueForKey(u"markStartPerson"_s).toInt() != 0) {
            const QColor gender =
                person->isFemale() ? ColorAdditions::womanColor() : ColorAdditions::manColor();
            m_startBox->setPropertyValue(u"borderWidth"_s, 4.0);
            m_startBox->setPropertyValue(u"borderColor"_s,
                                         ColorAdditions::blendedColorWithFraction(gender, 0.5, Qt::black));
            m_startBox->setPropertyValue(u"fillColor"_s,
                                         ColorAdditions::blendedColorWithFraction(gender, 0.5, Qt::white));
        }
        // Aligning comes first, so the links are made between boxes that already stand in their
        // final arrangement.
        alignBubbles();
        generateGraphicalBubbleConnections();
        // The boxes stand: their hubs and arcs are placed once, so that the layer's extent is
        // theirs, and held again while the layer moves their boxes.
        letGoOfHeldPlaces(true);
    }
    // The layer moves every object, boxes included: the bubbles must not carry them as well.
    for (const std::shared_ptr<FamilyChartBubble> &bubble : m_bubbles)
        bubble->setCarriesBoxes(false);
    // Moves boxes and bubbles alike by themselves; a bubble still carrying its boxes would shift
    // them a second time.
    layer->moveAllObjectsToTopLeft();
    for (const std::shared_ptr<FamilyChartBubble> &bubble : m_bubbles)
        bubble->setCarriesBoxes(true);
    // Each hub and arc follows all its boxes' moves at once, not once for each of them.
    letGoOfHeldPlaces();
    layer->endEditing();
}

QWidget *FamilyChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *columns = new QHBoxLayout(options);
    auto *form = new QFormLayout;
    columns->addLayout(form);
    // The spin boxes use the same limits that rebuild clamps to, so a value chosen here is taken
    // as it is.
    addOptionSpinBox(form, u"level"_s, u"_FamilyChartPane_LevelLabel"_s,
                     FamilyChartBoxPlacement::minimumLevel, FamilyChartBoxPlacement::maximumLevel);
    addOptionSpinBox(form, u"bubbleMaxSize"_s, u"_FamilyChartPane_BubbleMaxSizeLabel"_s,
                     FamilyChartBoxPlacement::minimumBubbleSize, FamilyChartBoxPlacement::maximumBubbleSize);
    auto *follow = new QComboBox;
    follow->setObjectName(u"followPersonsType"_s);
    // Each entry's index equals its type, which lets the stored type select the entry directly.
    for (int type = 0; type < 4; ++type)
        follow->addItem(localizedString(u"_FamilyChartPane_FollowPersonsType%1"_s.arg(type)), type);
    const int stored = valueForKey(u"followPersonsType"_s).toInt();
    // Any stored value outside 0 to 2, such as -1 or 7, shows as the last entry.
    follow->setCurrentIndex(stored >= 0 && stored <= 2 ? stored : 3);
    // Connected after the stored choice is selected, so that opening the options does not write
    // the setting back.
    connect(follow, &QComboBox::currentIndexChanged, this,
            [this, follow] { setValueForKey(follow->currentData().toInt(), u"followPersonsType"_s); });
    form->addRow(localizedString(u"_FamilyChartPane_FollowPersonsTypeLabel"_s), follow);
    addOptionCheckBox(form, u"markStartPerson"_s, u"_FamilyChartPane_MarkStartPerson"_s);
    addOptionCheckBox(form, u"markDeadPersons"_s, u"_FamilyChartPane_MarkDeadPersons"_s);
    addThemePopUp(form);
    addFontAndEventSelectors(form, columns);
    return options;
}
