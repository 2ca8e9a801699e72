// The document model resource: its entity tree, every key with its kind, the inverses and the
// delete rules, and what the rules do to a small tree.

#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Note.h"
#include "model/Person.h"
#include "tests/model/ModelFixture.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// What the model must declare for one entity. Inherited keys are left out: Person does not repeat
// creationDate, which BaseObject declares. The order of the attributes counts, because the test
// compares lists and not sets.
struct EntityRow {
    const char *name;
    const char *parent; // "" for a root
    bool abstract;
    const char *className;  // "" for none
    const char *attributes; // "name:type name:type …", own keys only
};

// The number of rows is compared with the number of entities in the model, so a new entity needs a
// row here. Where an attribute list runs over several literals, each part but the last must end in
// a space; otherwise two entries fuse, such as "nameSuffix:stringisFemale:boolean".
const EntityRow entityRows[] = {
    {"BaseObject", "", true, "BaseObject", "creationDate:date changeDate:date isBookmarked:boolean"},
    {"NoteContainer", "BaseObject", true, "NoteContainer", ""},
    {"MediaContainer", "NoteContainer", true, "MediaContainer", ""},
    {"SourceContainer", "MediaContainer", true, "SourceContainer", ""},
    {"Person", "SourceContainer", false, "Person",
     "namePrefix:string firstName:string nameMiddle:string lastName:string nameSuffix:string "
     "isFemale:boolean "
     "kekule:integer64 familySearchID:string cached_fullName:string cached_fullNameForSorting:string "
     "cached_birthDate:string cached_birthDateAsDate:date cached_birthLocation:string "
     "cached_deathDate:string "
     "cached_deathDateAsDate:date cached_deathLocation:string"},
    {"Family", "SourceContainer", false, "Family",
     "cached_marriageDate:string cached_marriageDateAsDate:date cached_marriageLocation:string"},
    {"Event", "SourceContainer", true, "Event",
     "type:integer16 date:string cached_dateAsDate:date place:string country:string userDescription:string "
     "agency:string address:string cause:string"},
    {"PersonEvent", "Event", false, "PersonEvent", ""},
    {"FamilyEvent", "Event", false, "FamilyEvent", ""},
    {"Fact", "SourceContainer", true, "Fact", "type:integer16 value:string"},
    {"PersonFact", "Fact", false, "PersonFact", ""},
    {"BaseMedia", "SourceContainer", true, "BaseMedia", "title:string"},
    {"MediaAudio", "BaseMedia", false, "MediaAudio", "suffix:string"},
    {"MediaPicture", "BaseMedia", false, "MediaPicture", ""},
    {"MediaURL", "BaseMedia", false, "MediaURL", "url:string"},
    {"MediaVideo", "BaseMedia", false, "MediaVideo", "suffix:string"},
    {"MediaPictureData", "", false, "", "data:binary"},
    {"MediaAudioData", "", false, "", "data:binary"},
    {"MediaVideoData", "", false, "", "data:binary"},
    {"Source", "MediaContainer", false, "Source",
     "title:string abbreviation:string author:string agency:string publication:string date:string "
     "place:string "
     "referenceNumber:string referenceType:string text:string"},
    {"Note", "BaseObject", false, "Note", "text:string"},
    {"SourceRelation", "BaseObject", false, "SourceRelation", "page:string certainty:integer16"},
    {"MediaRelation", "", false, "MediaRelation", "order:float"},
    {"BaseMediaRelationAssignment", "", true, "BaseMediaRelationAssignment", ""},
    {"MediaRelationAssignmentPicture", "BaseMediaRelationAssignment", false, "MediaRelationAssignmentPicture",
     "rectData:binary"},
    {"AdditionalName", "", false, "AdditionalName",
     "type:integer16 namePrefix:string firstName:string nameMiddle:string lastName:string nameSuffix:string"},
    {"ChildRelation", "", false, "ChildRelation", "type:integer16"},
    {"Coordinate", "", false, "Coordinate",
     "latitudeDegrees:string latitudeMinutes:string latitudeSeconds:string latitudeIsSouth:boolean "
     "longitudeDegrees:string longitudeMinutes:string longitudeSeconds:string longitudeIsWest:boolean"},
    {"Label", "", false, "Label", "title:string color:binary"},
    {"SavedView", "", true, "SavedView", "date:date"},
    {"SavedChart", "SavedView", false, "SavedChart",
     "title:string drawplaneData:binary thumbnailData:binary printToMultiplePages:boolean"},
    {"SavedReport", "SavedView", false, "SavedReport",
     "title:string attributedStringData:binary dataProviderData:binary"},
};

