/*
 * Runs the sheet that turns address book cards into persons. buildAddressBookNib creates and names
 * the widgets; nibDidLoad finds them by those names, attaches the table model, connects the
 * buttons and loads the default contacts folder. A chosen file or folder goes to
 * collectPersonsFromAdressBook, which refills m_persons and resets the model. The model holds no
 * rows itself: it reads persons() and writes ticks back through setImport and setIsFemale.
 * import() finally creates a person for each ticked row and closes the sheet.
 */
#include "app/shell/AdressBookImportDialog.h"

#include "app/ui/AquaSelectionInfoTableView.h"
#include "auxiliary/NibRegistry.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/LocalizedString.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString addressBookNib = QStringLiteral("AdressBookImportDialog.nib");

QString chooseWithDialog(QWidget *sheet, bool folder)
{
    // Both Qt dialogs return an empty string when the user cancels, which chooseFile and
    // chooseFolder take as no choice.
    if (folder)
        return QFileDialog::getExistingDirectory(sheet,
                                                 localizedString("_AdressBookImportDialog_ChooseFolder"));
    return QFileDialog::getOpenFileName(
        sheet, localizedString("_AdressBookImportDialog_ChooseFile"), QString(),
        localizedString("_AdressBookImportDialog_FileFilter") + QStringLiteral(" (*.vcf *.vcard)"));
}

// The chooser is created on first use and handed out by reference, so setSourceChooser can replace
// it for all dialogs of the process.
AdressBookImportDialog::SourceChooser &sourceChooser()
{
    static AdressBookImportDialog::SourceChooser chooser = chooseWithDialog;
    return chooser;
}

// The values are the column numbers of the table, and the header texts in headerData follow the
// same order. ColumnCount must stay last to give the number of columns.
enum AddressColumn {
    ImportColumn,
    FirstNameColumn,
    LastNameColumn,
    FemaleColumn,
    BirthdayColumn,
    ColumnCount
};

class PersonsModel final : public QAbstractTableModel {
public:
    PersonsModel(AdressBookImportDialog *dialog) : QAbstractTableModel(dialog), m_dialog(dialog) {}

