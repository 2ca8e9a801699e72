#pragma once
// One individual of the tree: five name parts and the display name composed from them in the
// user's name order ("nameFormat"), kept in cached_fullName; the families in which the person is a
// partner or a child; its events, facts and additional names; and its answers to the entity hooks.
// The context owns the person and everything it creates.
//
// Events and facts are PersonEvent and PersonFact objects. events() and facts() hand them out as
// plain managed objects because their callers treat person and family events alike, by key
// ("type", "date", "coordinate"); cast to PersonEvent where its own methods are wanted.

#include "model/SourceContainer.h"

#include <QList>
#include <QSet>
#include <QSizeF>

#include <optional>

class AdditionalName;
class ChildRelation;
class Event;
class Family;
class FamilyEvent;
class PersonEvent;
class QColor;
class KeyValueCoding;

class Person final : public SourceContainer {
public:
    // Stored keys. Strings read nil as a null QString.
    QString namePrefix() const;
    void setNamePrefix(const QString &value);
    QString firstName() const;
    void setFirstName(const QString &value);
    QString nameMiddle() const;
    void setNameMiddle(const QString &value);
    QString lastName() const;
    void setLastName(const QString &value);
    QString nameSuffix() const;
    void setNameSuffix(const QString &value);
    bool isFemale() const;
    void setIsFemale(bool female);
    // The ancestor number; nullopt when the person is not numbered.
    std::optional<qint64> kekule() const;
    void setKekule(std::optional<qint64> number);
    QString familySearchID() const;
    void setFamilySearchID(const QString &value);
    // nullopt until a name part was set.
    std::optional<QString> cached_fullName() const;

    QList<ManagedObject *> events() const;
    QList<ManagedObject *> facts() const;
    QList<AdditionalName *> additionalNames() const;
    QList<ChildRelation *> childRelations() const;
    QList<Family *> familiesAsMan() const;
    QList<Family *> familiesAsWoman() const;

    // Names.
    // The display name of any object answering the five name keys (a Person or an AdditionalName)
    // under the current "nameFormat"; the unnamed text when it comes out empty.
    static QString composeNameFromPersonOrAdditionalName(const KeyValueCoding *object);
    // The name order "nameFormat" holds now.
    static qint64 nameFormat();
    // Stores the five parts quietly (a null text as nil), the cached name composed from them under
    // format, then announces one change of firstName: for a caller that holds the parts already
    // and read the format once for many persons.
    void setNamePartsComposedWith(const QString &prefix, const QString &first, const QString &middle,
                                  const QString &last, const QString &suffix, qint64 format);
    // Stores the composed name in cached_fullName through the observed setter.
    void updateCachedFullName();
    // A name part's change recomputes the cached name before anyone hears of the part.
    void didChangeValueForKey(const QString &key) override;
    QString fullName() const;
    QString fullNameWithBirthDateIfAvailable() const;
    QString fullNameWithKekule() const;
    // Qt rich text: the gender icon as an inline image (when the person has one), a blank and the
    // HTML-escaped full name.
    QString fullNameWithGenderIcon() const;

    // Families.
    QList<Family *> familiesWithPersonAsParent() const;
    QList<Family *> familiesWithPersonAsChild() const;
    QList<Family *> familiesWithPerson() const;
    int familiesWithPersonCount() const;
    Family *representativeFamily() const;
    QList<ManagedObject *> allFamilyEvents() const;
    // The partner of the given kind of the first biological parent family that has one.
    Person *representativeParent(bool woman) const;
    Person *representativeFather() const;
    Person *representativeMother() const;
    bool hasFather() const;
    bool hasMother() const;

    // Events, facts and additional names. Creators answer nullptr when the store refuses the
    // insertion (a deleted person); removers ignore objects of other persons' kinds.
    ManagedObject *createNewPersonEvent();
    // Sets the event's type to 0 (observed, so a birth or death event gives up the cached values),
    // then deletes it.
    void removePersonEvent(ManagedObject *event);
    ManagedObject *createNewPersonFact();
    void removePersonFact(ManagedObject *fact);
    AdditionalName *addAdditionName();
    void removeAdditionalName(AdditionalName *name);

