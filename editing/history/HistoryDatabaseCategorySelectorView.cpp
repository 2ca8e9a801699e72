/*
 * Shows the history categories with check boxes and keeps the choice in m_wrappers, whose index is
 * also the table row. rebuildCategories fills that array from the store, applies the stored names,
 * sorts it and lets fillTable draw it. A click travels back through itemChanged into the wrapper
 * of the same row and then to the change action. The category pointers belong to the store, so
 * methods that follow or hand them out first ask storeIsCurrent; the copied names need no store.
 */
#include "editing/history/HistoryDatabaseCategorySelectorView.h"

#include "model/HistoryCategory.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

HistoryDatabaseCategorySelectorView::HistoryDatabaseCategorySelectorView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryDatabaseCategorySelectorView"));
    resize(400, 550);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QTableWidget(0, 2, this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setShowGrid(false);
    auto *iconHeader = new QTableWidgetItem;
    iconHeader->setIcon(QIcon(
        QPixmap::fromImage(Images::imageNamed(QStringLiteral("PersonEventTableHeader.png"), QSize(16, 16)))));
    m_tableView->setHorizontalHeaderItem(0, iconHeader);
    m_tableView->setHorizontalHeaderItem(1, new QTableWidgetItem(localizedString(QStringLiteral(
                                                "_HistoryDatabaseCategorySelectorView_CategoryColumn"))));
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_tableView->horizontalHeader()->resizeSection(0, 28);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_tableView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    auto *all = new QPushButton(
        localizedString(QStringLiteral("_HistoryDatabaseCategorySelectorView_ActivateAll")), this);
    all->setObjectName(QStringLiteral("activateAllButton"));
    auto *none = new QPushButton(
        localizedString(QStringLiteral("_HistoryDatabaseCategorySelectorView_DeactivateAll")), this);
    none->setObjectName(QStringLiteral("deactivateAllButton"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, &HistoryDatabaseCategorySelectorView::activateAll);
    connect(none, &QPushButton::clicked, this, &HistoryDatabaseCategorySelectorView::deactivateAll);
    // The table also signals changes that fillTable makes, which m_filling screens out, and
    // changes of the icon column, which carry no choice. The row can index m_wrappers directly
    // because the table is filled in that order and its own sorting stays off.
    connect(m_tableView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling || item->column() != 1 || item->row() >= m_wrappers.size())
            return;
        m_wrappers[item->row()].enabled = item->checkState() == Qt::Checked;
        changedEvents();
    });
    // No key is set yet, so this first list has every category ticked; setKeyForPreferenceSaving
    // builds it again with the stored choice.
    rebuildCategories();
}

// Writes from the copied names, so it works even when the history store has gone before the view.
// Without a key nothing is written.
HistoryDatabaseCategorySelectorView::~HistoryDatabaseCategorySelectorView()
{
    writeToPreferences();
}

// The ticks in memory are replaced by what is stored under the new key; they are neither carried
// over nor written under the former one.
void HistoryDatabaseCategorySelectorView::setKeyForPreferenceSaving(const QString &key)
{
    m_keyForPreferenceSaving = key;
    rebuildCategories();
}

void HistoryDatabaseCategorySelectorView::rebuildCategories()
{
    m_wrappers.clear();
    HistoryDatabase *store = HistoryDatabase::sharedHistoryDatabase();
    // Kept as a bare address that storeIsCurrent compares and nothing dereferences, so it may
    // outlive the store.
    m_store = store;
    ObjectContext *context = store ? store->managedObjectContext() : nullptr;
    if (context) {
        if (Result<QList<ManagedObject *>> fetched =
                context->executeFetchRequest(FetchRequest(QStringLiteral("HistoryCategory")))) {
            for (ManagedObject *object : fetched.value()) {
                if (auto *category = dynamic_cast<HistoryCategory *>(object))
                    m_wrappers.append({category, category->name(), true});
            }
        }
    }
    const QVariant stored = m_keyForPreferenceSaving.isEmpty()
                                ? QVariant()
                                : UserDefaults::standard().value(m_keyForPreferenceSaving);
    // Nothing stored and an empty stored list differ: the first leaves every category ticked, the
    // second unticks them all. With "A" stored and the categories A and B, A stays on and B goes
    // off.
    if (stored.isValid()) {
        const QStringList names = stored.toStringList();
        for (Wrapper &wrapper : m_wrappers)
            wrapper.enabled = names.contains(wrapper.name);
    }
    // Ordered by the localised name, while the stored choice is matched by the plain name, so a
    // change of language moves rows but keeps ticks. It must happen before fillTable, which fixes
    // the row of each wrapper.
    std::stable_sort(m_wrappers.begin(), m_wrappers.end(), [](const Wrapper &a, const Wrapper &b) {
        return a.historyCategory->localizedName().localeAwareCompare(b.historyCategory->localizedName()) < 0;
    });
    fillTable();
}

