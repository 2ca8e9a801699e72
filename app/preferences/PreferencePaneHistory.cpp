/*
 * Holds the user's historical events in a working list and exchanges it with a tab-separated text
 * file. update reads the file into the list, the table model shows and edits the list through the
 * pane, and paneWillBeRemoved turns it back into text. It writes only when that text differs from
 * the one last read or written, and after a successful write has the shared history database
 * rebuilt if there is one. Leaving the pane, save and the destructor all take this path, which
 * does nothing before the first update.
 */
#include "app/preferences/PreferencePaneHistory.h"

#include "app/preferences/PreferencePaneSupport.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LocalizedString.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString startDateKey = QStringLiteral("startDate");
const QString endDateKey = QStringLiteral("endDate");
const QString titleKey = QStringLiteral("title");
const QString linkKey = QStringLiteral("link");
// The position is the table column, for the data, the edits and the headers alike. A change in the
// number of keys must be matched by the column count of 4 and the last column 3 in the model.
const QStringList columnKeys{startDateKey, endDateKey, titleKey, linkKey};

void reportWithMessageBox(QWidget *window, const QString &message)
{
    QMessageBox::warning(window, localizedString(QStringLiteral("_PreferencePaneNameHistory")), message);
}

PreferencePaneHistory::FailureReporter &failureReporter()
{
    static PreferencePaneHistory::FailureReporter reporter = reportWithMessageBox;
    return reporter;
}

// A field as the file can hold it: on one line, without the separator.
QString fieldText(const QString &value)
{
    QString field = value;
    for (QChar &c : field) {
        // Each such character becomes exactly one space, so a title typed as two lines stays one
        // title with a space at the break.
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return field;
}

// Keeps no rows of its own: it reads the pane's list at each request, so whoever changes the list
// must call reload or rowChanged for the view to notice.
class HistoryEventsModel final : public QAbstractTableModel {
public:
    explicit HistoryEventsModel(PreferencePaneHistory *pane) : QAbstractTableModel(pane), m_pane(pane) {}

    // The reset makes the view read everything again, and it also clears the selection.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // The table is flat, so a valid parent, which is a cell, has no rows below it.
        return parent.isValid() ? 0 : int(m_pane->events().size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        // Both lookups tolerate a miss: a row out of range or a missing key gives an invalid value
        // and the cell stays blank.
        return m_pane->events().value(index.row()).value(columnKeys.value(index.column()));
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // Goes through the pane, which cleans the text and then announces the change by
        // rowChanged.
        m_pane->setValue(index.row(), columnKeys.value(index.column()), value.toString());
        return true;
    }
    void rowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, 3)); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
            return {};
        return localizedString(QStringLiteral("_PreferencePaneHistory_Column_") + columnKeys.at(section));
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                               : Qt::NoItemFlags;
    }

private:
    PreferencePaneHistory *m_pane;
};

} // namespace

void PreferencePaneHistory::registerPane()
{
    PreferencePaneSupport::registerPane<PreferencePaneHistory>();
}

void PreferencePaneHistory::setFailureReporter(FailureReporter reporter)
{
    // An empty function restores the message box, so a failed write always finds a reporter to
    // call.
    failureReporter() = reporter ? std::move(reporter) : FailureReporter(reportWithMessageBox);
}

// The model exists from the start, so update and add can reload it even when no interface has been
// built.
PreferencePaneHistory::PreferencePaneHistory() : m_model(new HistoryEventsModel(this)) {}

PreferencePaneHistory::~PreferencePaneHistory()
{
    // The window goes with the program: what the user typed last is kept.
    paneWillBeRemoved();
}

// The shared database's own folder comes first, so that the file is written where that database is
// kept; the general support folder serves only when it names none.
QString PreferencePaneHistory::customEventsFilePath()
{
    QString folder;
    if (HistoryDatabase *database = HistoryDatabase::sharedHistoryDatabase())
        folder = database->applicationSupportDirectory();
    if (folder.isEmpty()) {
        const Result<QString> support = Folders::applicationSupportFolder();
        if (!support)
            return {};
        folder = *support;
    }
    return folder + u'/' + HistoryDatabase::customEventsFileName();
}

QList<QVariantMap> PreferencePaneHistory::eventsFromText(const QString &text)
{
    QList<QVariantMap> events;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QList<QStringView> fields = line.split(u'\t');
        // The empty piece after the last line break has one field and is skipped here, like any
        // line with too few or too many tabs. Field 3, the category, is not kept, because
        // textFromEvents writes a fixed one.
        if (fields.size() != 5)
            continue;
        QVariantMap event;
        event.insert(startDateKey, fields.at(0).toString());
        event.insert(endDateKey, fields.at(1).toString());
        event.insert(titleKey, fields.at(2).toString());
        event.insert(linkKey, fields.at(4).toString());
        events.append(event);
    }
    return events;
}

// A missing value becomes an empty field, so a line has four tabs whatever the event holds: an
// event with only the title "Fair" gives two tabs, Fair, a tab, the category, a tab and the line
// break. An empty list gives an empty text.
QString PreferencePaneHistory::textFromEvents(const QList<QVariantMap> &events)
{
    QString text;
    for (const QVariantMap &event : events) {
        text += fieldText(event.value(startDateKey).toString()) + u'\t' +
                fieldText(event.value(endDateKey).toString()) + u'\t' +
                fieldText(event.value(titleKey).toString()) + u'\t' + HistoryDatabase::customCategoryName() +
                u'\t' + fieldText(event.value(linkKey).toString()) + u'\n';
    }
    return text;
}

