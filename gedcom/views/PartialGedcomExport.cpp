/*
 * Lets the user gather persons into a second list and exports that list as GEDCOM. The state is in
 * m_available and m_selected; showLists redraws both tables from them once they are filled at load
 * and again after a move. The left table is sorted and filtered, so its row numbers are no list
 * positions and the person is read back from the name cell. The right table keeps list order, so
 * its row number is the index in m_selected. Export flattens the selected entries into one person
 * list for the write function. Persons are plain pointers and are not owned here.
 */
#include "gedcom/views/PartialGedcomExport.h"

#include "app/ui/ImageHeaderView.h"
#include "auxiliary/NibRegistry.h"
#include "gedcom/views/GedcomSavePanel.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/TextFolding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString partialExportNib = QStringLiteral("PartialGedcomExportSheet.nib");

QString text(const QString &key)
{
    return localizedString(key, QStringLiteral("GedcomStrings"));
}

// A table with the columns "gender" and "label" (image headers) and the names.
QTableWidget *personTable(QWidget *parent, const QString &name, const QStringList &titles)
{
    // Two titles give four columns: 0 gender, 1 label, 2 the first title, 3 the second.
    // personOfRow and fillPersonRow rely on the name being in column 2.
    auto *table = new QTableWidget(0, int(titles.size()) + 2, parent);
    table->setObjectName(name);
    // The style's header puts an icon beside the title's margins, which a 24-point column cuts
    // off; this header draws the image alone, centred.
    auto *header = new ImageHeaderView(table);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    table->setHorizontalHeader(header);
    const auto imageHeader = [table](int column, const char *image, const char *identifier) {
        auto *item = new QTableWidgetItem;
        item->setData(Qt::DecorationRole, Images::imageNamed(QString::fromLatin1(image), {14, 14}));
        item->setData(Qt::UserRole, QString::fromLatin1(identifier));
        table->setHorizontalHeaderItem(column, item);
    };
    imageHeader(0, "GenderTableHeader.png", "gender");
    imageHeader(1, "LabelTableHeader.png", "label");
    for (int i = 0; i < titles.size(); ++i)
        table->setHorizontalHeaderItem(i + 2, new QTableWidgetItem(titles[i]));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    table->setColumnWidth(0, 24);
    table->setColumnWidth(1, 24);
    // The name column takes the spare width, so titles must hold at least one entry for column 2
    // to exist.
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    for (int column = 3; column < table->columnCount(); ++column)
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return table;
}

