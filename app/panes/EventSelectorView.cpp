/*
 * Shows the event types of the model as check boxes in two groups and keeps the chosen ones as a
 * set of keys. That set is the single source of truth: boxes are redrawn from it by reloadOutline,
 * and a click only tells which key to switch. User changes go through the set, then the outline,
 * then the change action, so the action already sees the new choice. Setting a name loads the
 * stored choice over the standard one, and the destructor stores it under the same name.
 */
#include "app/panes/EventSelectorView.h"

#include "model/FamilyEvent.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringAdditions.h"
#include "platform/foundation/UserDefaults.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds an item's event key or group name. It is stored on ShowColumn, the column whose change is
// reported when a box is clicked.
const int keyRole = Qt::UserRole;

QStringList sortedByLocalizedName(const QHash<int, QString> *table)
{
    // A null table gives an empty list, so its group simply has no children.
    QStringList keys = table ? QStringList(table->begin(), table->end()) : QStringList();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const int order = TextAdditions::localizedStringFromEventsStringTable(a).localeAwareCompare(
            TextAdditions::localizedStringFromEventsStringTable(b));
        // Equal titles fall back to the key, which also brings equal keys next to each other, as
        // std::unique needs. For keys A, B, A that share one title, the title alone could leave
        // that order and keep both A entries.
        return order != 0 ? order < 0 : a < b;
    });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

} // namespace

EventSelectorView::EventSelectorView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EventSelectorView"));
    // Both key lists must be filled before standardEvents and buildOutline run below, since both
    // read them.
    m_personKeys = sortedByLocalizedName(PersonEvent::eventKeyDictionary());
    m_familyKeys = sortedByLocalizedName(FamilyEvent::eventKeyDictionary());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("eventsOutlineView"));
    m_outline->setColumnCount(2);
    m_outline->setHeaderHidden(true);
    m_outline->setRootIsDecorated(true);
    m_outline->setSelectionMode(QAbstractItemView::NoSelection);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->header()->setStretchLastSection(false);
    m_outline->header()->setSectionResizeMode(EventNameColumn, QHeaderView::Stretch);
    m_outline->header()->setSectionResizeMode(ShowColumn, QHeaderView::ResizeToContents);
    layout->addWidget(m_outline, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    const auto addButton = [this, buttons](const char *name, const char *key,
                                           void (EventSelectorView::*action)()) {
        auto *button = new QPushButton(localizedString(QString::fromLatin1(key)), this);
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, action);
    };
    addButton("activateAllButton", "_EventSelectorView_ActivateAll", &EventSelectorView::activateAll);
    addButton("deactivateAllButton", "_EventSelectorView_DeactivateAll", &EventSelectorView::deactivateAll);
    addButton("resetButton", "_EventSelectorView_Reset", &EventSelectorView::reset);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The standard choice holds until setIdentifier finds a stored one.
    const QStringList standard = standardEvents();
    m_enabled = QSet<QString>(standard.begin(), standard.end());
    buildOutline();
    // The value the outline hands over is not used: a click toggles by the rules of toggleItem.
    connect(m_outline, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Setting a check state from code emits itemChanged as well. Without m_reloading, each box
        // set by reloadOutline would count as a click and toggle its key.
        if (m_reloading || column != ShowColumn)
            return;
        toggleItem(item->data(ShowColumn, keyRole).toString());
    });
}

EventSelectorView::~EventSelectorView()
{
    // Without a name nothing is written, so a view that never got one leaves the settings as they
    // were.
    writeToPreferences();
}

