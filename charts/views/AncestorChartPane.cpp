/*
 * Turns the person or family named by the pane's description into a laid-out chart. rebuild()
 * resets the box budget and the path of persons, has the root box make the whole tree, fits the
 * heights and then calls layOut(), which copies the tree into plain nodes for AncestorLayout and
 * writes the computed origins back. While the tree is made, the person boxes report to the pane
 * through enterPerson() and leavePerson(), so the budget and the path mean something only during a
 * rebuild. The option controls just write settings by key.
 */
#include "charts/views/AncestorChartPane.h"

#include "app/panes/EventSelectorView.h"
#include "app/panes/FontSelectorView.h"
#include "charts/AncestorLayout.h"
#include "charts/views/AncestorChartChildrenBox.h"
#include "charts/views/AncestorChartPersonBox.h"
#include "charts/views/ChartPaneObjects.h"
#include "charts/views/ChartView.h"
#include "drawing/objects/Drawplane.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

using namespace Qt::StringLiterals;

AncestorChartPane::AncestorChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseChartFunctionPaneController(std::move(description))
{
}

AncestorChartPane::~AncestorChartPane() = default;

QString AncestorChartPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(u"_AncestorChartPaneName"_s);
    // A family's last name comes first; the person's full name is used only when that gives
    // nothing. With neither, the bare chart name is returned without a trailing space.
    QString suffix = ChartPaneObjects::familyLastName(chartObjectIn<Family>(description, u"familyObject"_s));
    if (suffix.isEmpty()) {
        if (const Person *person = chartObjectIn<Person>(description, u"personObject"_s))
            suffix = person->fullName();
    }
    if (!suffix.isEmpty())
        name += u" "_s + suffix;
    return name;
}

QImage AncestorChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"AncestorChartListIcon.png"_s);
}

QString AncestorChartPane::chartDisplayName() const
{
    return displayNameWithDescription(*functionPaneDescription());
}

QString AncestorChartPane::nibName() const
{
    return u"AncestorChartPane.nib"_s;
}

QVariant AncestorChartPane::defaultValueForKey(const QString &key) const
{
    // Built once, on the first call. Keys not listed here go to the base class, which knows the
    // defaults shared by the charts, such as the zoom and the theme.
    static const QHash<QString, QVariant> defaults = {
        {u"showArrows"_s, true},      {u"showParentsConnection"_s, true}, {u"generationsCount"_s, 10},
        {u"verticalSpacingV2"_s, 15}, {u"horizontalSpacingV2"_s, 50},     {u"markDeadPersons"_s, false},
        {u"alignment"_s, 0},
    };
    const auto found = defaults.constFind(key);
    return found != defaults.constEnd() ? *found : BaseChartFunctionPaneController::defaultValueForKey(key);
}

Person *AncestorChartPane::personObject() const
{
    return chartObjectIn<Person>(*functionPaneDescription(), u"personObject"_s);
}

Family *AncestorChartPane::familyObject() const
{
    return chartObjectIn<Family>(*functionPaneDescription(), u"familyObject"_s);
}

bool AncestorChartPane::mayMakeBoxForPerson(const Person *person) const
{
    // The path holds only the persons between the root and the box being made, so finished
    // branches do not bar anyone.
    return m_boxesLeft > 0 && !m_path.contains(person);
}

void AncestorChartPane::enterPerson(const Person *person)
{
    // The budget is spent for good, while the path entry is temporary: leavePerson() takes the
    // person off the path but gives no box back. The count therefore bounds the whole chart and
    // not a single branch.
    --m_boxesLeft;
    m_path.insert(person);
}

void AncestorChartPane::leavePerson(const Person *person)
{
    m_path.remove(person);
}

void AncestorChartPane::rebuild()
{
    // A stored value other than 1 counts as 0, here and in the options' pop-up, so layOut() gets
    // one of the two known alignments.
    const int alignment = valueForKey(u"alignment"_s).toInt() == 1 ? 1 : 0;
    m_rootBox.reset();
    BaseChartFunctionPaneController::rebuild();
    Drawplane *layer = drawplane();
    layer->beginEditing();
    // The generation limit, the budget and the path must be ready before the root is made, because
    // making it runs through the whole tree in one recursion.
    m_generations = AncestorLayout::clampedGenerations(valueForKey(u"generationsCount"_s).toInt());
    m_boxesLeft = AncestorLayout::maximumBoxCount;
    m_path.clear();
    // The boxes' texts are laid out on helper threads while the boxes are made.
    ChartBox::FittingAhead fittingAhead;
    if (Family *family = familyObject()) {
        // The children box stands for no single person and never calls enterPerson(), so its place
        // in the budget is taken here. A person as root is counted by its own make().
        --m_boxesLeft;
        m_rootBox = AncestorChartChildrenBox::make(layer, family, this);
    } else if (Person *person = personObject()) {
        m_rootBox = AncestorChartPersonBox::make(layer, person, nullptr, 0, this);
    }
    m_path.clear();
    if (m_rootBox) {
        // The boxes to fit are collected from the layer, so the root has to be in it before the
        // loop. Objects that are not chart boxes fail the cast and are left out.
        layer->addGraphicsObject(m_rootBox);
        std::vector<ChartBox *> boxes;
        for (const GraphicsObjectPtr &object : layer->objects()) {
            if (auto *box = dynamic_cast<ChartBox *>(object.get()))
                boxes.push_back(box);
        }
        ChartBox::fitHeights(boxes);
        // Measured only now, because the heights are final after fitHeights(). The value is needed
        // for the rows of alignment 1 and stays 0 otherwise; the children box is not a person box
        // and does not count.
        m_largestNonChildBoxHeight = 0;
        if (alignment == 1) {
            for (const GraphicsObjectPtr &object : layer->objects()) {
                if (const auto *box = dynamic_cast<const AncestorChartPersonBox *>(object.get()))
                    m_largestNonChildBoxHeight = std::max(m_largestNonChildBoxHeight, box->size().height());
            }
        }
        layOut(alignment);
    }
    layer->moveAllObjectsToTopLeft();
    layer->endEditing();
}

