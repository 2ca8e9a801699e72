#pragma once
// An event of one person (birth, occupation, residence …). Its date, place, country and type
// setters keep the person's cached birth and death values (cached_birthDate, cached_birthDateAsDate,
// cached_birthLocation and the death three) current: they hold what the event edited last wrote, and
// when that event stops being a birth (death) they are refilled from the person's first remaining
// one. The class side holds the person-event tables: 41 kinds, their keys and GEDCOM tags.

#include "model/EventKind.h"

class Person;

class PersonEvent final : public EventKind<PersonEvent> {
public:
    static constexpr int birthType = 5;
    static constexpr int deathType = 14;
    static QString birthKey() { return QStringLiteral("_PersonEvent_Birth"); }
    static QString deathKey() { return QStringLiteral("_PersonEvent_Death"); }

    // Type tables (built once per process on first use).
    static const KeyTable *eventKeyDictionary();
    static const TypeTable *eventTypeDictionary();
    static void createEventDictionaries();
    static const QHash<QString, QString> &gedcomKeyForEventKeyDictionary();
    static const QHash<QString, QString> &eventKeyForGedcomKeyDictionary();

    Person *person() const;

    void setDate(const QString &date) override;
    void setPlace(const QString &place) override;
    void setCountry(const QString &country) override;
    void setType(int type) override;

    // Years from the person's cached birth date to the event (365-day years); 0 without either date.
    float ageOfPersonAtEvent() const;
    // "%.1f" of a positive age, else nullopt.
    std::optional<QString> ageOfPersonAtEventString() const;

    QString objectDescription() const override;
    QImage objectIcon() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    QString stringForSearching() const override;
    // A death is never empty; an agency or description makes any event non-empty.
    bool isEmpty() const override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;

private:
    // The person's cache the event writes now, by its current kind; nullptr for other kinds.
    const OwnerCache *ownerCache() const;
};