void EventSelectorView::buildOutline()
{
    // The items get texts, keys and flags here but no check state; reloadOutline adds that at the
    // end, so there is one place that turns the set into boxes.
    m_reloading = true;
    m_outline->clear();
    const auto addGroup = [this](const QString &group, const QString &titleKey, const QStringList &keys) {
        auto *groupItem = new QTreeWidgetItem(m_outline);
        groupItem->setText(EventNameColumn, localizedString(titleKey));
        QFont bold = groupItem->font(EventNameColumn);
        bold.setBold(true);
        groupItem->setFont(EventNameColumn, bold);
        groupItem->setData(ShowColumn, keyRole, group);
        // Auto-tristate is left out on purpose of the flags: Qt then does not pass a group's box
        // on to its children, and toggleItem alone decides what a group click does.
        groupItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        for (const QString &key : keys) {
            auto *eventItem = new QTreeWidgetItem(groupItem);
            eventItem->setText(EventNameColumn, TextAdditions::localizedStringFromEventsStringTable(key));
            eventItem->setData(ShowColumn, keyRole, key);
            eventItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
        groupItem->setExpanded(true);
    };
    addGroup(personEventGroup(), QStringLiteral("_Common_PersonEvents"), m_personKeys);
    addGroup(familyEventGroup(), QStringLiteral("_Common_FamilyEvents"), m_familyKeys);
    m_reloading = false;
    reloadOutline();
}

void EventSelectorView::reloadOutline()
{
    m_reloading = true;
    for (int g = 0; g < m_outline->topLevelItemCount(); ++g) {
        QTreeWidgetItem *groupItem = m_outline->topLevelItem(g);
        // A group is told by its stored name, not by its position or its localised title.
        const bool person = groupItem->data(ShowColumn, keyRole).toString() == personEventGroup();
        groupItem->setCheckState(ShowColumn,
                                 checkEventIdentifiersArrayStatus(person ? m_personKeys : m_familyKeys));
        for (int i = 0; i < groupItem->childCount(); ++i) {
            QTreeWidgetItem *eventItem = groupItem->child(i);
            eventItem->setCheckState(ShowColumn,
                                     m_enabled.contains(eventItem->data(ShowColumn, keyRole).toString())
                                         ? Qt::Checked
                                         : Qt::Unchecked);
        }
    }
    m_reloading = false;
}

QTreeWidgetItem *EventSelectorView::itemForKey(const QString &item) const
{
    for (int g = 0; g < m_outline->topLevelItemCount(); ++g) {
        QTreeWidgetItem *groupItem = m_outline->topLevelItem(g);
        if (groupItem->data(ShowColumn, keyRole).toString() == item)
            return groupItem;
        for (int i = 0; i < groupItem->childCount(); ++i) {
            if (groupItem->child(i)->data(ShowColumn, keyRole).toString() == item)
                return groupItem->child(i);
        }
    }
    return nullptr;
}

void EventSelectorView::setIdentifier(const QString &name)
{
    // The name "Chart" gives the key "Chart_EventSelectorView". The choice held so far is not
    // saved under an earlier name first; it is replaced if the new key holds an array, and kept
    // otherwise.
    m_identifier = name + QStringLiteral("_EventSelectorView");
    loadFromPreferences();
}

QStringList EventSelectorView::enabledEventsIdentifiers() const
{
    QStringList keys(m_enabled.begin(), m_enabled.end());
    // QSet has no fixed order, so sorting makes the same choice always give the same list, and the
    // same stored array.
    keys.sort();
    return keys;
}

void EventSelectorView::setUsesAllEventsAsStandard(bool usesAll)
{
    m_usesAllEventsAsStandard = usesAll;
    // Once a name is set the current choice may come from the preferences, so it is left alone.
    // The new standard then takes effect only at the next reset.
    if (!m_identifier.isEmpty())
        return;
    const QStringList standard = standardEvents();
    m_enabled = QSet<QString>(standard.begin(), standard.end());
    reloadOutline();
}

QStringList EventSelectorView::standardEvents() const
{
    if (m_usesAllEventsAsStandard)
        return m_personKeys + m_familyKeys;
    return {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
            QStringLiteral("_PersonEvent_Death"), QStringLiteral("_FamilyEvent_Marriage"),
            QStringLiteral("_FamilyEvent_Divorced")};
}

void EventSelectorView::loadFromPreferences()
{
    if (m_identifier.isEmpty())
        return;
    const QVariant stored = UserDefaults::standard().value(m_identifier);
    // Only an array counts; an empty one is an empty choice.
    if (!stored.isValid() ||
        (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList))
        return;
    // The stored keys replace the whole choice and are not checked against the model's lists. The
    // change action does not run, since this is no choice by the user.
    const QStringList keys = stored.toStringList();
    m_enabled = QSet<QString>(keys.begin(), keys.end());
    reloadOutline();
}

void EventSelectorView::writeToPreferences() const
{
    if (!m_identifier.isEmpty())
        UserDefaults::standard().setValue(m_identifier, enabledEventsIdentifiers());
}

void EventSelectorView::activateAll()
{
    // Inserts into the set instead of replacing it, so stored keys that neither list contains
    // survive here, while deactivateAll and reset drop them.
    for (const QString &key : m_personKeys + m_familyKeys)
        m_enabled.insert(key);
    reloadOutline();
    changed();
}

void EventSelectorView::deactivateAll()
{
    m_enabled.clear();
    reloadOutline();
    changed();
}

void EventSelectorView::reset()
{
    const QStringList standard = standardEvents();
    m_enabled = QSet<QString>(standard.begin(), standard.end());
    reloadOutline();
    changed();
}

Qt::CheckState EventSelectorView::checkEventIdentifiersArrayStatus(const QStringList &keys) const
{
    const auto chosen = std::count_if(keys.begin(), keys.end(),
                                      [this](const QString &key) { return m_enabled.contains(key); });
    // Tested first because an empty key list has 0 chosen of 0 and would otherwise count as fully
    // checked.
    if (chosen == 0)
        return Qt::Unchecked;
    return chosen == keys.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void EventSelectorView::toggleItem(const QString &item)
{
    const auto switchGroup = [this](const QStringList &keys) {
        // Read once before the loop, as each insert or removal changes the status. With 2 of 5
        // keys chosen the group is partial, so all 5 become chosen; the next click finds it full
        // and clears all 5.
        const bool all = checkEventIdentifiersArrayStatus(keys) == Qt::Checked;
        for (const QString &key : keys) {
            if (all)
                m_enabled.remove(key);
            else
                m_enabled.insert(key);
        }
    };
    if (item == personEventGroup())
        switchGroup(m_personKeys);
    else if (item == familyEventGroup())
        switchGroup(m_familyKeys);
    else if (m_enabled.contains(item))
        m_enabled.remove(item);
    else
        m_enabled.insert(item);
    // Qt has already flipped the clicked box by itself. Reloading sets it to what the set says and
    // also refreshes the group's box, which may have become mixed, full or empty.
    reloadOutline();
    changed();
}

void EventSelectorView::changed()
{
    // The action is optional, and calling an empty std::function would throw.
    if (m_action)
        m_action();
}
