#include "gl/globe/views/MapChartPane_EventList.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "drawing/StringAdditions.h"
#include "gl/globe/views/MapChartPane_EventTableView.h"
#include "gl/globe/views/MapChartPane_MainView.h"
#include "gl/globe/views/MapChartView.h"
#include "model/BaseObject.h"
#include "model/Event.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/images/Images.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSizeF>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QFont descriptionFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(11.0);
    return font;
}

} // namespace

MapChartPane_EventList::MapChartPane_EventList() = default;

MapChartPane_EventList::~MapChartPane_EventList()
{
    if (m_eventsController)
        m_eventsController->saveToUserDefaults();
}

QString MapChartPane_EventList::subViewDisplayName()
{
    return localizedString(u"_MapChartPane_EventListName"_s);
}

QVariant MapChartPane_EventList::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(250, 300));
    if (key == u"maxFrameSize")
        return PropertyList::stringFromSize(QSizeF(300, 5000));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *MapChartPane_EventList::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_eventsController = new PreferenceSavingArrayController(this);
    m_eventsTableView = new MapChartPane_EventTableView(content);
    m_eventsTableView->setObjectName(u"eventsTableView"_s);
    m_tableModel = new ArrayTableModel(m_eventsController, this);

    ArrayTableModel::Column icon;
    icon.identifier = u"objectIcon"_s;
    icon.keyPath = u"objectIcon"_s;
    icon.sortKeyPath = u"type"_s;
    icon.headerImage = Images::imageNamed(u"PersonEventTableHeader.png"_s, QSize(16, 16));
    ArrayTableModel::Column description;
    description.identifier = u"objectDescription"_s;
    description.keyPath = u"objectDescription"_s;
    description.sortKeyPath = u"dateAsDate"_s;
    description.title = localizedString(u"_MapChartPane_EventListDescriptionColumnTitle"_s);
    m_tableModel->setColumns({icon, description});
    m_eventsTableView->setModel(m_tableModel);
    m_tableModel->attachSelectionModel(m_eventsTableView->selectionModel());
    m_eventsTableView->setSortingEnabled(true);
    m_eventsTableView->setWordWrap(true);
    m_eventsTableView->setFont(descriptionFont());
    QHeaderView *header = m_eventsTableView->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 22);
    header->setStretchLastSection(true);
    m_eventsTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_eventsTableView->verticalHeader()->setMinimumSectionSize(16);
    m_eventsTableView->verticalHeader()->setDefaultSectionSize(16);
    m_eventsTableView->setSetting([this](const QString &key) {
        const BaseFunctionPaneController *pane = functionPane();
        return pane ? pane->valueForKey(key) : QVariant();
    });
    m_eventsTableView->setEventOfRow([this](int row) -> const ManagedObject * {
        return m_eventsController->objectAt(row);
    });
    m_eventsTableView->setDoubleAction([this](AquaSelectionTableView *) { editEvent(); });
    m_eventsTableView->setEmptyListInformativeString(localizedString(u"_MapChartPane_NoDataString"_s));
    m_eventsTableView->setEmptyListInformativeStringFontSize(12);
    layout->addWidget(m_eventsTableView);
    setFirstKeyView(m_eventsTableView);
    setLastKeyView(m_eventsTableView);

    // Only the events with a coordinate; the search text narrows them by their description.
    m_eventsController->setAvoidsEmptySelection(false);
    m_eventsController->setSearchKeyPath(u"objectDescription"_s);
    m_eventsController->setFilterPredicate(*Predicate::parse(u"coordinate != NULL"_s, {}));
    m_eventsController->setEntityContent(managedObjectContext(), u"Event"_s);
    m_eventsController->setKeyForSavingUserDefaults(u"MapChartPane_EventList"_s);
    if (m_eventsController->sortDescriptors().isEmpty())
        m_eventsController->setSortDescriptors({SortDescriptor(u"dateAsDate"_s, true)});

    connect(m_eventsController, &ArrayController::selectionChanged, this, [this] { selectionDidChange(); });
    connect(m_eventsController, &ArrayController::rearranged, this, [this] { frameDidChange(); });
    connect(m_eventsController, &ArrayController::rowsInserted, this, [this] { frameDidChange(); });
    connect(m_eventsController, &ArrayController::rowsRemoved, this, [this] { frameDidChange(); });
    connect(m_eventsController, &ArrayController::rowMoved, this, [this] { frameDidChange(); });
    // A changed description may wrap differently.
    connect(m_eventsController, &ArrayController::rowChanged, this, [this](int row) {
        m_heights.remove(m_eventsController->objectAt(row));
        if (m_eventsTableView)
            m_eventsTableView->verticalHeader()->resizeSection(row, heightOfRow(row));
    });
    connect(header, &QHeaderView::sectionResized, this, [this] { frameDidChange(); });
    frameDidChange();
    return content;
}

