/*
 * Builds a search field over a single-selection table and keeps the table filled from an array
 * controller. buildInterface creates the controller, the table model and the header with its
 * images; nibDidLoad then applies the search and asks for the content. Typing goes through
 * searchFieldChanged, where the subclass picks the key path and passes it to
 * searchFieldTextInKeyPath, which sets the controller's filter. The selection travels through the
 * model to the controller, where selectedObject reads it.
 */
#include "app/ui/SelectionListWidget.h"

#include "app/ui/AquaSelectionTableView.h"
#include "app/ui/ColumnFitter.h"

#include "platform/controllers/ArrayController.h"
#include "platform/images/Images.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>

SelectionListWidget::SelectionListWidget(ObjectContext *context, QObject *parent)
    : BaseFloatingWidget(parent), m_context(context)
{
}

SelectionListWidget::~SelectionListWidget() = default;

namespace {

constexpr int iconColumnWidth = 22;

// The table's model as the header sees it: the same sections, with images beside their titles.
class HeaderImageModel final : public QIdentityProxyModel {
public:
    // The images are keyed by logical section, which is the column number in the table's model.
    HeaderImageModel(QHash<int, QImage> images, QObject *parent)
        : QIdentityProxyModel(parent), m_images(std::move(images))
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DecorationRole && m_images.contains(section))
            return m_images.value(section);
        // A section with an image answers the tooltip that belongs to that image; sections without
        // one fall through to the source model.
        if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && m_images.contains(section))
            return ArrayTableModel::headerToolTip(m_images.value(section));
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QHash<int, QImage> m_images;
};

} // namespace

QHash<QString, QString> SelectionListWidget::headerImageNames() const
{
    return {};
}

// Calls virtuals that the subclass supplies (the name, the columns, the controller, the header
// images), so it must not run before the subclass is constructed: some of them are pure here. The
// returned widget is the Qt parent of the controller and the model, and they go when it goes.
QWidget *SelectionListWidget::buildInterface()
{
    auto *content = new QWidget;
    // The part before the first dot: "SourceSelectionWidget.nib" names the widget
    // "SourceSelectionWidget".
    content->setObjectName(nibName().section(QLatin1Char('.'), 0, 0));
    content->resize(384, 264);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setClearButtonEnabled(true);
    layout->addWidget(m_searchField);
    auto *table = new AquaSelectionTableView;
    m_tableView = table;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // no per-row sizes
    m_tableView->verticalHeader()->setDefaultSectionSize(20);
    m_tableView->setSortingEnabled(false);
    layout->addWidget(m_tableView, 1);

    m_arrayController = makeArrayController(content);
    m_model = new ArrayTableModel(m_arrayController, content);
    m_model->setColumns(columns());
    m_tableView->setModel(m_model);
    // Has to follow setModel, which gives the view a new selection model; one fetched earlier
    // would no longer be the table's, and the controller would miss the user's selection.
    m_model->attachSelectionModel(m_tableView->selectionModel());
    // The table's own delegate draws the selection (blue while focused, grey otherwise) and
    // centres the icon columns.
    QHash<int, QImage> headerImages;
    const QHash<QString, QString> imageNames = headerImageNames();
    // The columns must be set on the model by now, as the identifiers are turned into column
    // numbers here.
    for (auto it = imageNames.cbegin(); it != imageNames.cend(); ++it)
        headerImages.insert(m_model->columnForIdentifier(it.key()),
                            Images::imageNamed(it.value(), QSize(14, 14)));
    auto *headerModel = new HeaderImageModel(headerImages, m_tableView);
    // Both models have the same sections, so a section number means the same column in the header
    // and in the table.
    headerModel->setSourceModel(m_model);
    auto *header = new QHeaderView(Qt::Horizontal, m_tableView);
    header->setModel(headerModel); // the view keeps its own model; the header only adds images
    header->setStretchLastSection(true);
    // Widths and resize modes live in the header, so this comes before the loop below; set on the
    // earlier header they would be lost with it.
    m_tableView->setHorizontalHeader(header);
    for (int column = 0; column < m_model->columns().size(); ++column) {
        // An empty title marks an icon column: it gets the fixed width and the user cannot drag it
        // wider.
        if (m_model->columns().at(column).title.isEmpty()) {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            m_tableView->setColumnWidth(column, iconColumnWidth);
        }
    }
    // Titles as long as the picker allows, the other columns as wide as their content needs.
    new ColumnFitter(m_tableView);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { searchFieldChanged(); });
    // A double click on a row, or Return; below the last row or in an empty list nothing is chosen.
    table->setDoubleAction([this](AquaSelectionTableView *) {
        // Without this check an activation with no selected row would commit a null choice.
        if (selectedObject())
            commit();
    });
    return content;
}

void SelectionListWidget::showAttachedToView(QWidget *view, QSize size, int alignment)
{
    BaseFloatingWidget::showAttachedToView(view, size, alignment);
    // Focus is asked for after the base has shown the widget. The field is still null if no
    // interface has been built.
    if (m_searchField)
        m_searchField->setFocus(Qt::PopupFocusReason);
}

void SelectionListWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    // The filter is set before the content, so the list is already filtered when its objects
    // arrive. Both calls need the controller, which buildInterface makes.
    searchFieldChanged();
    prepareContent();
}

ArrayController *SelectionListWidget::makeArrayController(QObject *parent) const
{
    return new ArrayController(parent);
}

void SelectionListWidget::prepareContent()
{
    m_arrayController->setEntityContent(m_context, entityName());
}

void SelectionListWidget::searchFieldTextInKeyPath(const QString &keyPath)
{
    // Either pointer is null until buildInterface has run; a search asked for earlier is dropped,
    // and nibDidLoad applies the field's text later.
    if (!m_arrayController || !m_searchField)
        return;
    m_arrayController->setSearchKeyPath(keyPath);
    m_arrayController->setSearchString(m_searchField->text());
}

ManagedObject *SelectionListWidget::selectedObject() const
{
    return m_arrayController ? m_arrayController->selectedObject() : nullptr;
}