    // 0: no event has a coordinate (or no events), 1: some have, 2: all have.
    int hasEventsWithoutCoordinate() const;
    QImage hasCoordinatesImage() const;

    // Pictures.
    static QImage noPicturePresentPicture();
    QImage defaultPictureWithSize(const QSizeF &size) const;
    QImage defaultSmallPersonPicture() const;

    // Birth and death values as the person events cache them on the person.
    std::optional<QString> birthDate() const;
    QDateTime birthDateAsDate() const;
    std::optional<QString> birthLocation() const;
    std::optional<QString> deathDate() const;
    QDateTime deathDateAsDate() const;
    std::optional<QString> deathLocation() const;
    // The death date; else the birth date plus "maxPersonAge" calendar years (*projected set to
    // true); else invalid with *projected untouched. projected may be nullptr.
    QDateTime projectedDeathDateAsDate(bool *projected) const;
    // Events of one kind in the order of the events set (no date order); type read unobserved.
    PersonEvent *firstEventOfType(int type) const;
    QList<PersonEvent *> eventsOfType(int type) const;
    // The place of the first birth (death) event; nullopt without such an event or place.
    std::optional<QString> birthPlace() const;
    std::optional<QString> deathPlace() const;
    // Write into the first birth (death) event through its observed setter. Without one, a
    // non-empty value creates it; an empty value on an event that holds nothing else removes the
    // event through removePersonEvent, so the cached values refill from another of the kind.
    void setBirthDate(const QString &date);
    void setBirthPlace(const QString &place);
    void setDeathDate(const QString &date);
    void setDeathPlace(const QString &place);
    // The earliest-dated event of that type among the families with the person as a partner; an
    // undated one only while no dated one was met; of equal dates the first found.
    FamilyEvent *findFirstFamilyEventOfType(int type) const;

    // Ages in 365-day years. getPersonsAge counts to the death date, else to now; without a death
    // date an age above "maxPersonAge" (when that is above 0) answers the setting and sets
    // *capped. capped may be nullptr. 0 without a birth date.
    double getPersonsAge(bool *capped) const;
    // getPersonsAge, or 0 when it was capped.
    double getPersonAgeIfBirthAndDeathEventPresent() const;
    // False with a death date or a capped age.
    bool isLiving() const;
    // 0 when the birth date (or the event's parsed date) is missing.
    double ageAtDate(const QDateTime &date) const;
    // What ageAtDate answers for a birth and a date of these instants (milliseconds since the
    // epoch): years of 365 days. For counting many pairs with each date converted once.
    static double yearsBetweenInstants(qint64 birthMSecs, qint64 dateMSecs);
    double ageAtEvent(const Event *event) const;

    // The small tinted gender icon in the style "genderSymbols"; null for an unknown style.
    QImage genderIcon() const;
    // The colour of women or of men ("womanColor", "manColor").
    QColor genderColor() const;
    // Process-wide cache per gender, redrawn when the style or that gender's colour changed.
    static QImage genderIconForGender(bool female);

    // month + day / 31 + year / 100000 of the birth date; 0 without one.
    double birthdaySorting() const;
    // The age column of the person list as Qt rich text: the death icon for a person no longer
    // living, then the age with one decimal; nullopt without a positive uncapped age.
    std::optional<QString> personListPaneAgeString() const;

    // Entity hooks.
    QString objectDescription() const override;
    QImage objectIcon() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    QString stringForSearching() const override;
    std::optional<QString> dateStringForSearching() const override;
    QImage labelImage() const override;
    bool isEmpty() const override;
    QList<Note *> allNotesWithNotesFromSubObjects() const override;
    QSet<ManagedObject *> allSourcesForObjectAndSubObjects() const override;

    // Orders by object identity: negative, 0 or positive.
    int compare(const Person *other) const;
    bool isConnectedToFamilySearchPerson() const;

    // "birthDate", "birthPlace", "deathDate" and "deathPlace" are written through their setters,
    // so forms bind to them like stored keys.
    Result<void> setValueForUndefinedKey(const QString &key, const QVariant &value) override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;

private:
    // The shared steps of the four birth and death setters.
    void setEventValue(int type, const QString &value, void (PersonEvent::*setter)(const QString &));
};
