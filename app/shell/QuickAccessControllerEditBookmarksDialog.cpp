/*
 * Shows the objects of one entity in two tables side by side and moves them between the tables by
 * changing their isBookmarked flag. The constructor registers a function that builds the widgets;
 * nibDidLoad then finds those widgets by object name and gives each table its own controller and
 * filter. Neither list is edited directly: add and remove change the flag on the selected objects,
 * and the filters decide which table shows them.
 */
#include "app/shell/QuickAccessControllerEditBookmarksDialog.h"

#include "app/ui/AquaSelectionTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/ColumnFitter.h"
#include "auxiliary/NibRegistry.h"
#include "model/BaseObject.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The constructor registers the builder under this name and nibName() returns it, so both must go
// on using the same constant.
const QString bookmarksNib = QStringLiteral("QuickAccessControllerEditBookmarks.nib");

// Builds two separate parts under one parentless holder: the content area and the bottom bar. The
// object names given here must match the strings nibDidLoad passes to outlet(), or the widget is
// not found there.
QWidget *buildBookmarksNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(620, 380);
    auto *layout = new QHBoxLayout(content);
    // Makes one titled table and returns its column layout, which has no parent until addLayout
    // takes it. The widgets are children of content from the start.
    const auto list = [content](const char *name, const char *titleKey) {
        auto *column = new QVBoxLayout;
        auto *title = new QLabel(localizedString(titleKey), content);
        // Plain text keeps a translated title from being read as rich text if it contains angle
        // brackets.
        title->setTextFormat(Qt::PlainText);
        column->addWidget(title);
        auto *table = new AquaSelectionTableView(content);
        table->setObjectName(QString::fromLatin1(name));
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        title->setBuddy(table);
        column->addWidget(table, 1);
        return column;
    };
    // Both lists get stretch 1 and the button column none, so the tables share the spare width
    // equally.
    layout->addLayout(list("availableTableView", "_QuickAccessControllerEditBookmarksDialog_AvailableTitle"),
                      1);
    auto *buttons = new QVBoxLayout;
    // This stretch and the one after the buttons keep the pair centred vertically between the
    // tables.
    buttons->addStretch(1);
    const auto button = [content](const char *name, const char *key) {
        auto *made = new QPushButton(localizedString(key), content);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    buttons->addWidget(button("addButton", "_QuickAccessControllerEditBookmarksDialog_AddButton"));
    buttons->addWidget(button("removeButton", "_QuickAccessControllerEditBookmarksDialog_RemoveButton"));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addLayout(
        list("bookmarkedTableView", "_QuickAccessControllerEditBookmarksDialog_BookmarkedTitle"), 1);

    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    bar->resize(620, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addStretch(1);
    auto *close =
        new QPushButton(localizedString("_QuickAccessControllerEditBookmarksDialog_CloseButton"), bar);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setDefault(true);
    barLayout->addWidget(close);
    return holder;
}

} // namespace

QuickAccessControllerEditBookmarksDialog::QuickAccessControllerEditBookmarksDialog(ObjectContext *context,
                                                                                   const QString &entityName)
    : m_context(context), m_entityName(entityName)
{
    // Runs for each dialog made, and in the constructor, so the builder is known before nibName()
    // can be asked of this object.
    NibRegistry::registerNibIfAbsent(bookmarksNib, buildBookmarksNib);
}

QuickAccessControllerEditBookmarksDialog::~QuickAccessControllerEditBookmarksDialog() = default;

QString QuickAccessControllerEditBookmarksDialog::nibName() const
{
    return bookmarksNib;
}

QString QuickAccessControllerEditBookmarksDialog::titleForHeader() const
{
    return localizedString("_QuickAccessControllerEditBookmarksDialog_HeaderTitle");
}

