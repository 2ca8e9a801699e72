/*
 * Tells the object store which C++ class stands for each entity name, and which keys a derived
 * value is computed from. registerModelClasses is the only entry point: on its first call it
 * registers the classes, then the key dependencies, and later calls do nothing. The names are
 * plain strings that the compiler cannot check against the model, so renaming an entity or a key
 * means changing it here too.
 */
#include "model/ModelClasses.h"

#include "model/AdditionalName.h"
#include "model/BaseMedia.h"
#include "model/ChildRelation.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "model/Fact.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Label.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "model/SavedChart.h"
#include "model/SavedReport.h"
#include "model/SavedView.h"
#include "model/Source.h"
#include "model/SourceRelation.h"

namespace {

// The string is the entity's name and the template argument the class made for it; in the pairs
// listed here both are spelled alike. A new class needs its own line, or a registration function
// of its own like those of labels and media.
void registerClasses()
{
    ManagedObject::registerClass<BaseObject>(QStringLiteral("BaseObject"));
    ManagedObject::registerClass<NoteContainer>(QStringLiteral("NoteContainer"));
    ManagedObject::registerClass<MediaContainer>(QStringLiteral("MediaContainer"));
    ManagedObject::registerClass<SourceContainer>(QStringLiteral("SourceContainer"));
    ManagedObject::registerClass<Note>(QStringLiteral("Note"));
    ManagedObject::registerClass<Person>(QStringLiteral("Person"));
    ManagedObject::registerClass<Family>(QStringLiteral("Family"));
    ManagedObject::registerClass<AdditionalName>(QStringLiteral("AdditionalName"));
    ManagedObject::registerClass<ChildRelation>(QStringLiteral("ChildRelation"));
    ManagedObject::registerClass<SavedView>(QStringLiteral("SavedView"));
    ManagedObject::registerClass<SavedChart>(QStringLiteral("SavedChart"));
    ManagedObject::registerClass<SavedReport>(QStringLiteral("SavedReport"));
    ManagedObject::registerClass<Coordinate>(QStringLiteral("Coordinate"));
    Label::registerLabelClass();
    ManagedObject::registerClass<Source>(QStringLiteral("Source"));
    ManagedObject::registerClass<SourceRelation>(QStringLiteral("SourceRelation"));
    ManagedObject::registerClass<Event>(QStringLiteral("Event"));
    ManagedObject::registerClass<PersonEvent>(QStringLiteral("PersonEvent"));
    ManagedObject::registerClass<FamilyEvent>(QStringLiteral("FamilyEvent"));
    ManagedObject::registerClass<Fact>(QStringLiteral("Fact"));
    ManagedObject::registerClass<PersonFact>(QStringLiteral("PersonFact"));

    // Entities whose own classes are not written yet are made as their nearest written ancestor,
    // so that events, facts, media and sources already carry notes, citations, dates and hooks.
    // Each line gives way to the class's own registration when that class comes.
    // Media, their relations and region assignments, with their key dependencies.
    BaseMedia::registerMediaClasses();
}

void registerKeyDependencies()
{
    // Takes the derived key first and then the keys it is computed from, and turns the literals
    // into the QString list that the registration expects. The names are read as Latin-1.
    const auto depends = [](const char *className, const char *derivedKey,
                            std::initializer_list<const char *> keys) {
        QStringList affecting;
        for (const char *key : keys)
            affecting.append(QString::fromLatin1(key));
        ManagedObject::registerKeyDependencies(QString::fromLatin1(className),
                                               QString::fromLatin1(derivedKey), affecting);
    };
    // Every entity below BaseObject inherits these.
    depends("BaseObject", "labelImage", {"label", "isBookmarked"});

    // Both the name parts and the cached full name are listed, so a change of either kind marks
    // fullName as changed.
    depends("Person", "fullName",
            {"firstName", "lastName", "nameMiddle", "namePrefix", "nameSuffix", "cached_fullName"});
    depends("Person", "fullNameWithKekule", {"fullName", "cached_fullName"});
    depends("Person", "fullNameWithGenderIcon", {"fullName", "cached_fullName"});
    depends("Person", "genderIcon", {"isFemale"});
    depends("Person", "familiesWithPersonAsChild", {"childRelations"});
    // The union of its two neighbours: childRelations for the families where the person is a
    // child, familiesAsMan and familiesAsWoman for those where the person is a parent. A new kind
    // of family link has to be added here and to the count below.
    depends("Person", "familiesWithPerson", {"childRelations", "familiesAsMan", "familiesAsWoman"});
    depends("Person", "familiesWithPersonAsParent", {"familiesAsMan", "familiesAsWoman"});
    depends("Person", "familiesWithPersonCount", {"childRelations", "familiesAsMan", "familiesAsWoman"});
    depends("Person", "hasCoordinatesImage", {"hasEventsWithoutCoordinate"});
    depends("Person", "birthDate", {"cached_birthDate"});
    depends("Person", "deathDate", {"cached_deathDate"});

    depends("Event", "icon", {"type"});
    depends("Event", "hasCoordinateIcon", {"coordinate"});
    depends("PersonEvent", "ageOfPersonAtEvent", {"date"});
    // Built on another derived key: date leads to ageOfPersonAtEvent, and that leads to this
    // string.
    depends("PersonEvent", "ageOfPersonAtEventString", {"ageOfPersonAtEvent"});

    depends("Family", "allChildsInFamily", {"childRelations"});
    depends("Family", "allParentsInFamily", {"man", "woman"});
    // Names the two derived lists instead of repeating their stored keys; man, for example, leads
    // here through allParentsInFamily.
    depends("Family", "allPersonsInFamily", {"allChildsInFamily", "allParentsInFamily"});
}

} // namespace

void registerModelClasses()
{
    // The value is never read; what matters is that a static local is initialized once. Should two
    // threads make the first call together, the language lets one run the lambda while the other
    // waits until registration is complete.
    [[maybe_unused]] static const bool registered = [] {
        registerClasses();
        registerKeyDependencies();
        return true;
    }();
}
