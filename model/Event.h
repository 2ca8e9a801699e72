#pragma once
// The abstract dated happening of a person's or a family's life: its kind (an integer `type` whose
// meaning the receiving class's type table gives), the free-text date with its parse, place,
// country, a few texts and an optional Coordinate. PersonEvent and FamilyEvent are the concrete
// classes; the context owns every event and its coordinate.
//
// The date, place, country and type setters are the observed setters of those keys: the concrete
// classes keep their owner's cached birth, death and marriage values current through them.
// setValueForKey of those keys runs the same setters.
//
// Class-side operations come per class: Event's answer nothing (no table), PersonEvent's and
// FamilyEvent's use their own tables.

#include "model/SourceContainer.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

// One entry of the menu of event kinds, built by the interface: title, stored type, optional icon.
struct EventMenuItem {
    QString title;
    int tag = 0;
    QImage icon; // 14 by 14; null for kinds without an icon
};

class Event : public SourceContainer {
public:
    using KeyTable = QHash<int, QString>;
    using TypeTable = QHash<QString, int>;
    // The owner's cached copies of one kind of event (birth, death, marriage) and the owner's derived
    // keys that read them.
    struct OwnerCache {
        QString cachedDate, cachedDateAsDate, cachedLocation;
        QString date, dateAsDate, place, location;
    };

    Event();
    ~Event() override;

    // Class side (no table on the base).
    static const KeyTable *eventKeyDictionary() { return nullptr; }
    static const TypeTable *eventTypeDictionary() { return nullptr; }
    static QString eventKeyForGedcomTag(const QString &) { return {}; }
    static QString gedcomTagForEventKey(const QString &) { return {}; }
    // The key's name in "EventStrings"; empty for an unknown or null key.
    static QString localizedStringForEventKey(const QString &key);
    // The image of the first "eventInfos" entry with that key; null when none matches.
    static QImage iconForEventKey(const QString &key);
    // Stores the nine standard icons as "eventInfos" unless that setting has a value.
    static void addStandardEventInfos();
    // The year of the common era (negative before it, no year 0 skipped) in local time.
    static int yearOfDate(const QDateTime &date);
    // The settings key that enables copying coordinates between events of the same place.
    static QString propagateCoordinatesKey()
    {
        return QStringLiteral("propagateCoordinatesToOtherEventsOnSet");
    }

    // Stored keys; strings read nil as a null QString.
    int type() const;
    virtual void setType(int type);
    QString date() const;
    virtual void setDate(const QString &date);
    // cached_dateAsDate, read without notification; invalid when the date could not be read.
    QDateTime dateAsDate() const;
    bool hasValidDate() const;
    QString place() const;
    virtual void setPlace(const QString &place);
    QString country() const;
    virtual void setCountry(const QString &country);
    QString userDescription() const;
    void setUserDescription(const QString &value);
    QString agency() const;
    void setAgency(const QString &value);
    QString address() const;
    void setAddress(const QString &value);
    QString cause() const;
    void setCause(const QString &value);
    ManagedObject *coordinate() const;
    // Clearing the type field selects type 0; other keys are refused with an error.
    Result<void> setNilValueForKey(const QString &key);

    // The kind.
    // The key of type in the table of the object's class; null for a number without a row.
    QString eventKey() const;
    QString localizedEventTypeString() const;
    QImage icon() const;
    QImage hasCoordinateIcon() const;
    // Trimmed place and country joined by ", "; the one present; nullopt when neither is.
    std::optional<QString> locationString() const;

    // Coordinates.
    // A new Coordinate of the event in place of any previous one (which is deleted); nullptr when
    // the store refuses the insertion.
    ManagedObject *createCoordinate();
    // Gives every event of exactly this place and country a copy of this event's coordinate and
    // answers their number (this event included); -1 without a coordinate or a place.
    int propagateCoordinateToOtherEventsWithSamePlaceName();
    // Schedules findCoordinateFromDatabase 0.5 s later (restarting a pending wait) when the setting
    // allows it and undo is recorded.
    void tryToFindCoordinateFromDatabaseAfterDelay();
    // Copies the coordinate of some event of the same place and country, if one has one.
    void findCoordinateFromDatabase();
    bool isCoordinateLookupPending() const;

    std::optional<QString> dateStringForSearching() const override;
    bool isEmpty() const override;
    void awakeFromFetch() override;
    bool setValueThroughAccessor(const QString &key, const QVariant &value) override;

protected:
    // The table of the object's class; nullptr on the base.
    virtual const KeyTable *keyTable() const { return nullptr; }

    // The base steps: store the value and parse the date, or drop a coordinate that no longer fits
    // and start the delayed lookup.
    void storeDate(const QString &date);
    void storeDate(const QString &date, const QVariant &parsed);
    void storePlace(const QString &place);
    void storeCountry(const QString &country);
    void storeTextDroppingCoordinate(const QString &key, const QString &text);
    void storeDirectly(const QString &key, const QVariant &value);

    // The owner steps around the base steps: announce the owner's derived keys, run the step, write
    // the cached values through the owner's observed setter, complete the announcements. A null
    // owner or cache runs the step alone.
    void setDateUpdatingOwner(ManagedObject *owner, const OwnerCache *cache, const QString &date);
    void setPlaceUpdatingOwner(ManagedObject *owner, const OwnerCache *cache, const QString &place);
    // runBaseStep false stores the country without touching the coordinate.
    void setCountryUpdatingOwner(ManagedObject *owner, const OwnerCache *cache, const QString &country,
                                 bool runBaseStep);
    // Empties the three cached values (announcing the derived keys).
    static void clearOwnerCache(ManagedObject *owner, const OwnerCache &cache);
    // Whether copying this event's date and place into the owner's cache would store nothing new:
    // the event has no date, place or country (as a new event has) and the cache holds nothing.
    // A new kind then skips the copy and its announcements of unchanged keys.
    bool copiesNothingInto(const ManagedObject *owner, const OwnerCache &cache) const;

    // Generic class-side helpers over a table.
    static int eventTypeForKeyInTable(const TypeTable &types, const QString &key);
    static QList<EventMenuItem> eventMenuForTable(const KeyTable &keys, const TypeTable &types);

    std::optional<QVariant> derivedValueForKey(const QString &key) const override;

private:
    void deinitLazyCoordinateUpdating();

    std::unique_ptr<QTimer> m_lazyUpdateTimerForCoordinate;
};

// A nil-aware text as a stored value: a null QString stores nil.
QVariant variantOfText(const QString &text);