// Both tables and the context are required; without them the controllers stay null, which
// setBookmarkedOfSelection checks for. The add and remove buttons are optional, as a double-click
// reaches the same methods.
void QuickAccessControllerEditBookmarksDialog::nibDidLoad()
{
    m_availableTableView = outlet<AquaSelectionTableView>(QStringLiteral("availableTableView"));
    m_bookmarkedTableView = outlet<AquaSelectionTableView>(QStringLiteral("bookmarkedTableView"));
    if (!m_availableTableView || !m_bookmarkedTableView || !m_context)
        return;
    m_availableController = new PreferenceSavingArrayController(this);
    m_bookmarkedController = new PreferenceSavingArrayController(this);
    // The two filters are written as opposites and must stay so, or an object could show in both
    // lists or in neither. With A and C unmarked and B bookmarked, the left table lists A and C
    // and the right one B.
    prepare(m_availableController, m_availableTableView, QStringLiteral("isBookmarked != 1"));
    prepare(m_bookmarkedController, m_bookmarkedTableView, QStringLiteral("isBookmarked == 1"));
    // The argument is ignored: a double-click acts on the table's whole selection, just as the
    // button does.
    m_availableTableView->setDoubleAction([this](auto *) { add(); });
    m_bookmarkedTableView->setDoubleAction([this](auto *) { remove(); });
    if (auto *addButton = outlet<QPushButton>(QStringLiteral("addButton")))
        connect(addButton, &QPushButton::clicked, this, [this] { add(); });
    if (auto *removeButton = outlet<QPushButton>(QStringLiteral("removeButton")))
        connect(removeButton, &QPushButton::clicked, this, [this] { remove(); });
    if (auto *closeButton = outlet<QPushButton>(QStringLiteral("closeButton")))
        connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
}

// Sets up one side of the dialog: sorting, filter and observed key first, then the content, then
// the table model on top of the controller.
void QuickAccessControllerEditBookmarksDialog::prepare(PreferenceSavingArrayController *controller,
                                                       QTableView *table, const QString &predicate)
{
    controller->setAvoidsEmptySelection(false);
    controller->setSortDescriptors(
        {SortDescriptor(QStringLiteral("objectDescription"), true,
                        SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare)});
    // The parse result holds a predicate only when ok() is true, so value() must not be read
    // before that test.
    const Result<Predicate> filter = Predicate::parse(predicate);
    if (filter.ok())
        controller->setFilterPredicate(filter.value());
    // The filter depends on this flag, so the controller has to follow its changes for an object
    // to leave one list and enter the other.
    controller->addObservedKeyPath(QStringLiteral("isBookmarked"));
    controller->setEntityContent(m_context, m_entityName);

    auto *model = new ArrayTableModel(controller, controller);
    // The order matters: the loop below addresses the icon and label columns by their indexes 0
    // and 1, and the last column stretches over the remaining width.
    static constexpr ColumnDescription columns[] = {
        {"icon", "objectIcon", "", "PersonEventTableHeader.png"},
        {"label", "labelImage", "", "LabelTableHeader.png"},
        {"objectDescription", "objectDescription", "", "",
         "_QuickAccessControllerEditBookmarksDialog_DescriptionColumn"},
    };
    model->setColumns(ColumnDescription::columns(columns));
    table->setModel(model);
    // Must follow setModel, because a Qt view creates a new selection model whenever it is given a
    // model; one fetched earlier would no longer be the table's.
    model->attachSelectionModel(table->selectionModel());
    // Also needs the model in place, since the header has no sections to size until there are
    // columns.
    for (int column : {0, 1}) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->horizontalHeader()->resizeSection(column, 28);
    }
    new ColumnFitter(table);
}

// Shared by add and remove, which differ in the controller whose selection they read and in the
// value they write.
void QuickAccessControllerEditBookmarksDialog::setBookmarkedOfSelection(
    PreferenceSavingArrayController *controller, bool bookmarked)
{
    if (!controller || !m_context)
        return;
    for (ManagedObject *object : controller->selectedObjects()) {
        // Objects of another type, and those already deleted but still selected, are passed over.
        if (auto *base = dynamic_cast<BaseObject *>(object); base && !base->isDeleted())
            base->setIsBookmarked(bookmarked);
    }
    // Called once after the loop, so the changes to the whole selection are processed together and
    // not object by object.
    m_context->processPendingChanges();
}

void QuickAccessControllerEditBookmarksDialog::add()
{
    setBookmarkedOfSelection(m_availableController, true);
}

void QuickAccessControllerEditBookmarksDialog::remove()
{
    setBookmarkedOfSelection(m_bookmarkedController, false);
}