QWidget *PreferencePaneHistory::buildInterface()
{
    QVBoxLayout *layout = nullptr;
    QWidget *view =
        PreferencePaneSupport::newPaneView(QStringLiteral("PreferencePaneHistory"), 400,
                                           QStringLiteral("_PreferencePaneHistory_Explanation"), &layout);
    m_tableView = new AquaSelectionInfoTableView(view);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    m_tableView->verticalHeader()->hide();
    m_tableView->setEmptyListInformativeString(
        localizedString(QStringLiteral("_PreferencePaneHistory_EmptyList")));
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->resizeSection(0, 110);
    header->resizeSection(1, 110);
    header->resizeSection(2, 230);
    layout->addWidget(m_tableView, 1);

    auto *buttons = new QHBoxLayout;
    m_addButton = PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneHistory_AddButton"),
                                                   QStringLiteral("addButton"), [this] { add(); });
    m_removeButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneHistory_RemoveButton"),
                                         QStringLiteral("removeButton"), [this] { remove(); });
    m_saveButton = PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneHistory_SaveButton"),
                                                    QStringLiteral("saveButton"), [this] { save(); });
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);
    auto updateRemove = [this] {
        m_removeButton->setEnabled(m_tableView->selectionModel() &&
                                   m_tableView->selectionModel()->hasSelection());
    };
    // The selection model is created by setModel, so this connection has to come after it.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, updateRemove);
    // A reset clears the selection without emitting selectionChanged, so the button would stay
    // enabled after a removal without this second connection.
    connect(m_model, &QAbstractItemModel::modelReset, this, updateRemove);
    updateRemove();
    return view;
}

void PreferencePaneHistory::update()
{
    QString content;
    const QString path = customEventsFilePath();
    QFile file(path);
    // A missing file counts as an empty text and gives an empty list, with no message.
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
        content = QString::fromUtf8(file.readAll());
    m_events = eventsFromText(content);
    // Lines the pane does not show are dropped at the next write, so the text to compare with is
    // the one the shown list writes.
    m_writtenText = content;
    // Lets paneWillBeRemoved write from now on; until the file has been read, the list says
    // nothing about its content.
    m_hasRead = true;
    reload();
}

void PreferencePaneHistory::paneWillBeRemoved()
{
    if (!m_hasRead)
        return;
    // A field still being typed in counts.
    if (m_tableView) {
        QWidget *editor = QApplication::focusWidget();
        // The open editor is a child of the viewport. commitData is not public, so it is invoked
        // by name; it ends in setValue, and must therefore run before the list is turned into
        // text.
        if (editor && m_tableView->viewport()->isAncestorOf(editor))
            QMetaObject::invokeMethod(m_tableView, "commitData", Q_ARG(QWidget *, editor));
    }
    const QString text = textFromEvents(m_events);
    if (text == m_writtenText)
        return;
    const QString path = customEventsFilePath();
    QSaveFile file(path);
    const QByteArray data = text.toUtf8();
    // Checked from left to right: commit is reached only when every byte was accepted, and until
    // then the earlier file is untouched.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() ||
        !file.commit()) {
        const QString message = localizedString(QStringLiteral("_PreferencePaneHistory_WriteFailed"))
                                    .arg(path, path.isEmpty() ? QString() : file.errorString());
        failureReporter()(contentView() ? contentView()->window() : nullptr, message);
        return;
    }
    // Set only after the commit: after a failure the texts still differ, so the next save or
    // leaving tries again.
    m_writtenText = text;
    if (HistoryDatabase *database = HistoryDatabase::sharedHistoryDatabase()) {
        database->collectFilesAndRebuildDatabase(false);
        ++m_rebuildCount;
    }
}

void PreferencePaneHistory::reload()
{
    static_cast<HistoryEventsModel *>(m_model)->reload();
}

void PreferencePaneHistory::add()
{
    m_events.append(QVariantMap{{titleKey, localizedString(QStringLiteral("_Common_UnnamedTitle"))}});
    reload();
    // The selection must follow the reload, which clears it. With three events after the append,
    // row 2 is selected.
    if (m_tableView)
        m_tableView->selectRow(int(m_events.size()) - 1);
}

void PreferencePaneHistory::remove()
{
    if (!m_tableView || !m_tableView->selectionModel())
        return;
    QList<int> rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows.append(index.row());
    // Removing from the bottom up keeps the remaining row numbers valid: for rows 1 and 3, taking
    // out 1 first would move the other to 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (const int row : rows) {
        if (row >= 0 && row < m_events.size())
            m_events.removeAt(row);
    }
    reload();
}

void PreferencePaneHistory::save()
{
    paneWillBeRemoved();
}

void PreferencePaneHistory::setValue(int row, const QString &key, const QString &value)
{
    if (row < 0 || row >= m_events.size() || !columnKeys.contains(key))
        return;
    // Cleaned already here and not only on writing, so that the table shows what the file will
    // hold.
    m_events[row].insert(key, fieldText(value));
    static_cast<HistoryEventsModel *>(m_model)->rowChanged(row);
}