void AncestorChartPane::layOut(int alignment)
{
    // The boxes become the layout's nodes, the root first; each box's size is read once.
    std::vector<AncestorLayout::Node> nodes;
    // Boxes and nodes grow in step, so an index means the same box in both lists, with the root at
    // 0.
    std::vector<AncestorChartBox *> boxes;
    std::unordered_map<const AncestorChartBox *, int> indices;
    std::vector<AncestorChartBox *> pending{m_rootBox.get()};
    while (!pending.empty()) {
        AncestorChartBox *box = pending.back();
        pending.pop_back();
        indices.emplace(box, int(boxes.size()));
        boxes.push_back(box);
        AncestorLayout::Node node;
        node.size = box->size();
        node.origin = box->origin();
        node.childrenBox = dynamic_cast<AncestorChartChildrenBox *>(box) != nullptr;
        nodes.push_back(node);
        for (const auto &parent : box->subObjects())
            pending.push_back(parent.get());
    }
    // A second pass, because a parent's index is known only once the walk has reached it. For a
    // root with father and mother and no further ancestors, the father is pushed first and the
    // mother popped first, so she gets index 1 and he gets 2. The root's parents become {2, 1},
    // which restores the order of father before mother.
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (const auto &parent : boxes[i]->subObjects())
            nodes[i].parents.push_back(indices.at(parent.get()));
    }
    AncestorLayout::Spacing spacing;
    spacing.vertical = valueForKey(u"verticalSpacingV2"_s).toDouble();
    spacing.horizontal = valueForKey(u"horizontalSpacingV2"_s).toDouble();
    AncestorLayout::computeRequiredSizes(nodes, 0, spacing.vertical);
    AncestorLayout::align(nodes, 0, alignment, spacing, m_largestNonChildBoxHeight);
    // The root at index 0 keeps its origin and the others are placed around it;
    // moveAllObjectsToTopLeft() in rebuild() then shifts the chart as a whole.
    for (size_t i = 1; i < boxes.size(); ++i)
        boxes[i]->setPropertyValue(u"origin"_s, nodes[i].origin);
}

QWidget *AncestorChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *columns = new QHBoxLayout(options);
    auto *form = new QFormLayout;
    columns->addLayout(form);

    addOptionSpinBox(form, u"generationsCount"_s, u"_AncestorChartPane_GenerationsCountLabel"_s,
                     AncestorLayout::minimumGenerations, AncestorLayout::maximumGenerations);
    auto *alignment = new QComboBox;
    alignment->setObjectName(u"alignment"_s);
    alignment->addItem(localizedString(u"_AncestorChartPane_AlignmentHorizontal"_s), 0);
    alignment->addItem(localizedString(u"_AncestorChartPane_AlignmentVertical"_s), 1);
    alignment->setCurrentIndex(valueForKey(u"alignment"_s).toInt() == 1 ? 1 : 0);
    // Connected after the stored value has been selected, so that building the view does not write
    // the setting back. The item's data is stored, not its position in the list.
    connect(alignment, &QComboBox::currentIndexChanged, this,
            [this, alignment] { setValueForKey(alignment->currentData().toInt(), u"alignment"_s); });
    form->addRow(localizedString(u"_AncestorChartPane_AlignmentLabel"_s), alignment);
    addThemePopUp(form);
    addOptionSpinBox(form, u"verticalSpacingV2"_s, u"_AncestorChartPane_VerticalSpacingLabel"_s, 0, 200);
    addOptionSpinBox(form, u"horizontalSpacingV2"_s, u"_AncestorChartPane_HorizontalSpacingLabel"_s, 0, 400);
    addOptionCheckBox(form, u"showArrows"_s, u"_AncestorChartPane_ShowArrows"_s);
    addOptionCheckBox(form, u"showParentsConnection"_s, u"_AncestorChartPane_ShowParentsConnection"_s);
    addOptionCheckBox(form, u"markDeadPersons"_s, u"_AncestorChartPane_MarkDeadPersons"_s);
    addOptionCheckBox(form, u"showNotes"_s, u"_AncestorChartPane_ShowNotes"_s);
    addFontAndEventSelectors(form, columns);
    return options;
}
