#pragma once
// The floating picker of a person: the document's persons with a search field, where every typed
// word must occur in the full name (ignoring case and accents), and persons that may not be
// chosen (the members of the family being edited) are left out. The table's sort order is kept in
// the user settings.

#include "app/ui/SelectionListWidget.h"
#include "platform/store/Predicate.h"

#include <QList>

#include <optional>

class Person;

class PersonSelectionWidget final : public SelectionListWidget {
    Q_OBJECT
public:
    explicit PersonSelectionWidget(ObjectContext *context, QObject *parent = nullptr);
    ~PersonSelectionWidget() override;

    // Replaces the persons left out and applies the search again (at the first show when the
    // widget is not built yet).
    void setFilteredPersons(const QList<Person *> &persons);
    const QList<Person *> &filteredPersons() const { return m_filteredPersons; }
    // Lists the persons of that gender (isFemale) first, in the user's order within each; nullopt
    // lists everyone in one order. The picker of a family's man lists men first.
    void setGenderListedFirst(std::optional<bool> isFemale);
    void searchFieldChanged() override;
    // Every word of the text (split at blanks) in the full name, and not one of the persons left out.
    Predicate predicateForSearchString(const QString &text) const;
    Person *selectedPerson() const;

    QString nibName() const override { return QStringLiteral("PersonSelectionWidget.nib"); }
    QString title() const override;
    // The settings key of the sort order.
    static QString sortOrderKey() { return QStringLiteral("PersonSelectionWidgetArrayController"); }

protected:
    QString entityName() const override { return QStringLiteral("Person"); }
    QList<ArrayTableModel::Column> columns() const override;
    QHash<QString, QString> headerImageNames() const override;
    ArrayController *makeArrayController(QObject *parent) const override;
    void nibDidLoad() override;

private:
    QList<Person *> m_filteredPersons;
    std::optional<bool> m_genderListedFirst;
    // The controller that has the filter of the persons left out, as they are now.
    const ArrayController *m_leftOutAppliedTo = nullptr;
};
