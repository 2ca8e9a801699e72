/*
 * Shows a document's labels in a sheet and lets the user add, remove, rename and recolour them.
 * The widgets are built in code under fixed object names, and nibDidLoad finds them again by those
 * names, puts an array controller and a table model behind the table and wires the buttons.
 * Adding, removing and recolouring work on the object context first, then process its pending
 * changes, and only then post the notification, so listeners read settled data. The colour
 * question goes through one replaceable function shared by all sheets.
 */
#include "editing/subviews/EditLabelsSheet.h"

#include "app/ui/ColumnDescription.h"
#include "auxiliary/NibRegistry.h"
#include "editing/subviews/SharedSubView_Label.h"
#include "model/ContextOperations.h"
#include "model/Label.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ObjectContext.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString labelsNib = QStringLiteral("EditLabelsSheet.nib");

QColor askForColor(QWidget *parent, const QColor &initial)
{
    return QColorDialog::getColor(initial, parent);
}

// The chooser lives in a function-local static, made on first use and handed out by reference, so
// setColorChooser can replace it for sheets that are already open.
EditLabelsSheet::ColorChooser &colorChooser()
{
    static EditLabelsSheet::ColorChooser chooser = askForColor;
    return chooser;
}

// Neither the holder nor its two parts are shown here. The object names must stay equal to the
// strings nibDidLoad passes to outlet, since a widget that isn't found is simply left unwired.
QWidget *buildLabelsNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(500, 340);
    auto *layout = new QVBoxLayout(content);
    auto *table = new QTableView(content);
    table->setObjectName(QStringLiteral("labelsTableView"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);

    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    bar->resize(500, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    const auto button = [bar](const char *name, const char *key) {
        auto *added = new QPushButton(localizedString(key), bar);
        added->setObjectName(QString::fromLatin1(name));
        return added;
    };
    barLayout->addWidget(button("addButton", "_EditLabelsSheet_AddButton"));
    barLayout->addWidget(button("removeButton", "_EditLabelsSheet_RemoveButton"));
    barLayout->addStretch(1);
    QPushButton *close = button("closeButton", "_EditLabelsSheet_CloseButton");
    close->setDefault(true);
    barLayout->addWidget(close);
    return holder;
}

} // namespace

void EditLabelsSheet::setColorChooser(ColorChooser chooser)
{
    // Calling an empty std::function would throw, so an empty chooser is swapped for the dialog
    // here and chooseColorOfRow can call it without a test.
    colorChooser() = chooser ? std::move(chooser) : ColorChooser(askForColor);
}

EditLabelsSheet::EditLabelsSheet(ObjectContext *context) : m_context(context)
{
    NibRegistry::registerNibIfAbsent(labelsNib, buildLabelsNib);
}

EditLabelsSheet::~EditLabelsSheet() = default;

bool EditLabelsSheet::openEditLabelsSheet(ObjectContext *context, QWidget *window)
{
    if (!context || !window)
        return false;
    return BaseSheet::create<EditLabelsSheet>(context)->openAsSheetModalForWindow(window);
}

QString EditLabelsSheet::nibName() const
{
    return labelsNib;
}

QString EditLabelsSheet::titleForHeader() const
{
    return localizedString("_EditLabelsSheet_HeaderTitle");
}

