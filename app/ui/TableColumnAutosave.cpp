/*
 * Saves a header's column order and widths when the user has changed them with the mouse, and puts
 * them back. An event filter on the header's viewport marks the time a button is down; resize and
 * move signals in that time set a flag, and the release queues the save. Changes made by code with
 * no button down are therefore not stored. restore() reorders the sections first and then sets the
 * widths, with m_restoring keeping its own signals from counting as the user's.
 */
#include "app/ui/TableColumnAutosave.h"

#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/UserDefaults.h"

#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QSet>

namespace {

const QString identifierKey = QStringLiteral("identifier");
const QString widthKey = QStringLiteral("width");

struct SavedColumn {
    QString identifier;
    int width;
};

// Reads the stored list and drops entries it cannot use: those that are no map, lack an
// identifier, or have a width that is no number or not above zero. The remaining entries keep
// their order, which is the column order.
QList<SavedColumn> savedColumns(const QString &name)
{
    QList<SavedColumn> columns;
    const QVariant stored = UserDefaults::standard().value(name);
    if (stored.userType() != QMetaType::QVariantList)
        return columns;
    for (const QVariant &entry : stored.toList()) {
        if (entry.userType() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = entry.toMap();
        const QString identifier = map.value(identifierKey).toString();
        bool isNumber = false;
        const int width = map.value(widthKey).toInt(&isNumber);
        if (!identifier.isEmpty() && isNumber && width > 0)
            columns.append({identifier, width});
    }
    return columns;
}

} // namespace

TableColumnAutosave::TableColumnAutosave(QHeaderView *header, const QString &autosaveName)
    : QObject(header), m_header(header), m_autosaveName(autosaveName)
{
    header->setSectionsMovable(true);
    m_headerViewport = header->viewport();
    // The mouse events of a scroll area such as the header go to its viewport, so the filter sits
    // there.
    header->viewport()->installEventFilter(this);
    const auto noteChange = [this] {
        if (m_pressed && !m_restoring)
            m_changed = true;
    };
    connect(header, &QHeaderView::sectionResized, this, noteChange);
    connect(header, &QHeaderView::sectionMoved, this, noteChange);
    // Does nothing if the header has no model yet; the owner then has to call restore() once the
    // columns exist.
    restore();
}

TableColumnAutosave::~TableColumnAutosave() = default;

QString TableColumnAutosave::identifierOfSection(int logical) const
{
    const QAbstractItemModel *model = m_header->model();
    if (!model)
        return {};
    // Widths and order are stored under this text. For a column known by its title alone, a
    // changed title means that its saved entry no longer matches.
    const QString identifier =
        model->headerData(logical, Qt::Horizontal, ArrayTableModel::ColumnIdentifierRole).toString();
    return identifier.isEmpty() ? model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString()
                                : identifier;
}

bool TableColumnAutosave::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_headerViewport && !m_header.isNull()) {
        // Qt sends a double click in place of the second press, so both start a change; a double
        // click on a divider can resize a column.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            m_pressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Checked once the header handled the release: a dragged column lands only then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The flags are cleared here and not in the release itself, as the header
                    // reports a dropped column while it handles the release, and noteChange needs
                    // m_pressed to be still true then.
                    if (m_changed)
                        save();
                    m_pressed = false;
                    m_changed = false;
                },
                Qt::QueuedConnection);
        }
    }
    // The event is passed on, so the header still does its own dragging and resizing.
    return QObject::eventFilter(watched, event);
}

void TableColumnAutosave::save() const
{
    if (!m_header || m_autosaveName.isEmpty())
        return;
    QVariantList entries;
    QSet<QString> shown;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        const QString identifier = identifierOfSection(logical);
        // Of several columns with the same identifier the leftmost is saved. A hidden section
        // reports size 0, so it is left out here and its earlier entry is carried over below.
        if (identifier.isEmpty() || m_header->isSectionHidden(logical) || shown.contains(identifier))
            continue;
        shown.insert(identifier);
        entries.append(QVariantMap{{identifierKey, identifier}, {widthKey, m_header->sectionSize(logical)}});
    }
    // Reads the old list before it is overwritten. With A 100, B 80, C 60 stored, B hidden and C
    // dragged before A, the new list is C 60, A 100, B 80.
    for (const SavedColumn &column : savedColumns(m_autosaveName)) {
        if (!shown.contains(column.identifier))
            entries.append(QVariantMap{{identifierKey, column.identifier}, {widthKey, column.width}});
    }
    UserDefaults::standard().setValue(m_autosaveName, entries);
}

void TableColumnAutosave::restore()
{
    if (!m_header || !m_header->model())
        return;
    const QList<SavedColumn> saved = savedColumns(m_autosaveName);
    if (saved.isEmpty())
        return;
    QHash<QString, qsizetype> rank;
    // If an identifier is stored twice, the later entry wins, for the place and for the width.
    for (qsizetype i = 0; i < saved.size(); ++i)
        rank.insert(saved.at(i).identifier, i);

    // Needed for a restore while a button is down: without it the moves and resizes below would be
    // saved as the user's.
    m_restoring = true;
    const int count = m_header->count();
    // The saved columns take the places the saved columns hold now, in their saved order; the
    // others stay where they are.
    QList<int> order; // logical indexes by visual position, as wanted
    QList<int> savedPlaces;
    QList<int> savedSections;
    for (int visual = 0; visual < count; ++visual) {
        const int logical = m_header->logicalIndex(visual);
        order.append(logical);
        if (rank.contains(identifierOfSection(logical))) {
            savedPlaces.append(visual);
            savedSections.append(logical);
        }
    }
    // With C, A saved and the header showing A, B, C, D, the places are 0 and 2 and the sections
    // sort to C, A, so the wanted order is C, B, A, D. Stable sorting leaves sections with equal
    // identifiers in their present order.
    std::stable_sort(savedSections.begin(), savedSections.end(), [&](int a, int b) {
        return rank.value(identifierOfSection(a)) < rank.value(identifierOfSection(b));
    });
    for (qsizetype i = 0; i < savedPlaces.size(); ++i)
        order[savedPlaces.at(i)] = savedSections.at(i);
    // Goes from left to right, so the positions before this one are final and a section still to
    // be placed is found at or after it. From A, B, C, D to C, B, A, D: C moves to 0, giving C, A,
    // B, D, then B moves to 1.
    for (int visual = 0; visual < count; ++visual) {
        const int from = m_header->visualIndex(order.at(visual));
        if (from != visual)
            m_header->moveSection(from, visual);
    }
    for (const int logical : std::as_const(savedSections)) {
        // Fixed, stretched and content-sized sections get their width from their mode; a saved
        // width is not applied to them.
        if (m_header->sectionResizeMode(logical) != QHeaderView::Interactive)
            continue;
        m_header->resizeSection(logical, saved.at(rank.value(identifierOfSection(logical))).width);
    }
    m_restoring = false;
}