    void reload()
    {
        // The rows live in the dialog, so nothing happens between the two calls; the pair makes
        // the views drop their old indexes and ask for the row count again.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // A valid parent is a cell, and cells of a flat table have no children.
        return parent.isValid() ? 0 : int(m_dialog->persons().size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const AdressBookPerson &person = *m_dialog->persons().at(std::size_t(index.row()));
        // Only the two tick columns answer this role. An empty value in the others keeps the view
        // from drawing a check box there.
        if (role == Qt::CheckStateRole) {
            if (index.column() == ImportColumn)
                return person.import() ? Qt::Checked : Qt::Unchecked;
            if (index.column() == FemaleColumn)
                return person.isFemale() ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case FirstNameColumn:
            return person.firstName();
        case LastNameColumn:
            return person.lastName();
        case BirthdayColumn:
            return person.birthDay();
        default:
            return {};
        }
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        // The view passes the check state as a number, so it is compared with Qt::Checked and not
        // read as a Boolean.
        const bool on = value.toInt() == Qt::Checked;
        if (index.column() == ImportColumn)
            m_dialog->setImport(index.row(), on);
        else if (index.column() == FemaleColumn)
            m_dialog->setIsFemale(index.row(), on);
        else
            return false;
        // The dialog's setters only store the choice; this signal tells the views to redraw the
        // cell.
        Q_EMIT dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Without this flag a click on the check box would not reach setData.
        if (index.column() == ImportColumn || index.column() == FemaleColumn)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // One key per column in the order of AddressColumn; a new column needs its key at the same
        // position. The range test below runs before the array is read.
        static const char *const keys[] = {
            "_AdressBookImportDialog_ImportColumn", "_AdressBookImportDialog_FirstNameColumn",
            "_AdressBookImportDialog_LastNameColumn", "_AdressBookImportDialog_FemaleColumn",
            "_AdressBookImportDialog_BirthdayColumn"};
        return section >= 0 && section < ColumnCount ? localizedString(keys[section]) : QVariant();
    }

private:
    AdressBookImportDialog *m_dialog;
};

QWidget *buildAddressBookNib(QObject *)
{
    // The holder has no layout: the content and the bottom bar are separate children with sizes of
    // their own, told apart by object name.
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(620, 380);
    auto *layout = new QVBoxLayout(content);
    auto *sourceRow = new QHBoxLayout;
    auto *source = new QLabel(content);
    source->setObjectName(QStringLiteral("sourceLabel"));
    // The label shows a path or an error message, which must appear literally even if it contains
    // something like markup.
    source->setTextFormat(Qt::PlainText);
    source->setWordWrap(true);
    sourceRow->addWidget(source, 1);
    for (const auto &[name, key] :
         {std::pair{"chooseFileButton", "_AdressBookImportDialog_ChooseFile"},
          std::pair{"chooseFolderButton", "_AdressBookImportDialog_ChooseFolder"}}) {
        auto *button = new QPushButton(localizedString(key), content);
        button->setObjectName(QString::fromLatin1(name));
        sourceRow->addWidget(button);
    }
    layout->addLayout(sourceRow);
    auto *table = new AquaSelectionInfoTableView(content);
    table->setObjectName(QStringLiteral("personsList"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This keeps text editors from opening. The check boxes still react, since they depend on the
    // item flags and not on edit triggers.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setEmptyListInformativeString(localizedString("_AdressBookImportDialog_EmptyList"));
    layout->addWidget(table, 1);

    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    bar->resize(620, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addStretch(1);
    auto *cancel = new QPushButton(localizedString("_AdressBookImportDialog_CancelButton"), bar);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    barLayout->addWidget(cancel);
    auto *import = new QPushButton(localizedString("_AdressBookImportDialog_ImportButton"), bar);
    import->setObjectName(QStringLiteral("importButton"));
    import->setDefault(true);
    barLayout->addWidget(import);
    return holder;
}

} // namespace

void AdressBookImportDialog::setSourceChooser(SourceChooser chooser)
{
    // An empty function brings back the file dialogs, so the stored chooser is never empty and can
    // be called without a check.
    sourceChooser() = chooser ? std::move(chooser) : SourceChooser(chooseWithDialog);
}

AdressBookImportDialog::AdressBookImportDialog(ObjectContext *context) : m_context(context)
{
    // Registered under the same constant that nibName() returns, so the sheet's name leads to this
    // builder.
    NibRegistry::registerNibIfAbsent(addressBookNib, buildAddressBookNib);
}

AdressBookImportDialog::~AdressBookImportDialog() = default;

QString AdressBookImportDialog::nibName() const
{
    return addressBookNib;
}

QString AdressBookImportDialog::titleForHeader() const
{
    return localizedString("_AdressBookImportDialog_HeaderTitle");
}

void AdressBookImportDialog::nibDidLoad()
{
    m_personsList = outlet<AquaSelectionInfoTableView>(QStringLiteral("personsList"));
    m_importButton = outlet<QPushButton>(QStringLiteral("importButton"));
    m_sourceLabel = outlet<QLabel>(QStringLiteral("sourceLabel"));
    // The list and the import button are required, and without them no model is made and no cards
    // are read. The other widgets are tested where they are used.
    if (!m_personsList || !m_importButton)
        return;
    m_model = new PersonsModel(this);
    m_personsList->setModel(m_model);
    QHeaderView *header = m_personsList->horizontalHeader();
    // The first call sets the mode for all columns and the next two override it for the names, so
    // the order counts. The model must already be set, because a single section can only be
    // changed once it exists.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FirstNameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(LastNameColumn, QHeaderView::Stretch);
    connect(m_importButton, &QPushButton::clicked, this, [this] { import(); });
    if (auto *cancel = outlet<QPushButton>(QStringLiteral("cancelButton")))
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    if (auto *file = outlet<QPushButton>(QStringLiteral("chooseFileButton")))
        connect(file, &QPushButton::clicked, this, [this] { chooseFile(); });
    if (auto *folder = outlet<QPushButton>(QStringLiteral("chooseFolderButton")))
        connect(folder, &QPushButton::clicked, this, [this] { chooseFolder(); });
    // Comes last because it writes to the label and the model prepared above. If the default
    // folder is empty text, the sheet shows the "NoSource" message.
    collectPersonsFromAdressBook(AddressBook::defaultContactsFolder());
}

void AdressBookImportDialog::collectPersonsFromAdressBook(const QString &path)
{
    // Cleared before the path is looked at, so an empty path or a failed read leaves no rows of
    // the previous source behind.
    m_persons.clear();
    QString source;
    if (path.isEmpty()) {
        source = localizedString("_AdressBookImportDialog_NoSource");
    } else if (const Result<QList<AddressBookCard>> cards = AddressBook::cardsAtPath(path); !cards) {
        source = cards.error();
    } else {
        source = path;
        // The result declared in the condition above is still in scope in this branch, where it is
        // known to hold a list.
        for (const AddressBookCard &card : *cards) {
            // Cards without a name give null and get no row, so a row number counts persons and
            // not cards: if the second of three cards is nameless, the third becomes row 1.
            if (std::unique_ptr<AdressBookPerson> person = AdressBookPerson::fromCard(card))
                m_persons.push_back(std::move(person));
        }
    }
    if (m_sourceLabel)
        m_sourceLabel->setText(source);
    // There is no model before nibDidLoad; a call made earlier only fills m_persons. The cast is
    // needed because the header knows the model just by its base class.
    if (m_model)
        static_cast<PersonsModel *>(m_model)->reload();
}

void AdressBookImportDialog::chooseFile()
{
    const QString path = sourceChooser()(sheet(), false);
    // After a cancelled dialog the present list and its ticks stay as they are.
    if (!path.isEmpty())
        collectPersonsFromAdressBook(path);
}

void AdressBookImportDialog::chooseFolder()
{
    const QString path = sourceChooser()(sheet(), true);
    if (!path.isEmpty())
        collectPersonsFromAdressBook(path);
}

void AdressBookImportDialog::setImport(int row, bool import)
{
    // A row outside the list is ignored. The sign is tested before the cast to an unsigned type.
    if (row >= 0 && std::size_t(row) < m_persons.size())
        m_persons[std::size_t(row)]->setImport(import);
}

void AdressBookImportDialog::setIsFemale(int row, bool female)
{
    if (row >= 0 && std::size_t(row) < m_persons.size())
        m_persons[std::size_t(row)]->setIsFemale(female);
}

void AdressBookImportDialog::import()
{
    // Without a context nothing is created, but the sheet still closes.
    if (m_context) {
        for (const std::unique_ptr<AdressBookPerson> &person : m_persons) {
            // The returned pointer is not needed; if no person could be created, the loop goes on
            // with the next row.
            if (person->import())
                person->createDatabasePersonInContext(*m_context);
        }
    }
    close();
}