// One direction of a relationship. The rule says what happens to the destination when an object of
// this entity is deleted: Person.events cascades, so the events go with the person, while
// PersonEvent.person nullifies, so deleting an event merely takes it off its person.
struct RelationshipRow {
    const char *entity;
    const char *name;
    const char *destination;
    bool toMany;
    const char *inverse;
    DeleteRule rule;
};

// Short names that keep the rows of the table below readable.
constexpr DeleteRule Cascade = DeleteRule::Cascade;
constexpr DeleteRule Nullify = DeleteRule::Nullify;

// Both directions of a relationship have their own row, naming each other as inverse. No pair
// cascades both ways; where one side owns the other, the owned side nullifies, so deleting a part
// never deletes its owner.
const RelationshipRow relationshipRows[] = {
    {"BaseObject", "label", "Label", false, "objects", Nullify},
    {"Label", "objects", "BaseObject", true, "label", Nullify},
    {"NoteContainer", "notes", "Note", true, "object", Cascade},
    {"Note", "object", "NoteContainer", false, "notes", Nullify},
    {"MediaContainer", "mediaRelations", "MediaRelation", true, "mediaContainer", Cascade},
    {"SourceContainer", "sourceRelations", "SourceRelation", true, "sourceContainer", Cascade},
    {"Person", "events", "PersonEvent", true, "person", Cascade},
    {"Person", "facts", "PersonFact", true, "person", Cascade},
    {"Person", "additionalNames", "AdditionalName", true, "person", Cascade},
    {"Person", "childRelations", "ChildRelation", true, "child", Cascade},
    {"Person", "familiesAsMan", "Family", true, "man", Nullify},
    {"Person", "familiesAsWoman", "Family", true, "woman", Nullify},
    {"Family", "man", "Person", false, "familiesAsMan", Nullify},
    {"Family", "woman", "Person", false, "familiesAsWoman", Nullify},
    {"Family", "childRelations", "ChildRelation", true, "family", Cascade},
    {"Family", "events", "FamilyEvent", true, "family", Cascade},
    {"Event", "coordinate", "Coordinate", false, "object", Cascade},
    {"Coordinate", "object", "Event", false, "coordinate", Nullify},
    {"PersonEvent", "person", "Person", false, "events", Nullify},
    {"FamilyEvent", "family", "Family", false, "events", Nullify},
    {"PersonFact", "person", "Person", false, "facts", Nullify},
    {"BaseMedia", "mediaContainerRelations", "MediaRelation", true, "baseMedia", Cascade},
    {"MediaAudio", "data", "MediaAudioData", false, "audio", Cascade},
    {"MediaPicture", "data", "MediaPictureData", false, "picture", Cascade},
    {"MediaVideo", "data", "MediaVideoData", false, "video", Cascade},
    {"MediaAudioData", "audio", "MediaAudio", false, "data", Nullify},
    {"MediaPictureData", "picture", "MediaPicture", false, "data", Nullify},
    {"MediaVideoData", "video", "MediaVideo", false, "data", Nullify},
    {"Source", "sourceRelations", "SourceRelation", true, "source", Cascade},
    {"SourceRelation", "source", "Source", false, "sourceRelations", Nullify},
    {"SourceRelation", "sourceContainer", "SourceContainer", false, "sourceRelations", Nullify},
    {"MediaRelation", "mediaContainer", "MediaContainer", false, "mediaRelations", Nullify},
    {"MediaRelation", "baseMedia", "BaseMedia", false, "mediaContainerRelations", Nullify},
    {"MediaRelation", "mediaRelationAssignment", "BaseMediaRelationAssignment", false, "mediaRelation",
     Cascade},
    {"BaseMediaRelationAssignment", "mediaRelation", "MediaRelation", false, "mediaRelationAssignment",
     Nullify},
    {"AdditionalName", "person", "Person", false, "additionalNames", Nullify},
    {"ChildRelation", "child", "Person", false, "childRelations", Nullify},
    {"ChildRelation", "family", "Family", false, "childRelations", Nullify},
};

} // namespace

