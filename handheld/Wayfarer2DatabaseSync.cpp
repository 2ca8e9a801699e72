/*
 * Brings the edits recorded in a handheld's store back into the desktop document. open() reads the
 * log of changes in time order and checks them against the document without touching it, so they
 * can be listed as ready, conflicting or refused; sync() then checks them again and applies them
 * one by one, with a single save at the end. The rules say which kinds and fields are accepted.
 * Desktop objects are found by the address stored at export or, for objects made on the device,
 * through m_mappings, which the inserts of the running sync fill. An insert must therefore come
 * before the changes that build on it.
 */
#include "handheld/Wayfarer2DatabaseSync.h"

#include "handheld/Wayfarer2Store.h"
#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/MediaPicture.h"
#include "model/Note.h"
#include "model/NoteContainer.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/SortDescriptor.h"

#include <QtDebug>

namespace {

// Holds a desktop address on objects of the device's store. Where it is empty, the lookups below
// turn to m_mappings with the object's device address instead.
const QString objectIDKey = QStringLiteral("objectIDinARBDatabase");

// Counts an invalid value and an empty string as the same, but not as equal to zero: null against
// "" is true, null against 0 is false. If either side is a string both compare as text; the rest
// compare as numbers, so true equals 1.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aEmpty = !a.isValid() || (a.metaType().id() == QMetaType::QString && a.toString().isEmpty());
    const bool bEmpty = !b.isValid() || (b.metaType().id() == QMetaType::QString && b.toString().isEmpty());
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString)
        return a.toString() == b.toString();
    return a.toDouble() == b.toDouble();
}

// Looks the entity up in the model of the object's own context, so it serves desktop and device
// objects alike, and subentities count too. Null, or a name the model lacks, gives false.
bool isKindOf(const ManagedObject *object, const QString &entityName)
{
    if (!object || !object->entity())
        return false;
    const EntityDescription *entity = object->context()->model().entity(entityName);
    return entity && object->entity()->isKindOf(entity);
}

