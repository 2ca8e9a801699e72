/*
 * Turns the start family into boxes and lines on the pane's drawplane and offers the options that
 * steer the result. rebuild creates temporary connections that do the layout, then takes them off
 * the layer again. The options view and the defaults share the same keys, so a key renamed in one
 * place must change in the other.
 */
#include "charts/views/GenogramChartPane.h"

#include "app/panes/EventSelectorView.h"
#include "app/panes/FontSelectorView.h"
#include "charts/views/ChartPaneObjects.h"
#include "charts/views/GenogramChartBox.h"
#include "charts/views/GenogramChartConnection.h"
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

using namespace Qt::StringLiterals;

GenogramChartPane::GenogramChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseChartFunctionPaneController(std::move(description))
{
}

GenogramChartPane::~GenogramChartPane() = default;

QString GenogramChartPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return ChartPaneObjects::displayNameWithFamily(u"_GenogramChartPaneName"_s, description);
}

QImage GenogramChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"GenogramChartListIcon.png"_s);
}

QString GenogramChartPane::chartDisplayName() const
{
    return displayNameWithDescription(*functionPaneDescription());
}

QString GenogramChartPane::nibName() const
{
    return u"GenogramChartPane.nib"_s;
}

// The table is built once, on first use; keys it doesn't hold are answered by the base class.
QVariant GenogramChartPane::defaultValueForKey(const QString &key) const
{
    static const QHash<QString, QVariant> defaults = {
        {u"generationsCount"_s, 4},
        {u"showPersonPictures"_s, true},
        {u"markDeadPersons"_s, true},
    };
    const auto found = defaults.constFind(key);
    return found != defaults.constEnd() ? *found : BaseChartFunctionPaneController::defaultValueForKey(key);
}

Family *GenogramChartPane::startFamily() const
{
    return ChartPaneObjects::startFamily(*functionPaneDescription());
}

int GenogramChartPane::generationsCount() const
{
    // Stored values outside the range are pulled to its nearest end: 0 gives 1 and 25 gives 10. A
    // value that is no number reads as 0 and so also gives 1.
    return std::clamp(valueForKey(u"generationsCount"_s).toInt(), minimumGenerations, maximumGenerations);
}

void GenogramChartPane::rebuild()
{
    BaseChartFunctionPaneController::rebuild();
    Drawplane *layer = drawplane();
    layer->beginEditing();
    if (Family *family = startFamily()) {
        auto start = GraphicsBaseObject::create<GenogramChartConnection>(layer, family, 1, this);
        layer->addGraphicsObject(start);
        // Boxes must exist before they can be aligned, and the lines take their end points from
        // the aligned boxes.
        start->generateBoxesAndSubConnections();
        start->alignBoxesAndSubConnections();
        start->generateLinesToBoxes();
        // Gathers the connections of all families first and removes them afterwards, so the
        // layer's object list isn't changed while it is being walked.
        std::vector<GraphicsObjectPtr> connections;
        for (const GraphicsObjectPtr &object : layer->objects()) {
            if (dynamic_cast<const GenogramChartConnection *>(object.get()))
                connections.push_back(object);
        }
        layer->removeGraphicsObjects(connections);
    }
    // Rows are centred on their junction and reach to its left and above it, so the finished
    // drawing is shifted as a whole. This and endEditing also run without a start family, which
    // keeps beginEditing paired.
    layer->moveAllObjectsToTopLeft();
    layer->endEditing();
}

QWidget *GenogramChartPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *columns = new QHBoxLayout(options);
    auto *form = new QFormLayout;
    columns->addLayout(form);
    // The spin box has the same limits that generationsCount enforces.
    addOptionSpinBox(form, u"generationsCount"_s, u"_GenogramChartPane_GenerationsCountLabel"_s,
                     minimumGenerations, maximumGenerations);
    addThemePopUp(form);
    addOptionCheckBox(form, u"showPersonPictures"_s, u"_GenogramChartPane_ShowPersonPictures"_s);
    addOptionCheckBox(form, u"markDeadPersons"_s, u"_GenogramChartPane_MarkDeadPersons"_s);
    addFontAndEventSelectors(form, columns);
    return options;
}