// Redraws the rows from m_wrappers. With a stale store it empties the table instead, since icon
// and title are read from the category objects; the wrappers stay and can still be saved.
void HistoryDatabaseCategorySelectorView::fillTable()
{
    if (!storeIsCurrent()) {
        m_tableView->setRowCount(0);
        return;
    }
    // Without this flag the items set below could come back through itemChanged as if the user had
    // clicked, and run the change action while the table is half filled.
    m_filling = true;
    m_tableView->setRowCount(static_cast<int>(m_wrappers.size()));
    for (int row = 0; row < m_wrappers.size(); ++row) {
        const Wrapper &wrapper = m_wrappers.at(row);
        auto *icon = new QTableWidgetItem;
        icon->setIcon(QIcon(QPixmap::fromImage(wrapper.historyCategory->icon())));
        icon->setFlags(Qt::ItemIsEnabled);
        m_tableView->setItem(row, 0, icon);
        auto *name = new QTableWidgetItem(wrapper.historyCategory->localizedName());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        name->setCheckState(wrapper.enabled ? Qt::Checked : Qt::Unchecked);
        m_tableView->setItem(row, 1, name);
    }
    m_filling = false;
}

// Compares the shared store with the one seen by the last rebuildCategories and also requires that
// it still has a context. False means the pointers in m_wrappers must not be followed.
bool HistoryDatabaseCategorySelectorView::storeIsCurrent() const
{
    const HistoryDatabase *store = HistoryDatabase::sharedHistoryDatabase();
    return store && store == m_store && store->managedObjectContext();
}

QStringList HistoryDatabaseCategorySelectorView::enabledCategories() const
{
    QStringList names;
    for (const Wrapper &wrapper : m_wrappers) {
        if (wrapper.enabled)
            names.append(wrapper.name);
    }
    return names;
}

// The result is empty when nothing is ticked and also when the store has changed since the last
// rebuild; a caller cannot tell the two apart.
QList<HistoryCategory *> HistoryDatabaseCategorySelectorView::enabledHistoryCategories() const
{
    QList<HistoryCategory *> enabled;
    if (!storeIsCurrent())
        return enabled;
    for (const Wrapper &wrapper : m_wrappers) {
        if (wrapper.enabled)
            enabled.append(wrapper.historyCategory);
    }
    return enabled;
}

QList<HistoryCategory *> HistoryDatabaseCategorySelectorView::categories() const
{
    QList<HistoryCategory *> all;
    if (!storeIsCurrent())
        return all;
    for (const Wrapper &wrapper : m_wrappers)
        all.append(wrapper.historyCategory);
    return all;
}

// Changes the wrappers first and redraws under m_filling, so no row reports by itself. activateAll
// and deactivateAll then run the change action once for the whole list, not once per category.
void HistoryDatabaseCategorySelectorView::setEnabledStateForAllEvents(bool enabled)
{
    for (Wrapper &wrapper : m_wrappers)
        wrapper.enabled = enabled;
    fillTable();
}

void HistoryDatabaseCategorySelectorView::activateAll()
{
    setEnabledStateForAllEvents(true);
    changedEvents();
}

void HistoryDatabaseCategorySelectorView::deactivateAll()
{
    setEnabledStateForAllEvents(false);
    changedEvents();
}

// Goes through the table item, so itemChanged updates the wrapper and runs the change action just
// as a click would. A row without an item is ignored.
void HistoryDatabaseCategorySelectorView::setCategoryEnabled(int row, bool enabled)
{
    if (QTableWidgetItem *item = m_tableView->item(row, 1))
        item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
}

void HistoryDatabaseCategorySelectorView::changedEvents()
{
    if (m_action)
        m_action();
}

void HistoryDatabaseCategorySelectorView::writeToPreferences() const
{
    if (!m_keyForPreferenceSaving.isEmpty())
        UserDefaults::standard().setValue(m_keyForPreferenceSaving, enabledCategories());
}