QString refusal(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

// The entity name is both what a change names as its class and what the objects on both sides are
// checked against. The mapping is an index into m_mappings. Fields outside updateKeys are not
// copied, whatever the device reports as changed.
struct Wayfarer2DatabaseSync::Rule {
    QString entity;
    int mapping; // -1: none (child relations are found by their desktop address only)
    QStringList updateKeys;
};

// The list is static, so the returned pointer stays valid for the whole run. Null means a kind the
// sync does not take, which check() turns into a refusal.
const Wayfarer2DatabaseSync::Rule *Wayfarer2DatabaseSync::ruleFor(const QString &affectedClassName)
{
    static const QList<Rule> rules = {
        {QStringLiteral("Person"),
         PersonMap,
         {QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("nameMiddle"),
          QStringLiteral("namePrefix"), QStringLiteral("nameSuffix"), QStringLiteral("isBookmarked"),
          QStringLiteral("isFemale")}},
        {QStringLiteral("PersonEvent"),
         PersonEventMap,
         {QStringLiteral("date"), QStringLiteral("address"), QStringLiteral("cause"),
          QStringLiteral("country"), QStringLiteral("place"), QStringLiteral("type"),
          QStringLiteral("agency"), QStringLiteral("userDescription")}},
        {QStringLiteral("Family"), FamilyMap, {QStringLiteral("man"), QStringLiteral("woman")}},
        {QStringLiteral("FamilyEvent"),
         FamilyEventMap,
         {QStringLiteral("date"), QStringLiteral("address"), QStringLiteral("cause"),
          QStringLiteral("country"), QStringLiteral("place"), QStringLiteral("type")}},
        {QStringLiteral("ChildRelation"), -1, {}},
        {QStringLiteral("MediaPicture"), MediaMap, {QStringLiteral("isBookmarked"), QStringLiteral("title")}},
        {QStringLiteral("MediaRelation"), MediaRelationMap, {QStringLiteral("order")}},
        {QStringLiteral("Source"),
         SourceMap,
         {QStringLiteral("abbreviation"), QStringLiteral("agency"), QStringLiteral("author"),
          QStringLiteral("date"), QStringLiteral("place"), QStringLiteral("publication"),
          QStringLiteral("referenceNumber"), QStringLiteral("referenceType"), QStringLiteral("title")}},
        {QStringLiteral("SourceRelation"), SourceRelationMap, {}},
        {QStringLiteral("Note"), NoteMap, {QStringLiteral("text")}},
    };
    for (const Rule &rule : rules) {
        if (rule.entity == affectedClassName)
            return &rule;
    }
    return nullptr;
}

Wayfarer2DatabaseSync::Wayfarer2DatabaseSync(ObjectContext &arborlyContext,
                                             std::unique_ptr<ObjectContext> wayfarerContext)
    : m_arborlyContext(arborlyContext), m_wayfarerContext(std::move(wayfarerContext))
{
}

Wayfarer2DatabaseSync::~Wayfarer2DatabaseSync() = default;

Result<std::unique_ptr<Wayfarer2DatabaseSync>> Wayfarer2DatabaseSync::open(ObjectContext &arborlyContext,
                                                                           const QString &path)
{
    Result<std::unique_ptr<ObjectContext>> wayfarer = Wayfarer2Store::openExistingStore(path);
    if (!wayfarer)
        return Error{wayfarer.error()};
    std::unique_ptr<Wayfarer2DatabaseSync> sync(
        new Wayfarer2DatabaseSync(arborlyContext, std::move(*wayfarer)));
    // Must be read before the changes are listed, since check() compares desktop edits with it. A
    // store without the date leaves it invalid, and then no conflicts are reported.
    sync->m_exportDate =
        sync->m_wayfarerContext->store()->metadata().value(Wayfarer2Store::exportDateKey()).toDateTime();
    Result<void> listed = sync->buildChangeDictionaries();
    if (!listed)
        return Error{listed.error()};
    return sync;
}

// The numbers are those the device writes into changeType, and check() refuses values outside 0 to
// 2.
QString Wayfarer2DatabaseSync::changeTypeString(int changeType)
{
    switch (changeType) {
    case 0:
        return localizedString(QStringLiteral("_Wayfarer2DatabaseSync_UpdateChange"));
    case 1:
        return localizedString(QStringLiteral("_Wayfarer2DatabaseSync_InsertChange"));
    case 2:
        return localizedString(QStringLiteral("_Wayfarer2DatabaseSync_DeleteChange"));
    default:
        return {};
    }
}

Result<void> Wayfarer2DatabaseSync::buildChangeDictionaries()
{
    FetchRequest request(QStringLiteral("DatabaseChange"));
    // Oldest first: sync() walks the list in this order, so a person added on the device exists
    // before the event or family that points to it is handled.
    request.setSortDescriptors({SortDescriptor(QStringLiteral("time"), true)});
    Result<QList<ManagedObject *>> fetched = m_wayfarerContext->executeFetchRequest(request);
    if (!fetched)
        return Error{localizedString(QStringLiteral("_Wayfarer2DatabaseSync_DamagedStoreError")) + u' ' +
                     fetched.error()};
    // Device address to class name of the inserts accepted so far. Nothing is created while
    // listing, so this stands in for m_mappings: an update of a person inserted earlier in the log
    // shows as ready although the document has no such person yet.
    QHash<QString, QString> inserted;
    for (ManagedObject *object : *fetched) {
        Wayfarer2Change change;
        change.change = object;
        change.time = object->dateForKey(QStringLiteral("time"));
        change.changeType = int(object->integerForKey(QStringLiteral("changeType")));
        change.affectedClassName = object->stringForKey(QStringLiteral("affectedClassName"));
        change.arbObjectID = object->stringForKey(QStringLiteral("arbObjectID"));
        change.wyfObjectID = object->stringForKey(QStringLiteral("wyfObjectID"));
        const QString keys = object->stringForKey(QStringLiteral("changedKeys"));
        if (!keys.isEmpty())
            change.changedKeys = keys.split(u',', Qt::SkipEmptyParts);
        // Checked before its own insert is recorded, so a change can lean only on earlier ones. A
        // refused insert is not recorded, and later changes that need it are refused in turn.
        check(change, &inserted);
        if (change.status != Wayfarer2Change::Status::Refused &&
            change.changeType == int(Wayfarer2Change::Kind::Insert))
            inserted.insert(change.wyfObjectID, change.affectedClassName);
        change.description = describe(change);
        m_changes.append(change);
    }
    return success();
}

// Looks in the device's store; an object that is gone or marked deleted comes back as null.
ManagedObject *Wayfarer2DatabaseSync::objectForID(const QString &address) const
{
    if (address.isEmpty())
        return nullptr;
    ManagedObject *object = m_wayfarerContext->objectForURIString(address);
    return object && !object->isDeleted() ? object : nullptr;
}

// Looks in the desktop document and, unlike the device lookup above, adds no test for deletion, so
// handleChange() and findForARBID() make that test themselves.
ManagedObject *Wayfarer2DatabaseSync::arbObjectForID(const QString &address) const
{
    return address.isEmpty() ? nullptr : ContextOperations::objectForID(m_arborlyContext, address);
}

// A desktop address decides alone: if it leads nowhere, the mapping is not tried. Only without one
// is the device address looked up among the objects this sync created. The result has the wanted
// kind and is not deleted, or is null.
ManagedObject *Wayfarer2DatabaseSync::findForARBID(Mapping mapping, const QString &entity,
                                                   const QString &arbID, const QString &wyfID) const
{
    ManagedObject *found = arbID.isEmpty() ? m_mappings[mapping].value(wyfID) : arbObjectForID(arbID);
    return found && !found->isDeleted() && isKindOf(found, entity) ? found : nullptr;
}

// For owners whose kind the caller does not know, such as what a note or picture hangs on. With a
// desktop address any BaseObject will do; without one, the maps of the possible owner kinds are
// searched in turn by device address.
ManagedObject *Wayfarer2DatabaseSync::findBaseObjectForARBID(const QString &arbID, const QString &wyfID) const
{
    if (!arbID.isEmpty()) {
        ManagedObject *found = arbObjectForID(arbID);
        return isKindOf(found, QStringLiteral("BaseObject")) ? found : nullptr;
    }
    for (Mapping mapping : {PersonMap, FamilyMap, PersonEventMap, FamilyEventMap, MediaMap, SourceMap}) {
        ManagedObject *found = m_mappings[mapping].value(wyfID);
        if (found && !found->isDeleted())
            return found;
    }
    return nullptr;
}

// Follows a to-one on the device's side and translates its target into the desktop object. Null
// when there is no source object, no target, or no desktop counterpart yet.
ManagedObject *Wayfarer2DatabaseSync::linkedDesktopObject(const ManagedObject *wyfObject, const QString &key,
                                                          Mapping mapping, const QString &entity) const
{
    const ManagedObject *target = wyfObject ? wyfObject->objectForKey(key) : nullptr;
    if (!target)
        return nullptr;
    return findForARBID(mapping, entity, target->stringForKey(objectIDKey), target->objectIDString());
}

// Finds the object a change is about. A kind without a mapping can be reached by its desktop
// address only, hence the test before the index is used.
ManagedObject *Wayfarer2DatabaseSync::desktopObject(const Rule &rule, const Wayfarer2Change &change) const
{
    if (!change.arbObjectID.isEmpty())
        return arbObjectForID(change.arbObjectID);
    if (rule.mapping < 0)
        return nullptr;
    ManagedObject *mapped = m_mappings[rule.mapping].value(change.wyfObjectID);
    return mapped && !mapped->isDeleted() ? mapped : nullptr;
}

// An empty list from the device means all fields of the rule. Otherwise only fields in both lists
// are taken, in the rule's order: "firstName,other" on a person yields firstName alone, and a list
// with no known field yields nothing to copy.
QStringList Wayfarer2DatabaseSync::keysToCopy(const Rule &rule, const Wayfarer2Change &change) const
{
    if (change.changedKeys.isEmpty())
        return rule.updateKeys;
    QStringList keys;
    for (const QString &key : rule.updateKeys) {
        if (change.changedKeys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Sets status and remark afresh and changes neither store, so it can run repeatedly. While
// listing, simulatedInserts tells what earlier inserts will have made; during sync it is null and
// the real mappings are asked. Cases run from refusal to conflict, and the first refusal ends the
// check.
void Wayfarer2DatabaseSync::check(Wayfarer2Change &change,
                                  const QHash<QString, QString> *simulatedInserts) const
{
    auto refuse = [&change](const QString &why) {
        change.status = Wayfarer2Change::Status::Refused;
        change.remark = why;
    };
    change.status = Wayfarer2Change::Status::Ready;
    change.remark.clear();
    const Rule *rule = ruleFor(change.affectedClassName);
    if (!rule)
        return refuse(refusal("_Wayfarer2DatabaseSync_RefusedUnknownKind"));
    if (change.changeType < 0 || change.changeType > 2)
        return refuse(refusal("_Wayfarer2DatabaseSync_RefusedUnknownChange"));
    const auto kind = Wayfarer2Change::Kind(change.changeType);

    ManagedObject *arbObject = nullptr;
    if (!change.arbObjectID.isEmpty()) {
        arbObject = arbObjectForID(change.arbObjectID);
        if (arbObject && !isKindOf(arbObject, rule->entity))
            return refuse(refusal("_Wayfarer2DatabaseSync_RefusedOtherKind"));
    } else if (kind != Wayfarer2Change::Kind::Insert) {
        // Without a desktop address, an update or delete can only mean an object born on the
        // device, so an earlier insert of the same class must be there.
        const bool willExist = simulatedInserts
                                   ? simulatedInserts->value(change.wyfObjectID) == change.affectedClassName
                                   : desktopObject(*rule, change) != nullptr;
        if (!willExist)
            return refuse(refusal("_Wayfarer2DatabaseSync_RefusedNotInDocument"));
    }
    // An address that no longer resolves means the desktop object was removed since the export.
    // Inserts pass, as they make their own object.
    if (!arbObject && !change.arbObjectID.isEmpty() && kind != Wayfarer2Change::Kind::Insert)
        return refuse(refusal("_Wayfarer2DatabaseSync_RefusedNotInDocument"));

    ManagedObject *wyfObject = objectForID(change.wyfObjectID);
    if (wyfObject && !isKindOf(wyfObject, rule->entity))
        return refuse(refusal("_Wayfarer2DatabaseSync_RefusedOtherKind"));
    // A deletion may lack its device object, since that is what was deleted. Inserts and updates
    // need it as the source of the values, and the code after this point reads wyfObject without
    // testing it again.
    if (!wyfObject && kind != Wayfarer2Change::Kind::Delete)
        return refuse(refusal("_Wayfarer2DatabaseSync_RefusedNotOnDevice"));

    // An update over fields the desktop changed since the export: say which, before applying.
    const auto *baseObject = dynamic_cast<const BaseObject *>(arbObject);
    // Objects created on the device have no arbObject and so cannot conflict. A conflict is a
    // warning and not a refusal: sync() still applies the change, and the device's value wins.
    if (kind == Wayfarer2Change::Kind::Update && baseObject && m_exportDate.isValid() &&
        baseObject->changeDate().isValid() && baseObject->changeDate() > m_exportDate) {
        QStringList overwritten;
        for (const QString &key : keysToCopy(*rule, change)) {
            QVariant desktopValue = arbObject->valueForKey(key);
            QVariant deviceValue = wyfObject->valueForKey(key);
            // A partner is an object in each store, and the two cannot be compared directly. Both
            // sides are reduced to the desktop address: the device's partner carries it as a
            // field, the desktop's partner is asked for its own.
            if (const KeyValueCoding *partner = KeyValueCoding::fromVariant(deviceValue))
                deviceValue = partner->valueForKey(objectIDKey);
            if (const KeyValueCoding *partner = KeyValueCoding::fromVariant(desktopValue))
                desktopValue = partner->asManagedObject()->objectIDString();
            if (!sameValue(desktopValue, deviceValue))
                overwritten.append(key);
        }
        if (!overwritten.isEmpty()) {
            change.status = Wayfarer2Change::Status::Conflict;
            change.remark = localizedString(QStringLiteral("_Wayfarer2DatabaseSync_ConflictRemark"))
                                .arg(overwritten.join(QStringLiteral(", ")));
        }
    }
}

// Names the object for the list of changes. The device's copy is preferred, and the desktop's
// serves when the device has deleted it. The first group with any text wins, so an event dated
// 1901 in Bergen reads "1901 Bergen", cut at 80 characters.
QString Wayfarer2DatabaseSync::describe(const Wayfarer2Change &change) const
{
    const ManagedObject *object = objectForID(change.wyfObjectID);
    if (!object)
        object = arbObjectForID(change.arbObjectID);
    if (!object)
        return {};
    const QList<QStringList> candidates = {{QStringLiteral("firstName"), QStringLiteral("lastName")},
                                           {QStringLiteral("date"), QStringLiteral("place")},
                                           {QStringLiteral("title")},
                                           {QStringLiteral("text")}};
    for (const QStringList &keys : candidates) {
        QStringList parts;
        for (const QString &key : keys) {
            // Asked first because the groups are tried on every kind, and a note, for one, need
            // not have a firstName.
            if (object->entity()->property(key)) {
                const QString value = object->stringForKey(key).simplified();
                if (!value.isEmpty())
                    parts.append(value);
            }
        }
        if (!parts.isEmpty())
            return parts.join(u' ').left(80);
    }
    return {};
}

Result<void> Wayfarer2DatabaseSync::setProperty(const QString &key, ManagedObject *target,
                                                const ManagedObject *source)
{
    // An unchanged value is not written again: it would count as an edit (and an unchanged place
    // would still cost its event the coordinate).
    const QVariant value = source->valueForKey(key);
    // The second test separates null from an empty string, which sameValue() treats as one: a
    // desktop "" is still replaced by a device null, while null over null is skipped.
    if (sameValue(target->valueForKey(key), value) && target->valueForKey(key).isValid() == value.isValid())
        return success();
    return target->setValueForKey(key, value);
}

// A refused change does not stop the others; it is counted in the report with its reason. Only a
// failing save makes the whole call fail.
Result<Wayfarer2DatabaseSync::Report> Wayfarer2DatabaseSync::sync(Progress *progress)
{
    // The mappings belong to one run. Objects remembered from an earlier call must not be taken
    // for ones this run has created.
    for (auto &mapping : m_mappings)
        mapping.clear();
    Report report;
    for (qsizetype index = 0; index < m_changes.size(); ++index) {
        Wayfarer2Change &change = m_changes[index];
        QString why;
        // The status from open() is not relied on: the document may have changed since, and an
        // insert that looked possible may just have failed. In that case its address is missing
        // from m_mappings and what depends on it is refused here.
        check(change, nullptr);
        if (change.status == Wayfarer2Change::Status::Refused) {
            why = change.remark;
            if (!ruleFor(change.affectedClassName))
                qInfo().noquote() << "Dropped Change:" << change.affectedClassName << change.wyfObjectID;
        } else {
            why = handleChange(change);
        }
        if (why.isEmpty()) {
            ++report.applied;
        } else {
            change.status = Wayfarer2Change::Status::Refused;
            change.remark = why;
            report.refused.append(QStringLiteral("%1 %2 %3: %4")
                                      .arg(changeTypeString(change.changeType), change.affectedClassName,
                                           change.description, why));
        }
        // Told at every hundredth change only: of 400 changes, index 100 reports 25 percent.
        if (progress && index % 100 == 0)
            progress->setProgress(100.0 * double(index) / double(m_changes.size()));
    }
    // Pending changes are processed before the one save that covers all applied changes. A save
    // function, when set, takes the place of the context's own save.
    m_arborlyContext.processPendingChanges();
    Result<void> saved = m_save ? m_save() : m_arborlyContext.save();
    if (!saved)
        return Error{saved.error()};
    return report;
}

// Returns the reason for a refusal, or an empty string when the change was applied; insertObject()
// and updateObject() keep to the same convention. Call it only after check() has let the change
// pass, since the rule is dereferenced without a test.
QString Wayfarer2DatabaseSync::handleChange(Wayfarer2Change &change)
{
    const Rule &rule = *ruleFor(change.affectedClassName);
    ManagedObject *wyfObject = objectForID(change.wyfObjectID);
    ManagedObject *arbObject = desktopObject(rule, change);
    switch (Wayfarer2Change::Kind(change.changeType)) {
    case Wayfarer2Change::Kind::Insert:
        return insertObject(rule, change, wyfObject);
    case Wayfarer2Change::Kind::Delete: {
        // An earlier change of the same run may have removed the object already, for instance
        // along with its owner.
        if (!arbObject || arbObject->isDeleted())
            return refusal("_Wayfarer2DatabaseSync_RefusedNotInDocument");
        // Persons go through their own removal operation, other kinds are deleted directly. The
        // cast holds because check() has compared the kind of an addressed object, and PersonMap
        // is filled by person inserts alone.
        Result<void> deleted =
            rule.entity == QStringLiteral("Person")
                ? ContextOperations::removePerson(m_arborlyContext, static_cast<Person *>(arbObject))
                : m_arborlyContext.deleteObject(arbObject);
        return deleted ? QString() : deleted.error();
    }
    case Wayfarer2Change::Kind::Update:
        if (!arbObject || !wyfObject)
            return refusal("_Wayfarer2DatabaseSync_RefusedNotInDocument");
        return updateObject(rule, change, arbObject, wyfObject);
    }
    return refusal("_Wayfarer2DatabaseSync_RefusedUnknownChange");
}

// Creates the desktop object, hangs it on its owner and records it under its device address. Kinds
// that do not set copyAfterInsert start without the device's values; those reach them through
// update entries of the log.
QString Wayfarer2DatabaseSync::insertObject(const Rule &rule, const Wayfarer2Change &change,
                                            ManagedObject *wyfObject)
{
    const QString ownerMissing = refusal("_Wayfarer2DatabaseSync_RefusedOwnerMissing");
    ManagedObject *created = nullptr;
    bool copyAfterInsert = false;
    if (rule.entity == QStringLiteral("Person")) {
        created = ContextOperations::createNewPerson(m_arborlyContext);
    } else if (rule.entity == QStringLiteral("PersonEvent")) {
        auto *owner = dynamic_cast<Person *>(
            linkedDesktopObject(wyfObject, QStringLiteral("person"), PersonMap, QStringLiteral("Person")));
        if (!owner)
            return ownerMissing;
        created = owner->createNewPersonEvent();
    } else if (rule.entity == QStringLiteral("Family")) {
        created = ContextOperations::createNewFamily(m_arborlyContext);
    } else if (rule.entity == QStringLiteral("FamilyEvent")) {
        auto *owner = dynamic_cast<Family *>(
            linkedDesktopObject(wyfObject, QStringLiteral("family"), FamilyMap, QStringLiteral("Family")));
        if (!owner)
            return ownerMissing;
        created = owner->createNewFamilyEvent();
    } else if (rule.entity == QStringLiteral("ChildRelation")) {
        auto *family = dynamic_cast<Family *>(
            linkedDesktopObject(wyfObject, QStringLiteral("family"), FamilyMap, QStringLiteral("Family")));
        auto *child = dynamic_cast<Person *>(
            linkedDesktopObject(wyfObject, QStringLiteral("child"), PersonMap, QStringLiteral("Person")));
        if (!family || !child)
            return ownerMissing;
        // Returns before the mapping is written, and has to: this rule's mapping is -1 and would
        // be used as an index below. It also has no fields to copy.
        return family->addChildToFamily(child) ? QString() : ownerMissing;
    } else if (rule.entity == QStringLiteral("MediaPicture")) {
        Result<ManagedObject *> inserted = m_arborlyContext.insertNewObject(QStringLiteral("MediaPicture"));
        if (!inserted)
            return inserted.error();
        created = *inserted;
        copyAfterInsert = true;
    } else if (rule.entity == QStringLiteral("MediaRelation") ||
               rule.entity == QStringLiteral("SourceRelation")) {
        const bool media = rule.entity == QStringLiteral("MediaRelation");
        const QString containerKey =
            media ? QStringLiteral("mediaContainer") : QStringLiteral("sourceContainer");
        const QString targetKey = media ? QStringLiteral("baseMedia") : QStringLiteral("source");
        const ManagedObject *wyfContainer = wyfObject->objectForKey(containerKey);
        // The container may be a person, a family, an event or another base object, so it is
        // searched over all those maps, while the target's kind is fixed by the relation.
        ManagedObject *container = wyfContainer
                                       ? findBaseObjectForARBID(wyfContainer->stringForKey(objectIDKey),
                                                                wyfContainer->objectIDString())
                                       : nullptr;
        ManagedObject *target =
            media ? linkedDesktopObject(wyfObject, targetKey, MediaMap, QStringLiteral("BaseMedia"))
                  : linkedDesktopObject(wyfObject, targetKey, SourceMap, QStringLiteral("Source"));
        // An unlinked relation would be an orphan nobody sees: it is not made.
        if (!container || !target) {
            qWarning() << (media ? "Error syncing media relations" : "Error syncing source relations");
            return ownerMissing;
        }
        Result<ManagedObject *> inserted = m_arborlyContext.insertNewObject(rule.entity);
        if (!inserted)
            return inserted.error();
        created = *inserted;
        Result<void> linked = created->setValueForKey(containerKey, KeyValueCoding::toVariant(container));
        if (linked)
            linked = created->setValueForKey(targetKey, KeyValueCoding::toVariant(target));
        if (!linked)
            return linked.error();
        // A picture link has its order to copy; a source link has no fields beyond the two just
        // set.
        copyAfterInsert = media;
    } else if (rule.entity == QStringLiteral("Source")) {
        created = ContextOperations::createNewSource(m_arborlyContext);
        copyAfterInsert = true;
    } else if (rule.entity == QStringLiteral("Note")) {
        const ManagedObject *wyfOwner = wyfObject->objectForKey(QStringLiteral("object"));
        // Not every base object can hold notes. The cast gives null for one that cannot, and the
        // note is refused.
        auto *owner = dynamic_cast<NoteContainer *>(
            wyfOwner ? findBaseObjectForARBID(wyfOwner->stringForKey(objectIDKey), wyfOwner->objectIDString())
                     : nullptr);
        if (!owner)
            return ownerMissing;
        created = owner->createNote();
        copyAfterInsert = true;
    }
    if (!created)
        return ownerMissing;
    // From here on, later changes find the new object by its device address, whether they update
    // it, delete it or point to it. It is entered before the values are copied, so it stays known
    // even if a field fails.
    m_mappings[rule.mapping].insert(change.wyfObjectID, created);
    return copyAfterInsert ? updateObject(rule, change, created, wyfObject) : QString();
}

QString Wayfarer2DatabaseSync::updateObject(const Rule &rule, const Wayfarer2Change &change,
                                            ManagedObject *arbObject, ManagedObject *wyfObject)
{
    const QStringList keys = keysToCopy(rule, change);
    if (rule.entity == QStringLiteral("Family")) {
        auto *family = dynamic_cast<Family *>(arbObject);
        if (!family)
            return refusal("_Wayfarer2DatabaseSync_RefusedOtherKind");
        // Partners go through the family's setters and not setProperty(), because the value read
        // from the device is an object of the other store and has to be translated into a desktop
        // person first.
        for (const QString &partner : keys) {
            const ManagedObject *wyfPartner = wyfObject->objectForKey(partner);
            Person *current = partner == QStringLiteral("man") ? family->man() : family->woman();
            Person *next = current;
            if (wyfPartner) {
                const QString address = wyfPartner->stringForKey(objectIDKey);
                // A partner whose desktop address already matches is left as it is, so next stays
                // equal to current and no edit is made. A partner born on the device has no
                // address and is looked up in PersonMap.
                if (!current || address.isEmpty() || current->objectIDString() != address)
                    next = dynamic_cast<Person *>(findForARBID(PersonMap, QStringLiteral("Person"), address,
                                                               wyfPartner->objectIDString()));
            } else {
                // The device shows no partner here, so the desktop's is taken out of the family.
                next = nullptr;
            }
            if (next == current)
                continue;
            if (partner == QStringLiteral("man"))
                family->setMan(next);
            else
                family->setWoman(next);
        }
        return {};
    }
    if (rule.entity == QStringLiteral("MediaPicture")) {
        auto *picture = dynamic_cast<MediaPicture *>(arbObject);
        if (!picture)
            return {}; // only pictures take the device's values
        const ManagedObject *wyfData = wyfObject->objectForKey(QStringLiteral("data"));
        // The image is taken only where the desktop has none, as for a picture just inserted. The
        // device holds reduced copies of exported pictures, and one of those must not replace a
        // full-size original.
        if (picture->pictureData().isEmpty() && wyfData)
            picture->setPictureData(wyfData->dataForKey(QStringLiteral("data")));
    }
    for (const QString &key : keys) {
        // The first field that fails ends the copying, and its reason becomes the remark of the
        // change. Fields copied before it keep their new values.
        Result<void> set = setProperty(key, arbObject, wyfObject);
        if (!set)
            return set.error();
    }
    return {};
}
