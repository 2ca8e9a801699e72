#pragma once
// What the person editor's sub views do to the model, without their widgets: the type a new event
// or fact gets, the sibling lists the event and fact editors step through, the family made around
// a person, and a picked coordinate stored on an event.

#include <QVariantList>

#include <memory>
#include <optional>

class Event;
class Family;
class FunctionPaneDescription;
class ManagedObject;
class ObjectContext;
class Person;
class PersonEvent;
class PersonFact;

namespace PersonEditorActions {

// A new event of the person: the first of birth, christening and death the person lacks, else the
// new event's own default type. nullptr when the person is gone.
PersonEvent *addEvent(Person *person);
// A new fact of the person with the lowest fact type number no fact of the person has (the new
// fact's own default type counting as taken); the default type when none is free.
PersonFact *addFact(Person *person);

// The person's events by parsed date ascending (undated first, ties by creation order), as
// object variants.
QVariantList eventSiblings(const Person *person);
// The person's facts by type ascending.
QVariantList factSiblings(const Person *person);
// A description of the pane with the object under objectKey, the siblings and the object's
// neighbours among them (round from the last to the first); nullptr without a context.
std::shared_ptr<FunctionPaneDescription> editorDescription(const QString &paneName, const QString &objectKey,
                                                           ManagedObject *object,
                                                           const QVariantList &siblings);

// The roles the person can take in a new family: the tags of the create-family question.
enum FamilyRole { CancelRole = 0, ManRole = 1, WomanRole = 2, ChildRole = 3 };
// A new family with the person in that role; nullptr for the cancel tag, a negative one or a gone
// person. A tag beyond the roles gives an empty family.
Family *createFamilyAroundPerson(Person *person, int tag);

// Stores a chosen coordinate on the event, making its coordinate when it has none; nothing without
// a chosen candidate. With propagate, the other events of the same place and country get it too.
// Answers whether it stored.
bool storeChosenCoordinate(Event *event, std::optional<double> latitude, std::optional<double> longitude,
                           bool propagate);

// Whether the object is there to be edited: not nullptr, not deleted, still in its context.
bool isLive(const ManagedObject *object);

} // namespace PersonEditorActions