void EditLabelsSheet::nibDidLoad()
{
    m_labelsTableView = outlet<QTableView>(QStringLiteral("labelsTableView"));
    m_removeButton = outlet<QPushButton>(QStringLiteral("removeButton"));
    // Returning here leaves the array controller null, which is why the methods that use it test
    // it first.
    if (!m_labelsTableView || !m_context)
        return;
    m_labelsArrayController = new ArrayController(this);
    m_labelsArrayController->setAvoidsEmptySelection(false);
    m_labelsArrayController->setSortDescriptors({SortDescriptor(QStringLiteral("title"), true)});
    m_labelsArrayController->setEntityContent(m_context, QStringLiteral("Label"));
    m_tableModel = new ArrayTableModel(m_labelsArrayController, this);
    // The order matters: the double-click handler takes column 0 for the colour, and add() opens
    // its editor in column 1, the title.
    static constexpr ColumnDescription columns[] = {
        {"color", "icon", "", "", "_EditLabelsSheet_ColorColumnTitle"},
        {.identifier = "title",
         .keyPath = "title",
         .titleKey = "_EditLabelsSheet_TitleColumnTitle",
         .editable = true},
    };
    m_tableModel->setColumns(ColumnDescription::columns(columns));
    m_labelsTableView->setModel(m_tableModel);
    // A view gets a new selection model with setModel, so attaching has to come after it.
    m_tableModel->attachSelectionModel(m_labelsTableView->selectionModel());
    m_labelsTableView->horizontalHeader()->resizeSection(0, 60);

    // A title typed in the table is a change of the labels like any other.
    connect(m_tableModel, &QAbstractItemModel::dataChanged, this, [this] { labelsChanged(); });
    connect(m_labelsTableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            chooseColorOfRow(index.row());
    });
    const auto updateRemove = [this] {
        if (m_removeButton)
            m_removeButton->setEnabled(!m_labelsArrayController->selectionIndexes().isEmpty());
    };
    connect(m_labelsArrayController, &ArrayController::selectionChanged, this, updateRemove);
    // The signal reports changes only, so the first state of the remove button is set by hand.
    updateRemove();
    if (auto *addButton = outlet<QPushButton>(QStringLiteral("addButton")))
        connect(addButton, &QPushButton::clicked, this, [this] { add(); });
    if (m_removeButton)
        connect(m_removeButton, &QPushButton::clicked, this, [this] { remove(); });
    if (auto *closeButton = outlet<QPushButton>(QStringLiteral("closeButton")))
        connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
}

void EditLabelsSheet::labelsChanged()
{
    NotificationCenter::defaultCenter().post(SharedSubView_Label::labelsChangedNotification());
}

void EditLabelsSheet::add()
{
    if (!m_context)
        return;
    Label *label = ContextOperations::createNewLabel(*m_context);
    m_context->processPendingChanges();
    if (label && m_labelsArrayController) {
        m_labelsArrayController->setSelectedObjects({label});
        // The row is asked for after the pending changes are processed and the label is selected,
        // because sorting by title decides where it lands. A negative row means the list doesn't
        // show the label, and no editor opens.
        const int row = m_labelsArrayController->indexOf(label);
        if (row >= 0 && m_labelsTableView)
            m_labelsTableView->edit(m_tableModel->index(row, 1));
    }
    labelsChanged();
}

void EditLabelsSheet::remove()
{
    if (!m_context || !m_labelsArrayController)
        return;
    // The loop runs over its own copy of the selection, so deletions that change the controller's
    // selection don't disturb it.
    const QList<ManagedObject *> selected = m_labelsArrayController->selectedObjects();
    if (selected.isEmpty())
        return;
    for (ManagedObject *label : selected) {
        if (!label->isDeleted()) {
            // Nothing refuses the deletion: no entity of the model has a deny rule.
            (void)m_context->deleteObject(label);
        }
    }
    m_context->processPendingChanges();
    labelsChanged();
}

void EditLabelsSheet::chooseColorOfRow(int row)
{
    auto *label =
        m_labelsArrayController ? dynamic_cast<Label *>(m_labelsArrayController->objectAt(row)) : nullptr;
    if (!label || label->isDeleted())
        return;
    // A cancelled dialog gives an invalid colour. In that case, and when setColor returns false,
    // nothing is processed or posted.
    const QColor chosen = colorChooser()(sheet(), label->color());
    if (!chosen.isValid() || !label->setColor(chosen))
        return;
    m_context->processPendingChanges();
    labelsChanged();
}

void EditLabelsSheet::close()
{
    if (!isOpen())
        return;
    // A title still being typed belongs to the labels the boxes are told about.
    if (m_labelsTableView) {
        QAbstractItemDelegate *delegate = m_labelsTableView->itemDelegate();
        // Item views make their cell editors children of the viewport, so an open title editor is
        // found there. Committing must come before closing, or the typed text would be dropped.
        // The commit reaches the model while the sheet is still open, and the notification below
        // follows once the context has processed it.
        for (QLineEdit *editor : m_labelsTableView->viewport()->findChildren<QLineEdit *>()) {
            if (!editor->isVisible())
                continue; // an editor already closed, waiting to go
            Q_EMIT delegate->commitData(editor);
            Q_EMIT delegate->closeEditor(editor);
        }
    }
    if (m_context)
        m_context->processPendingChanges();
    labelsChanged();
    BaseSheet::close();
}
