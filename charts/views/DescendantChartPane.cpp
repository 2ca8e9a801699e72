/*
 * Builds a descendant chart from its start family: rebuild() resets the limits, has the root box
 * create the whole tree, fits the heights, places the boxes and puts the lines behind them. While
 * the tree grows, the boxes call back into the pane through generationsCount(), takeBox() and
 * noteLine(), so those values are meaningful just during a build. Option values are read by key,
 * with the defaults given here, and the options view edits the same keys.
 */
#include "charts/views/DescendantChartPane.h"

#include "app/panes/EventSelectorView.h"
#include "app/panes/FontSelectorView.h"
#include "charts/DescendantLayout.h"
#include "charts/views/ChartLine.h"
#include "charts/views/ChartPaneObjects.h"
#include "charts/views/DescendantChartBox.h"
#include "drawing/objects/Drawplane.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <unordered_map>

using namespace Qt::StringLiterals;

DescendantChartPane::DescendantChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseChartFunctionPaneController(std::move(description))
{
}

DescendantChartPane::~DescendantChartPane() = default;

QString DescendantChartPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return ChartPaneObjects::displayNameWithFamily(u"_DescendantChartPaneName"_s, description);
}

QImage DescendantChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"DescendantChartListIcon.png"_s);
}

QString DescendantChartPane::chartDisplayName() const
{
    return displayNameWithDescription(*functionPaneDescription());
}

QString DescendantChartPane::nibName() const
{
    return u"DescendantChartPane.nib"_s;
}

QVariant DescendantChartPane::defaultValueForKey(const QString &key) const
{
    static const QHash<QString, QVariant> defaults = {
        {u"generationsCount"_s, 10},
        {u"horizontalSpacing"_s, 50},
        {u"verticalSpacing"_s, 10},
        {u"showArrows"_s, true},
    };
    // Keys that are not in the table, such as those shared by other charts, are left to the base
    // class.
    const auto found = defaults.constFind(key);
    return found != defaults.constEnd() ? *found : BaseChartFunctionPaneController::defaultValueForKey(key);
}

Family *DescendantChartPane::startFamily() const
{
    return ChartPaneObjects::startFamily(*functionPaneDescription());
}

bool DescendantChartPane::takeBox()
{
    // The budget never falls below zero; once it is used up, further calls fail until the next
    // rebuild().
    if (m_boxesLeft <= 0)
        return false;
    --m_boxesLeft;
    return true;
}

void DescendantChartPane::noteLine(std::shared_ptr<ChartLine> line)
{
    if (line)
        m_lines.push_back(std::move(line));
}

void DescendantChartPane::rebuild()
{
    // The root owns the old tree, so it is let go before anything new is made. Without a start
    // family it stays null, and rootBox() returns nullptr.
    m_rootBox.reset();
    BaseChartFunctionPaneController::rebuild();
    Drawplane *layer = drawplane();
    // Needs its endEditing() at the end, so an early return must not be added between the two.
    layer->beginEditing();
    // Has to be set before the root is made, because the boxes compare their level with it while
    // they are created.
    m_generations = DescendantLayout::clampedGenerations(valueForKey(u"generationsCount"_s).toInt());
    // The root is made directly and does not ask takeBox(), so it is taken off in advance: a
    // maximum of 100 would leave 99 for the descendants.
    m_boxesLeft = DescendantLayout::maximumBoxCount - 1;
    m_lines.clear();
    // The boxes' texts are laid out on helper threads while the boxes are made.
    ChartBox::FittingAhead fittingAhead;
    if (Family *family = startFamily()) {
        m_rootBox = DescendantChartBox::make(layer, family->man(), family->woman(), family, 0, this);
        layer->addGraphicsObject(m_rootBox);
        std::vector<ChartBox *> boxes;
        for (const GraphicsObjectPtr &object : layer->objects()) {
            // The layer holds lines as well as boxes, and the cast picks out the boxes.
            if (auto *box = dynamic_cast<ChartBox *>(object.get()))
                boxes.push_back(box);
        }
        // Must come before layOut(), which reads the sizes; otherwise the boxes would be spaced by
        // their start height.
        ChartBox::fitHeights(boxes);
        layOut();
        // The lines were made in front of the boxes; they go behind them together.
        layer->sendToBack(m_lines);
    }
    // The pane held the lines for the build alone; keeping them would prolong the life of lines
    // later removed from the layer.
    m_lines.clear();
    layer->moveAllObjectsToTopLeft();
    layer->endEditing();
}

void DescendantChartPane::layOut()
{
    // The boxes become the layout's nodes, the root first; each box's size is read once.
    std::vector<DescendantLayout::Node> nodes;
    std::vector<DescendantChartBox *> boxes;
    std::unordered_map<const DescendantChartBox *, int> indices;
    // An explicit stack takes the place of recursion. The last child pushed is visited first: a
    // root with children A and B gets the indices root 0, B 1, A 2.
    std::vector<DescendantChartBox *> pending{m_rootBox.get()};
    while (!pending.empty()) {
        DescendantChartBox *box = pending.back();
        pending.pop_back();
        // Taken before the push, so the count equals the index the box is about to get.
        indices.emplace(box, int(boxes.size()));
        boxes.push_back(box);
        DescendantLayout::Node node;
        node.size = box->size();
        node.origin = box->origin();
        nodes.push_back(node);
        for (const auto &child : box->subObjects())
            pending.push_back(child.get());
    }
    // A second pass, since a child's index is known only after the first. It follows subObjects(),
    // so the root above gets the children 2, 1, and A stays ahead of B although it was numbered
    // later.
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (const auto &child : boxes[i]->subObjects())
            nodes[i].children.push_back(indices.at(child.get()));
    }
    DescendantLayout::Spacing spacing;
    spacing.vertical = valueForKey(u"verticalSpacing"_s).toInt();
    spacing.horizontal = valueForKey(u"horizontalSpacing"_s).toInt();
    // Measuring comes before aligning, and both start at node 0, the root.
    DescendantLayout::measure(nodes, 0, spacing);
    DescendantLayout::align(nodes, 0, spacing);
    // Starts at 1 because the root keeps its place and the others are set around it.
    for (size_t i = 1; i < boxes.size(); ++i)
        boxes[i]->setPropertyValue(u"origin"_s, nodes[i].origin);
}

QWidget *DescendantChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *columns = new QHBoxLayout(options);
    auto *form = new QFormLayout;
    columns->addLayout(form);
    // The keys have to match those read in rebuild() and layOut(), or a control would change
    // nothing.
    addOptionSpinBox(form, u"generationsCount"_s, u"_DescendantChartPane_GenerationsCountLabel"_s,
                     DescendantLayout::minimumGenerations, DescendantLayout::maximumGenerations);
    addThemePopUp(form);
    addOptionSpinBox(form, u"verticalSpacing"_s, u"_DescendantChartPane_VerticalSpacingLabel"_s, 0, 200);
    addOptionSpinBox(form, u"horizontalSpacing"_s, u"_DescendantChartPane_HorizontalSpacingLabel"_s, 0, 400);
    addOptionCheckBox(form, u"showArrows"_s, u"_DescendantChartPane_ShowArrows"_s);
    addFontAndEventSelectors(form, columns);
    // The layouts belong to the widget, but the widget itself has no parent yet, so the caller has
    // to take it over.
    return options;
}