using DocumentModelTest = ModelFixture;

TEST_F(DocumentModelTest, IsTheDocumentModelOfDataVersionNine)
{
    const ObjectModel &model = context().model();
    EXPECT_EQ(model.name(), u"MyDocument"_s);
    EXPECT_EQ(model.version(), u"9"_s);
    // Equal counts alone would not show that the sets match. Together with the next test, which
    // looks up each row by name, they leave no room for an unlisted entity.
    EXPECT_EQ(model.entities().size(), std::size(entityRows)) << "no entity more or less than the list";
    for (const char *history : {"HistoryEvent", "HistoryCategory"})
        EXPECT_EQ(model.entity(QString::fromUtf8(history)), nullptr)
            << history << " belongs to the history store's model";
}

TEST_F(DocumentModelTest, EntityTreeClassesAndKeys)
{
    const ObjectModel &model = context().model();
    for (const EntityRow &row : entityRows) {
        // Adds the entity's name to any failure reported in this round of the loop, as the
        // expectations below do not all print it.
        SCOPED_TRACE(row.name);
        const EntityDescription *entity = model.entity(QString::fromUtf8(row.name));
        ASSERT_NE(entity, nullptr);
        // parent() is null for an entity at the top of its tree, so it is checked before the name
        // is read.
        EXPECT_EQ(entity->parent() ? entity->parent()->name() : QString(), QString::fromUtf8(row.parent));
        EXPECT_EQ(entity->isAbstract(), row.abstract);
        EXPECT_EQ(entity->className(), QString::fromUtf8(row.className));

        // Skipping empty parts gives an entity without own attributes an empty list. A plain split
        // would give a list with one empty string, which would not match the empty list collected
        // below.
        QStringList expected = QString::fromUtf8(row.attributes).split(u' ', Qt::SkipEmptyParts);
        QStringList actual;
        // Own properties hold attributes and relationships together; the relationships are passed
        // over here and checked in the test that follows.
        for (const PropertyDescription *property : entity->ownProperties()) {
            if (!property->isAttribute())
                continue;
            // The isAttribute() check above is what makes this downcast valid.
            const auto *attribute = static_cast<const AttributeDescription *>(property);
            // Rebuilds the notation of the table, so MediaAudio yields "suffix:string".
            actual.append(attribute->name() + u':' + AttributeDescription::typeName(attribute->type()));
            EXPECT_TRUE(attribute->isOptional()) << attribute->name().toStdString();
        }
        EXPECT_EQ(actual, expected);
    }
    // One table for the whole tree below BaseObject (the table the store indexes).
    const EntityDescription *base = model.entity(u"BaseObject"_s);
    // root() is compared by pointer after climbing the parents: Person goes through
    // SourceContainer, MediaContainer and NoteContainer to BaseObject.
    for (const char *below : {"Person", "Family", "PersonEvent", "PersonFact", "MediaPicture", "Source",
                              "Note", "SourceRelation"})
        EXPECT_EQ(model.entity(QString::fromUtf8(below))->root(), base) << below;
    // These have a different root, either themselves or, for SavedChart, SavedView.
    for (const char *outside : {"AdditionalName", "ChildRelation", "Coordinate", "Label", "MediaRelation",
                                "MediaPictureData", "SavedChart"})
        EXPECT_NE(model.entity(QString::fromUtf8(outside))->root(), base) << outside;
}