void MapChartPane_EventList::populateBottomButtonBar()
{
    ButtonBar *bar = bottomButtonBar();
    if (bar) {
        m_editButton = new ButtonBarButton(Images::imageNamed(u"EditButton.png"_s),
                                           localizedString(u"_FamilyWizardPane_EditButtonToolTip"_s),
                                           [this] { editEvent(); }, 20);
        m_editButton->setObjectName(u"editButton"_s);
        bar->addView(m_editButton, true, true);
        m_searchField = new QLineEdit;
        m_searchField->setObjectName(u"searchField"_s);
        m_searchField->setFixedSize(100, 16);
        QFont tiny = m_searchField->font();
        tiny.setPixelSize(9);
        m_searchField->setFont(tiny);
        m_searchField->setClearButtonEnabled(false);
        m_searchField->setPlaceholderText(localizedString(u"_Common_Search"_s));
        connect(m_searchField, &QLineEdit::textChanged, this, &MapChartPane_EventList::controlTextDidChange);
        bar->addView(m_searchField, false, true);
        updateEditButton();
    }
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
}

void MapChartPane_EventList::rebuild()
{
    if (m_eventsTableView)
        m_eventsTableView->viewport()->update();
}

void MapChartPane_EventList::controlTextDidChange(const QString &text)
{
    // The text is a value to look for, never read as predicate syntax.
    m_eventsController->setSearchString(text);
}

void MapChartPane_EventList::selectionDidChange()
{
    updateEditButton();
    const QList<ManagedObject *> selected = m_eventsController->selectedObjects();
    if (selected.isEmpty())
        return;
    FunctionPaneContainerView *container = functionPaneContainerView();
    auto *mainView = container ? dynamic_cast<MapChartPane_MainView *>(
                                     container->functionPaneSubViewControllerWithName(u"MapChartPane_MainView"_s))
                               : nullptr;
    if (MapChartView *view = mainView ? mainView->mapChartView() : nullptr)
        view->focusOnEvent(dynamic_cast<const Event *>(selected.first()));
}

void MapChartPane_EventList::updateEditButton()
{
    if (m_editButton)
        m_editButton->setEnabled(m_eventsController && !m_eventsController->selectedObjects().isEmpty());
}

void MapChartPane_EventList::editEvent()
{
    const QList<ManagedObject *> selected = m_eventsController->selectedObjects();
    const auto *event = selected.isEmpty() ? nullptr : dynamic_cast<const BaseObject *>(selected.first());
    BaseFunctionPaneController *pane = functionPane();
    if (!event || !pane || !pane->pathPaneContainerController())
        return;
    if (auto description = event->objectEditFunctionPaneDescription())
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

int MapChartPane_EventList::descriptionWidth() const
{
    return m_eventsTableView ? m_eventsTableView->horizontalHeader()->sectionSize(1) - 6 : 100;
}

int MapChartPane_EventList::heightOfRow(int row) const
{
    const ManagedObject *event = m_eventsController->objectAt(row);
    if (!event)
        return 16;
    const int width = descriptionWidth();
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    if (const auto cached = m_heights.constFind(event); cached != m_heights.constEnd())
        return *cached;
    const QString text = event->valueForKey(u"objectDescription"_s).toString();
    static const QFont font = descriptionFont();
    static const QFontMetricsF metrics(font);
    // One line needs no layout.
    const int height = !text.contains(u'\n') && metrics.horizontalAdvance(text) <= width
                           ? 16
                           : std::max(16, int(std::ceil(StringAdditions::getHeightOfStringWhenDrawingWithWidth(
                                              text, width, font))));
    m_heights.insert(event, height);
    return height;
}

void MapChartPane_EventList::frameDidChange()
{
    if (!m_eventsTableView)
        return;
    QHeaderView *rows = m_eventsTableView->verticalHeader();
    const int count = m_eventsController->count();
    for (int row = 0; row < count; ++row) {
        const int height = heightOfRow(row);
        if (rows->sectionSize(row) != height)
            rows->resizeSection(row, height);
    }
}