// Creates the sheet's widgets in code. nibDidLoad and showLists find the tables, the search field,
// the buttons and the hint by their object names, so a name changed here must be changed there
// too. Everything hangs below the holder, which is returned without a parent; deleting it deletes
// the whole tree.
QWidget *buildPartialExportNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(720, 420);
    auto *layout = new QHBoxLayout(content);
    // The person list's filter and columns: a file of thousands of persons is searched and sorted.
    auto *left = new QVBoxLayout;
    auto *search = new QLineEdit(content);
    search->setObjectName(QStringLiteral("searchField"));
    search->setPlaceholderText(localizedString(QStringLiteral("_PersonListPane_SearchFieldPlaceholder")));
    search->setClearButtonEnabled(true);
    left->addWidget(search);
    QTableWidget *available =
        personTable(content, QStringLiteral("availablePersonsTableView"),
                    {text(QStringLiteral("_PartialGedcomExportSheet_AvailablePersonsColumn")),
                     localizedString(QStringLiteral("_PersonListPane_BirthDateColumnTitle"))});
    // personTable leaves the sort indicator off. It is turned on for this table alone, because the
    // selected list must stay in the order of m_selected.
    available->horizontalHeader()->setSortIndicatorShown(true);
    available->horizontalHeader()->setSectionsClickable(true);
    left->addWidget(available, 1);
    layout->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    auto *add = new QPushButton(text(QStringLiteral("_PartialGedcomExportSheet_AddButton")), content);
    add->setObjectName(QStringLiteral("addButton"));
    auto *remove = new QPushButton(text(QStringLiteral("_PartialGedcomExportSheet_RemoveButton")), content);
    remove->setObjectName(QStringLiteral("removeButton"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto *right = new QVBoxLayout;
    right->addWidget(personTable(content, QStringLiteral("selectedPersonsTableView"),
                                 {text(QStringLiteral("_PartialGedcomExportSheet_SelectedPersonsColumn")),
                                  text(QStringLiteral("_PartialGedcomExportSheet_ExportModeColumn"))}),
                     1);
    auto *empty = new QLabel(
        text(QStringLiteral("_PartialGedcomExportSheet_SelectedPersonsTableViewEmptyInformationString")),
        content);
    empty->setObjectName(QStringLiteral("emptyInformation"));
    empty->setWordWrap(true);
    right->addWidget(empty);
    layout->addLayout(right, 1);
    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    bar->resize(720, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addStretch(1);
    auto *close = new QPushButton(text(QStringLiteral("_PartialGedcomExportSheet_CloseButton")), bar);
    close->setObjectName(QStringLiteral("closeButton"));
    auto *exportButton = new QPushButton(text(QStringLiteral("_PartialGedcomExportSheet_ExportButton")), bar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    barLayout->addWidget(close);
    barLayout->addWidget(exportButton);
    return holder;
}

// The selection model reports rows in no promised order, so they are sorted ascending. Adding
// relies on this to follow the display from top to bottom, removing to walk safely from the
// highest row down.
QList<int> selectedRows(const QTableWidget *table)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A cell that sorts by its sort key (names in the locale's order, dates by the day they name),
// not by the text it shows.
class SortedItem final : public QTableWidgetItem {
public:
    // Shown text and sort key are kept in separate roles, so a cell that shows only an icon can
    // still be sorted.
    SortedItem(const QString &shown, QVariant key) : QTableWidgetItem(shown)
    {
        setData(sortKeyRole, std::move(key));
    }
    static constexpr int sortKeyRole = Qt::UserRole + 1;
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant mine = data(sortKeyRole);
        const QVariant theirs = other.data(sortKeyRole);
        if (mine.metaType().id() == QMetaType::QString && theirs.metaType().id() == QMetaType::QString)
            return mine.toString().localeAwareCompare(theirs.toString()) < 0;
        // Persons without the value sort last, whichever way.
        if (mine.isNull() != theirs.isNull())
            return theirs.isNull();
        // Gender flags and birth times are compared here as 64-bit integers. Days before 1970 give
        // negative milliseconds and still order correctly: the day before the epoch is -86400000,
        // which is less than 0. Two missing keys both read as 0, so neither is less than the
        // other.
        return mine.toLongLong() < theirs.toLongLong();
    }
};

// Differs from sortKeyRole because the name cell carries both values, the sort key and the person.
constexpr int personRole = Qt::UserRole + 2;

// Sorting moves whole rows, and the pointer in the name cell moves with them, so this stays right
// whatever the sort order. Using the row as an index into m_available would pick the wrong person.
// The result is null for a row without a name cell.
Person *personOfRow(const QTableWidget *table, int row)
{
    const QTableWidgetItem *name = table->item(row, 2);
    return name ? static_cast<Person *>(name->data(personRole).value<void *>()) : nullptr;
}

// Fills columns 0 to 2, and column 3 only when the birth date is asked for; in the selected table
// that column holds the export mode's combo box instead. The table must not be sorting while this
// runs, because each setItem call addresses the row by number.
void fillPersonRow(QTableWidget *table, int row, Person *person, bool withBirthDate = false)
{
    auto *gender = new SortedItem(QString(), person->isFemale() ? 1 : 0);
    gender->setIcon(QIcon(QPixmap::fromImage(person->genderIcon())));
    table->setItem(row, 0, gender);
    const ManagedObject *labelObject = person->label();
    auto *label = new SortedItem(QString(), labelObject ? QVariant(labelObject->primaryKey()) : QVariant());
    label->setIcon(QIcon(QPixmap::fromImage(person->labelImage())));
    table->setItem(row, 1, label);
    auto *name = new SortedItem(person->fullName(), person->fullName());
    name->setData(personRole, QVariant::fromValue(static_cast<void *>(person)));
    table->setItem(row, 2, name);
    if (withBirthDate) {
        // The cell shows the birth date's own text but sorts by the parsed date, since the text
        // need not sort by time. A date that cannot be parsed keeps its text and gets a null key.
        const QDateTime birth = person->birthDateAsDate();
        table->setItem(row, 3,
                       new SortedItem(person->birthDate().value_or(QString()),
                                      birth.isValid() ? QVariant(birth.toMSecsSinceEpoch()) : QVariant()));
    }
}

} // namespace

// The builder is registered here so that it is known before the nib is loaded. Later sheets find
// it already present and leave it as it is.
PartialGedcomExport::PartialGedcomExport(ObjectContext &context, WriteFunction write)
    : m_context(context), m_write(std::move(write))
{
    NibRegistry::registerNibIfAbsent(partialExportNib, buildPartialExportNib);
}

QString PartialGedcomExport::nibName() const
{
    return partialExportNib;
}

QString PartialGedcomExport::titleForHeader() const
{
    return text(QStringLiteral("_PartialGedcomExportSheet_HeaderTitle"));
}

// Looks up the widgets first, then fetches the persons and connects the buttons, and draws last,
// when both the tables and the lists are ready.
void PartialGedcomExport::nibDidLoad()
{
    m_availableTable = outlet<QTableWidget>(QStringLiteral("availablePersonsTableView"));
    m_selectedTable = outlet<QTableWidget>(QStringLiteral("selectedPersonsTableView"));
    m_searchField = outlet<QLineEdit>(QStringLiteral("searchField"));
    if (m_searchField)
        connect(m_searchField, &QLineEdit::textChanged, this, [this] { filterAvailablePersons(); });
    // Sets the starting sort, by name ascending, while the table is still empty. showLists reads
    // column and order back from the header, so this choice carries over to the first fill.
    if (m_availableTable)
        m_availableTable->sortByColumn(2, Qt::AscendingOrder);
    // If the fetch fails, the available list stays empty and the sheet still opens.
    const Result<QList<ManagedObject *>> fetched =
        m_context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (fetched) {
        for (ManagedObject *object : *fetched) {
            if (auto *person = dynamic_cast<Person *>(object))
                m_available.append(person);
        }
    }
    if (auto *add = outlet<QPushButton>(QStringLiteral("addButton")))
        connect(add, &QPushButton::clicked, this, [this] { addToSelectedPersons(); });
    if (auto *remove = outlet<QPushButton>(QStringLiteral("removeButton")))
        connect(remove, &QPushButton::clicked, this, [this] { removeFromSelectedPersons(); });
    if (auto *exportButton = outlet<QPushButton>(QStringLiteral("exportButton")))
        connect(exportButton, &QPushButton::clicked, this, [this] { exportFile(); });
    if (auto *close = outlet<QPushButton>(QStringLiteral("closeButton")))
        connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    showLists();
}

// Rebuilds both tables from the lists. It must run after each change to m_available or m_selected,
// because the row numbers and the combo boxes' captured rows match only the lists they were built
// from.
void PartialGedcomExport::showLists()
{
    if (!m_availableTable || !m_selectedTable)
        return;
    // Filled unsorted, then sorted once by the column the user chose.
    const int sortColumn = m_availableTable->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = m_availableTable->horizontalHeader()->sortIndicatorOrder();
    // With sorting on, setting a cell in the sort column can move its row at once, and the
    // remaining cells of that person would land in another person's row.
    m_availableTable->setSortingEnabled(false);
    m_availableTable->clearContents();
    m_availableTable->setRowCount(int(m_available.size()));
    for (int row = 0; row < int(m_available.size()); ++row)
        fillPersonRow(m_availableTable, row, m_available[row], true);
    m_availableTable->setSortingEnabled(true);
    m_availableTable->sortByColumn(sortColumn, sortOrder);
    // Rows are hidden by number, so the filter has to be applied again once the rows are filled
    // and in their final order.
    filterAvailablePersons();
    m_selectedTable->clearContents();
    m_selectedTable->setRowCount(int(m_selected.size()));
    for (int row = 0; row < int(m_selected.size()); ++row) {
        fillPersonRow(m_selectedTable, row, m_selected[row].person());
        auto *mode = new QComboBox;
        mode->addItem(text(QStringLiteral("_PartialGedcomExportSheet_ExportMode_PersonAlone")),
                      int(PartialGedcomExportSelectedPerson::PersonAlone));
        mode->addItem(text(QStringLiteral("_PartialGedcomExportSheet_ExportMode_WithFamilies")),
                      int(PartialGedcomExportSelectedPerson::PersonAndFamiliesAsParent));
        // findData gives -1 for a mode that has no entry, and max turns that into 0, the first
        // entry. The index is set before the signal is connected, so filling the table does not
        // write back to m_selected.
        mode->setCurrentIndex(std::max(0, mode->findData(m_selected[row].exportMode())));
        // The captured row serves as an index into m_selected, which holds because this table is
        // not sorted. The bounds check ignores a signal from a row the list no longer has.
        connect(mode, &QComboBox::currentIndexChanged, this, [this, row, mode] {
            if (row < m_selected.size())
                m_selected[row].setExportMode(mode->currentData().toInt());
        });
        m_selectedTable->setCellWidget(row, 3, mode);
    }
    if (auto *empty = outlet<QLabel>(QStringLiteral("emptyInformation")))
        empty->setVisible(m_selected.isEmpty());
}

// Entries are appended to m_selected in display order, which becomes the export order, and start
// with the mode for the person alone. m_available and the table are changed only after the loop,
// so the row numbers stay valid while it runs.
void PartialGedcomExport::addToSelectedPersons()
{
    if (!m_availableTable)
        return;
    // In the order the user sees them; rows the filter hides are not taken.
    QSet<Person *> moved;
    for (const int row : selectedRows(m_availableTable)) {
        Person *person = personOfRow(m_availableTable, row);
        if (!person || m_availableTable->isRowHidden(row) || moved.contains(person))
            continue;
        m_selected.append(PartialGedcomExportSelectedPerson(person));
        moved.insert(person);
    }
    // Removal goes by pointer, as the sorted table's rows do not match positions in m_available.
    m_available.removeIf([&moved](Person *person) { return moved.contains(person); });
    showLists();
}

void PartialGedcomExport::removeFromSelectedPersons()
{
    if (!m_selectedTable)
        return;
    const QList<int> rows = selectedRows(m_selectedTable);
    // Going from the highest row down keeps the remaining numbers valid. With rows 1 and 3
    // selected, removing 1 first would shift the other entry to 2. The persons return to
    // m_available in reverse order, which the table's sorting hides, and their chosen export mode
    // is dropped.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        m_available.append(m_selected[*it].person());
        m_selected.removeAt(*it);
    }
    showLists();
}

void PartialGedcomExport::filterAvailablePersons()
{
    if (!m_availableTable)
        return;
    // Every typed word somewhere in the name, letter case and accents aside, as in the person list.
    QStringList words;
    // Words may match in any order and in the middle of a name: "smi an" finds "Anna Smith". An
    // empty field gives no words, and all_of over nothing is true, so every row is shown.
    for (const QString &word :
         (m_searchField ? m_searchField->text() : QString()).split(u' ', Qt::SkipEmptyParts))
        words.append(foldForComparison(word, true, true));
    for (int row = 0; row < m_availableTable->rowCount(); ++row) {
        const Person *person = personOfRow(m_availableTable, row);
        const QString name = person ? foldForComparison(person->fullName(), true, true) : QString();
        const bool shown = std::all_of(words.cbegin(), words.cend(),
                                       [&name](const QString &word) { return name.contains(word); });
        m_availableTable->setRowHidden(row, !shown);
        // A row that gets hidden also loses its selection, so it does not come back selected when
        // the filter is cleared.
        if (!shown)
            m_availableTable->selectionModel()->select(m_availableTable->model()->index(row, 0),
                                                       QItemSelectionModel::Deselect |
                                                           QItemSelectionModel::Rows);
    }
}

// Closes the sheet only after a successful write. After a cancelled panel, an empty path or a
// failed write it stays open with both lists unchanged, so the user can try again.
void PartialGedcomExport::exportFile()
{
    GedcomSavePanel panel(sheet());
    if (!panel.run() || panel.chosenPath().isEmpty())
        return; // the sheet stays open with its lists
    // Calling an empty std::function would throw std::bad_function_call.
    if (!m_write)
        return;
    const Result<void> written =
        m_write(panel, sheet(), PartialGedcomExportSelectedPerson::personsToExportForRows(m_selected));
    if (written)
        close();
}