// Checks the table against the model in both directions: first each row must be found with the
// right properties, then each declared relationship must have a row. A relationship added to the
// model without a row here fails in the second pass.
TEST_F(DocumentModelTest, RelationshipsInversesAndDeleteRules)
{
    const ObjectModel &model = context().model();
    QSet<QString> listed;
    for (const RelationshipRow &row : relationshipRows) {
        SCOPED_TRACE(std::string(row.entity) + "." + row.name);
        // The key includes the entity because names repeat: Person and Family both declare events,
        // and SourceContainer and Source both declare sourceRelations.
        listed.insert(QString::fromUtf8(row.entity) + u'.' + QString::fromUtf8(row.name));
        const EntityDescription *entity = model.entity(QString::fromUtf8(row.entity));
        ASSERT_NE(entity, nullptr);
        const RelationshipDescription *relationship = entity->relationship(QString::fromUtf8(row.name));
        ASSERT_NE(relationship, nullptr);
        // Guards against a row that names a subentity and is satisfied by a relationship of one of
        // its ancestors.
        EXPECT_EQ(relationship->entity(), entity) << "declared on this entity, not inherited";
        EXPECT_EQ(relationship->destination()->name(), QString::fromUtf8(row.destination));
        EXPECT_EQ(relationship->isToMany(), row.toMany);
        ASSERT_NE(relationship->inverse(), nullptr);
        EXPECT_EQ(relationship->inverse()->name(), QString::fromUtf8(row.inverse));
        // Going there and back must end at the very same description, so two relationships cannot
        // both claim one inverse unnoticed.
        EXPECT_EQ(relationship->inverse()->inverse(), relationship);
        EXPECT_EQ(relationship->deleteRule(), row.rule);
        EXPECT_TRUE(relationship->isOptional());
    }
    // Every relationship the model declares is in the list above.
    for (const EntityDescription *entity : model.entities()) {
        for (const PropertyDescription *property : entity->ownProperties()) {
            if (!property->isAttribute()) {
                EXPECT_TRUE(listed.contains(entity->name() + u'.' + property->name()))
                    << QString(entity->name() + u'.' + property->name()).toStdString();
            }
        }
    }
}

// Places one person in two families, as the man in one and as a child in the other, and gives it
// records one and two steps away. Deletion must follow the cascading rules through all of them and
// stop at the nullifying ones.
TEST_F(DocumentModelTest, DeletingAPersonTakesItsOwnRecordsAndLeavesItsFamilies)
{
    Person *person = newPerson();
    Family *family = newFamily();
    Family *parents = newFamily();
    family->setMan(person);
    // The child link is an object of its own between the family and the person. The person's
    // childRelations rule cascades to it, so the link goes while the family at its other end
    // stays.
    ChildRelation *asChild = parents->addChildToFamily(person);
    ManagedObject *event = person->createNewPersonEvent();
    ManagedObject *coordinate = insert(u"Coordinate"_s);
    // The event is held as a plain ManagedObject, so the coordinate is set by key, with the
    // pointer wrapped in a variant.
    ASSERT_TRUE(event->setValueForKey(u"coordinate"_s, KeyValueCoding::toVariant(coordinate)).ok());
    // Event descends from NoteContainer and can carry notes itself. This note hangs on the event,
    // not on the person, so it shows the cascade going a second step: person, event, note.
    Note *eventNote = dynamic_cast<NoteContainer *>(event)->createNote();
    ManagedObject *fact = person->createNewPersonFact();
    AdditionalName *name = person->addAdditionName();
    Note *note = person->createNote();
    ManagedObject *label = insert(u"Label"_s);
    person->setLabel(label);

    ASSERT_TRUE(context().deleteObject(person).ok());
    // Coordinate and eventNote are reached through the event; the other records hang directly on
    // the person. Nothing is saved in between, so the test reads the deletion as the context holds
    // it.
    const QList<ManagedObject *> gone{person, event, coordinate, eventNote, fact, name, note, asChild};
    for (const ManagedObject *object : gone)
        EXPECT_TRUE(object->isDeleted()) << object->entity()->name().toStdString();
    EXPECT_FALSE(family->isDeleted());
    // Nullify in action: the family survives and its man is cleared, so no reference to the
    // deleted person is left.
    EXPECT_EQ(family->man(), nullptr);
    EXPECT_FALSE(parents->isDeleted());
    EXPECT_TRUE(parents->childRelations().isEmpty());
    EXPECT_FALSE(label->isDeleted()) << "a label stays when an object that carries it goes";
    // The label's own list of objects is the inverse of the person's label, and it must lose the
    // deleted person as well.
    EXPECT_TRUE(label->objectsForKey(u"objects"_s).isEmpty());
}

