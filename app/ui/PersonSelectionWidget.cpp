/*
 * Narrows the list of persons in two separate ways: a filter predicate leaves out the persons of
 * m_filteredPersons, and search terms match the typed words. searchFieldChanged applies both, but
 * sets the predicate only when m_leftOutAppliedTo shows that the controller does not have the
 * current one. Settings made before the controller exists are stored and applied once the
 * interface is built. The sort order is restored when the controller is made and saved when the
 * widget is destroyed.
 */
#include "app/ui/PersonSelectionWidget.h"

#include "app/ui/ColumnDescription.h"
#include "model/Person.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QLineEdit>
#include <QTableView>

PersonSelectionWidget::PersonSelectionWidget(ObjectContext *context, QObject *parent)
    : SelectionListWidget(context, parent)
{
    registerInterface(nibName());
}

QString PersonSelectionWidget::title() const
{
    return localizedString(QStringLiteral("_PersonSelectionWidget_Title"));
}

QList<ArrayTableModel::Column> PersonSelectionWidget::columns() const
{
    // The order counts: nibDidLoad sets widths by position, where 4 is the name and 5 the birth
    // date.
    static constexpr ColumnDescription specs[] = {
        {.identifier = "gender", .keyPath = "genderIcon", .alignment = Qt::AlignCenter},
        {.identifier = "label", .keyPath = "labelImage", .alignment = Qt::AlignCenter},
        {.identifier = "hasMedia", .keyPath = "hasMediaIcon", .alignment = Qt::AlignCenter},
        {.identifier = "hasNote", .keyPath = "hasNoteIcon", .alignment = Qt::AlignCenter},
        {"name", "fullName", "", "", "_PersonSelectionWidget_NameColumn"},
        {"birth", "birthDate", "", "", "_PersonSelectionWidget_BirthColumn"},
        {"death", "deathDate", "", "", "_PersonSelectionWidget_DeathColumn"},
    };
    return ColumnDescription::columns(specs);
}

void PersonSelectionWidget::setFilteredPersons(const QList<Person *> &persons)
{
    m_filteredPersons = persons;
    // Forgetting the controller makes searchFieldChanged set the predicate again; otherwise it
    // would take the old one, with the earlier persons, as current.
    m_leftOutAppliedTo = nullptr;
    searchFieldChanged();
}

void PersonSelectionWidget::setGenderListedFirst(std::optional<bool> isFemale)
{
    m_genderListedFirst = isFemale;
    if (!arrayController())
        return; // applied when the list is built
    // Tests whether a choice was made, not its value: false also comes here and sorts ascending,
    // which puts men first.
    if (isFemale)
        // false sorts before true: women first is "isFemale" descending.
        arrayController()->setLeadingSortDescriptor(SortDescriptor(QStringLiteral("isFemale"), !*isFemale));
    else
        arrayController()->setLeadingSortDescriptor(std::nullopt);
}

// Each word adds a test ending in AND, and the closing NOT completes the last one, so a blank text
// also gives a whole predicate. "Ann Lee" becomes two CONTAINS tests and the NOT, with the
// arguments Ann, Lee and the list, in the order of their placeholders.
Predicate PersonSelectionWidget::predicateForSearchString(const QString &text) const
{
    QString format;
    QVariantList arguments;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        format += QStringLiteral("fullName CONTAINS[cd] %@ AND ");
        arguments.append(word); // a value, never syntax: quotes in it match literally
    }
    QVariantList leftOut;
    for (Person *person : m_filteredPersons)
        leftOut.append(KeyValueCoding::toVariant(person));
    format += QStringLiteral("NOT (SELF IN %@)");
    // Wrapped in a QVariant, the list is one argument for the one placeholder; appended bare, its
    // elements would be added singly.
    arguments.append(QVariant(leftOut));
    const Result<Predicate> predicate = Predicate::parse(format, arguments);
    Q_ASSERT(predicate.ok());
    return *predicate;
}

void PersonSelectionWidget::searchFieldChanged()
{
    // Leaves before m_leftOutAppliedTo is touched, so the predicate is still set by the first call
    // that finds both controller and field.
    if (!arrayController() || !searchField())
        return;
    // The filter's words are containment tests of the folded full name: the controller makes them
    // on its cached folded names, narrowing the list it has while the text only grows. The
    // predicate itself is needed only for the persons left out, and changes only with them.
    if (m_leftOutAppliedTo != arrayController()) {
        m_leftOutAppliedTo = arrayController();
        if (m_filteredPersons.isEmpty())
            arrayController()->setFilterPredicate(std::nullopt);
        else
            arrayController()->setFilterPredicate(predicateForSearchString(QString()));
    }
    arrayController()->setSearchTerms(searchField()->text().split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

ArrayController *PersonSelectionWidget::makeArrayController(QObject *parent) const
{
    auto *controller = new PreferenceSavingArrayController(parent);
    // The default order comes before the key: set afterwards, it would replace the order just
    // restored.
    controller->setSortDescriptors({SortDescriptor(
        QStringLiteral("fullName"), true, SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare)});
    controller->setKeyForSavingUserDefaults(sortOrderKey()); // restores the user's order at once
    return controller;
}

void PersonSelectionWidget::nibDidLoad()
{
    arrayController()->setSearchKeyPath(QStringLiteral("fullName"));
    // Hands the stored choice to the controller, which did not exist if the choice was made
    // earlier.
    setGenderListedFirst(m_genderListedFirst);
    SelectionListWidget::nibDidLoad();
    tableView()->setColumnWidth(4, 150);
    tableView()->setColumnWidth(5, 92);
}

Person *PersonSelectionWidget::selectedPerson() const
{
    // Gives nullptr when nothing is selected or the object is not a Person.
    return dynamic_cast<Person *>(selectedObject());
}

PersonSelectionWidget::~PersonSelectionWidget()
{
    // Done here, while the base part still exists. The cast gives nullptr when no controller was
    // made, and then nothing is saved.
    if (auto *controller = dynamic_cast<PreferenceSavingArrayController *>(arrayController()))
        controller->saveToUserDefaults();
}

QHash<QString, QString> PersonSelectionWidget::headerImageNames() const
{
    return {{QStringLiteral("gender"), QStringLiteral("GenderTableHeader.png")},
            {QStringLiteral("label"), QStringLiteral("LabelTableHeader.png")},
            {QStringLiteral("hasMedia"), QStringLiteral("HasMediaTableHeader.png")},
            {QStringLiteral("hasNote"), QStringLiteral("HasNoteTableHeader.png")}};
}
