#pragma once
// An event of one couple (marriage, divorce …). Its date, place, country and type setters keep the
// family's cached marriage values (cached_marriageDate, cached_marriageDateAsDate,
// cached_marriageLocation) current, as PersonEvent does for births and deaths; changing the country
// stores it directly (the coordinate stays and no lookup starts). The class side holds the
// family-event tables: 11 kinds, their keys and GEDCOM tags.

#include "model/EventKind.h"

class Family;

class FamilyEvent final : public EventKind<FamilyEvent> {
public:
    static constexpr int marriageType = 0;
    static QString marriageKey() { return QStringLiteral("_FamilyEvent_Marriage"); }

    static const KeyTable *eventKeyDictionary();
    static const TypeTable *eventTypeDictionary();
    static void createEventDictionaries();
    static const QHash<QString, QString> &gedcomKeyForEventKeyDictionary();
    static const QHash<QString, QString> &eventKeyForGedcomKeyDictionary();

    Family *family() const;

    void setDate(const QString &date) override;
    void setPlace(const QString &place) override;
    void setCountry(const QString &country) override;
    void setType(int type) override;

    QString objectDescription() const override;
    QImage objectIcon() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    QString stringForSearching() const override;

private:
    const OwnerCache *ownerCache() const;
};