// Three deletions in a row on the same man and child, who must survive all of them. Each part
// therefore also depends on the one before having left the two people intact.
TEST_F(DocumentModelTest, DeletingAFamilyMediumOrLabel)
{
    Person *man = newPerson();
    Person *child = newPerson();
    Family *family = newFamily();
    family->setMan(man);
    ChildRelation *relation = family->addChildToFamily(child);
    ManagedObject *marriage = family->createNewFamilyEvent();
    // The family's rules cascade to the child link and the marriage event, but nullify towards the
    // man. The child is reached through the link alone, and the link nullifies towards it.
    ASSERT_TRUE(context().deleteObject(family).ok());
    EXPECT_TRUE(relation->isDeleted());
    EXPECT_TRUE(marriage->isDeleted());
    EXPECT_FALSE(man->isDeleted());
    EXPECT_FALSE(child->isDeleted());
    EXPECT_TRUE(man->familiesAsMan().isEmpty());
    EXPECT_TRUE(child->childRelations().isEmpty());

    // A medium takes its bytes and its links (with their region assignment); the containers stay.
    ManagedObject *picture = insert(u"MediaPicture"_s);
    ManagedObject *bytes = insert(u"MediaPictureData"_s);
    ManagedObject *link = insert(u"MediaRelation"_s);
    ManagedObject *region = insert(u"MediaRelationAssignmentPicture"_s);
    // Just one side of each relationship is set. The cascade starts from the picture and follows
    // mediaContainerRelations, so it reaches the link only if setting baseMedia also filled in the
    // inverse.
    ASSERT_TRUE(picture->setValueForKey(u"data"_s, KeyValueCoding::toVariant(bytes)).ok());
    ASSERT_TRUE(link->setValueForKey(u"baseMedia"_s, KeyValueCoding::toVariant(picture)).ok());
    ASSERT_TRUE(link->setValueForKey(u"mediaContainer"_s, KeyValueCoding::toVariant(man)).ok());
    ASSERT_TRUE(link->setValueForKey(u"mediaRelationAssignment"_s, KeyValueCoding::toVariant(region)).ok());
    // Two paths lead away from the picture: directly to its bytes, and through the link to the
    // region assignment. The link's rule towards its container is Nullify, which is why the man
    // remains.
    ASSERT_TRUE(context().deleteObject(picture).ok());
    EXPECT_TRUE(bytes->isDeleted());
    EXPECT_TRUE(link->isDeleted());
    EXPECT_TRUE(region->isDeleted());
    EXPECT_TRUE(man->mediaRelations().isEmpty());

    // A deleted label leaves its objects unlabelled.
    ManagedObject *label = insert(u"Label"_s);
    // Two objects carry the label, so the deletion has to clear a whole to-many relationship and
    // not just a single reference.
    man->setLabel(label);
    child->setLabel(label);
    ASSERT_TRUE(context().deleteObject(label).ok());
    EXPECT_EQ(man->label(), nullptr);
    EXPECT_EQ(child->label(), nullptr);
    EXPECT_FALSE(man->isDeleted());
}

// A citation has two owners, the object that cites and the source that is cited, and both cascade
// to it. Deleting either one removes the citation, but its own rules nullify, so the deletion does
// not pass through to the other side.
TEST_F(DocumentModelTest, CitationsGoWithTheirOwnerAndWithTheirSource)
{
    Person *person = newPerson();
    ManagedObject *source = insert(u"Source"_s);
    ManagedObject *citation = insert(u"SourceRelation"_s);
    ASSERT_TRUE(citation->setValueForKey(u"sourceContainer"_s, KeyValueCoding::toVariant(person)).ok());
    ASSERT_TRUE(citation->setValueForKey(u"source"_s, KeyValueCoding::toVariant(source)).ok());
    // First direction: the citing person goes and takes the citation along.
    ASSERT_TRUE(context().deleteObject(person).ok());
    EXPECT_TRUE(citation->isDeleted());
    EXPECT_FALSE(source->isDeleted()) << "the cited source stays";

    Person *other = newPerson();
    // The source survived the first part and is cited again here, now by another person.
    ManagedObject *second = insert(u"SourceRelation"_s);
    ASSERT_TRUE(second->setValueForKey(u"sourceContainer"_s, KeyValueCoding::toVariant(other)).ok());
    ASSERT_TRUE(second->setValueForKey(u"source"_s, KeyValueCoding::toVariant(source)).ok());
    // Second direction: the source goes and the citation with it, while the citing person is left
    // with an empty list rather than a reference to a deleted object.
    ASSERT_TRUE(context().deleteObject(source).ok());
    EXPECT_TRUE(second->isDeleted());
    EXPECT_TRUE(other->sourceRelations().isEmpty());
}
