/*
 * Checks that a family tree store of data versions 0 to 8 converts into the current format without
 * losing or changing data, and that a failed or refused conversion leaves the files alone. One
 * fill function runs twice through a TreeWriter: once to write the old store, and once to write by
 * hand what the converter should produce. The converted store and the expected one are then dumped
 * to sorted text lines and compared. Other tests vary the copy order of the entities, break the
 * old model on purpose, or pass bad requests. Resource folder and user defaults are shared by the
 * whole process, so helpers that change them put them back.
 */
#include "model/DatabaseConverter.h"

#include "model/ModelClasses.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"
#include "tests/support/CoreTestHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Both dates lie far before any test run, so render prints them in full. If a conversion replaced
// them with the current time, the dump would show "fresh" instead and the comparison would fail.
const QDateTime kOldCreation(QDate(2003, 4, 5), QTime(12, 0), QTimeZone::utc());
const QDateTime kOldChange(QDate(2004, 5, 6), QTime(12, 0), QTimeZone::utc());

// Loads a model by its resource name. A failure is recorded against the running test and a null
// pointer is returned, so the caller goes on running.
std::shared_ptr<ObjectModel> loadModel(const QString &name)
{
    Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(name);
    EXPECT_TRUE(model) << model.error().toStdString();
    return model ? *model : nullptr;
}

using CoreTest::joined;

using CoreTest::fileContents;

// Writes the same family tree into a store of an older data version or, for version 9, as the
// current model should hold it after converting a store of `fromVersion`.
class TreeWriter {
public:
    // version is the format being written, fromVersion the version the data started from. For an
    // old store both are the same; for an expected store they differ, so (9, 5) writes what
    // converting a version-5 store must give. The context is held by reference and has to outlive
    // the writer.
    TreeWriter(ObjectContext &context, int version, int fromVersion)
        : m_context(context), m_version(version), m_fromVersion(fromVersion)
    {
    }

    // Chooses between the old shape of citations and facts and the shape they have after
    // conversion.
    bool isCurrent() const { return m_version >= DatabaseConverter::currentDataVersion; }
    // Needed even when the current format is being written, because some of the converted result
    // depends on what the old version was able to store.
    int fromVersion() const { return m_fromVersion; }

    // Objects of the tree carry fixed dates; those the conversion makes keep the creation date of
    // their insertion (fresh).
    ManagedObject *make(const QString &entity, const QVariantMap &attributes, bool fresh = false)
    {
        // Inserts one object and sets its attributes. If the insertion fails, the test is marked
        // as failed and the caller gets a null pointer.
        Result<ManagedObject *> object = m_context.insertNewObject(entity);
        EXPECT_TRUE(object) << object.error().toStdString();
        if (!object)
            return nullptr;
        QVariantMap values = attributes;
        const EntityDescription *baseObject = m_context.model().entity(QStringLiteral("BaseObject"));
        // Only entities that derive from BaseObject are given the two dates. They are inserted
        // into the map last, so they replace a creationDate or changeDate passed in by the caller.
        if (!fresh && (*object)->entity()->isKindOf(baseObject)) {
            values.insert(QStringLiteral("creationDate"), kOldCreation);
            values.insert(QStringLiteral("changeDate"), kOldChange);
        }
        // A value that is refused is reported, but the remaining ones are still set, so one run
        // shows every bad key of the object.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const Result<void> set = (*object)->setPrimitiveValueForKey(it.key(), it.value());
            EXPECT_TRUE(set) << set.error().toStdString();
        }
        return *object;
    }
    // Sets a to-one relationship from the side that owns the key, for example link(child,
    // "family", family). The pointer has to be wrapped as a variant, since setValueForKey takes a
    // generic value.
    void link(ManagedObject *object, const QString &key, ManagedObject *target)
    {
        const Result<void> set = object->setValueForKey(key, KeyValueCoding::toVariant(target));
        EXPECT_TRUE(set) << set.error().toStdString();
    }
    // Adds one member to a to-many relationship. In the current format no links are made this way
    // by cite and attach, which put a relation object between the two ends instead.
    void add(ManagedObject *object, const QString &key, ManagedObject *member)
    {
        const Result<void> added = object->addObject(key, member);
        EXPECT_TRUE(added) << added.error().toStdString();
    }

    // Before version 9 the source keeps page and certainty for all that cite it.
    ManagedObject *source(const QVariantMap &attributes, const QString &page, int certainty)
    {
        // In an old store, page and certainty become attributes of the source itself. In the
        // current format the source goes without them, and cite writes them onto each citation.
        QVariantMap values = attributes;
        if (!isCurrent()) {
            values.insert(QStringLiteral("page"), page);
            values.insert(QStringLiteral("certainty"), certainty);
        }
        ManagedObject *made = make(QStringLiteral("Source"), values);
        // Remembered for both formats, though only the current one reads them back. The register
        // with "p. 12" and 2 is cited four times by fillTree, so the expected store holds four
        // citations that each carry "p. 12" and 2.
        m_citationValues.insert(made, {page, certainty});
        return made;
    }
    void cite(ManagedObject *source, ManagedObject *container)
    {
        // Old stores link the source directly to whatever cites it, with no object in between that
        // could hold a page of its own.
        if (!isCurrent()) {
            add(source, QStringLiteral("objects"), container);
            return;
        }
        // A source that was not made by source() has no entry here and would yield an empty page
        // and certainty 0, so source() has to come first.
        const auto [page, certainty] = m_citationValues.value(source);
        // Passed as fresh because the old store has no such object: the conversion inserts it, and
        // its creation date is then the time of the conversion.
        ManagedObject *citation =
            make(QStringLiteral("SourceRelation"),
                 {{QStringLiteral("page"), page}, {QStringLiteral("certainty"), certainty}}, true);
        link(citation, QStringLiteral("source"), source);
        link(citation, QStringLiteral("sourceContainer"), container);
    }

    // storedOrder: the order a version-8 store keeps; orderFromOwnerList: the order converting a store
    // before version 8 gives (it depends on which end is copied second).
    ManagedObject *attach(ManagedObject *container, ManagedObject *medium, bool isDefault, double storedOrder,
                          double orderFromOwnerList)
    {
        // Up to version 7 the container lists its media directly, and the default picture is a
        // second link to one of them. There is no relation object, so the null return tells the
        // caller that nothing can be hung on it.
        if (m_version < 8) {
            add(container, QStringLiteral("media"), medium);
            if (isDefault)
                link(container, QStringLiteral("defaultPictureMedia"), medium);
            return nullptr;
        }
        // Picks which of the two orders the store should show. For the interview in fillTree (500
        // and 100), a version-8 store keeps 500, and so does the store converted from it; a store
        // converted from version 5 must show 100, because the old one held no order at all.
        const double order = isCurrent() && m_fromVersion < 8 ? orderFromOwnerList : storedOrder;
        // isDefault is not read on this path. From version 8 on, the callers mark the default
        // picture through its order, passing 1.0 for it in both arguments.
        ManagedObject *relation = make(QStringLiteral("MediaRelation"), {{QStringLiteral("order"), order}});
        link(relation, QStringLiteral("mediaContainer"), container);
        link(relation, QStringLiteral("baseMedia"), medium);
        return relation;
    }

private:
    ObjectContext &m_context;
    int m_version;
    int m_fromVersion;
    // Page and certainty by source object, filled by source() and read by cite(). The keys are
    // bare pointers, so the entries mean something only while the context keeps those objects
    // alive.
    QHash<ManagedObject *, std::pair<QString, int>> m_citationValues;
};

// Pairs the type number of an old person event with the type number of the fact it has to become.
struct EventThatIsAFactNow {
    int eventType;
    int factType;
};
// fillTree makes one object for each pair. An old event of type 31 must come out as a fact of type
// 3, for example, and the pair 43 and 0 is the one that also brings linked objects along.
const EventThatIsAFactNow kEventsThatAreFacts[] = {{8, 1}, {31, 3}, {32, 10}, {37, 2}, {38, 4}, {43, 0}};

// Makes a medium with the attributes that suit its entity: a url for MediaURL, none besides the
// title for MediaPicture, and a suffix for the others. Titles are unique within the tree, so a
// medium can be recognised in the dump.
ManagedObject *medium(TreeWriter &w, const QString &entity, const QString &title,
                      const QByteArray &bytes = {})
{
    QVariantMap attributes{{QStringLiteral("title"), title}};
    if (entity == u"MediaURL")
        attributes.insert(QStringLiteral("url"), QString(QStringLiteral("https://example.org/") + title));
    else if (entity != u"MediaPicture")
        attributes.insert(QStringLiteral("suffix"), QStringLiteral("m4v"));
    ManagedObject *made = w.make(entity, attributes);
    // The bytes live in a separate data object that points back at the medium. Without bytes no
    // data object is made, which is how the URL media and those of the media order test are
    // written.
    if (!bytes.isEmpty()) {
        // The names follow from the entity: for MediaPicture this gives MediaPictureData, linked
        // through "picture". An entity other than picture or audio falls through to "video", so
        // bytes should be passed only for the three entities that have a data entity.
        const QString dataEntity = entity + QStringLiteral("Data");
        const QString inverse = entity == u"MediaPicture" ? QStringLiteral("picture")
                                : entity == u"MediaAudio" ? QStringLiteral("audio")
                                                          : QStringLiteral("video");
        ManagedObject *data = w.make(dataEntity, {{QStringLiteral("data"), bytes}});
        w.link(data, inverse, made);
    }
    return made;
}

// Every kind of object an old store can hold, each with values of its own.
void fillTree(TreeWriter &w)
{
    // Shared by Ann's cached birth date and by her birth event, so both sides agree, as they would
    // in a real tree.
    const QDateTime birth(QDate(1901, 3, 3), QTime(12, 0), QTimeZone::utc());
    ManagedObject *red =
        w.make(QStringLiteral("Label"), {{QStringLiteral("title"), QStringLiteral("Red")},
                                         {QStringLiteral("color"), QByteArray::fromHex("01ff0000")}});
    // The second label goes only to the event that becomes a fact, while Ann has the red one. A
    // label attached to the wrong object therefore shows in the dump.
    ManagedObject *blue =
        w.make(QStringLiteral("Label"), {{QStringLiteral("title"), QStringLiteral("Blue")},
                                         {QStringLiteral("color"), QByteArray::fromHex("010000ff")}});

    // Ann fills nearly all the attributes of a person, with values that differ from each other, so
    // a value copied under the wrong key or lost on the way changes her line.
    ManagedObject *ann = w.make(QStringLiteral("Person"),
                                {{QStringLiteral("namePrefix"), QStringLiteral("Dr.")},
                                 {QStringLiteral("firstName"), QStringLiteral("Ann")},
                                 {QStringLiteral("nameMiddle"), QStringLiteral("Mary")},
                                 {QStringLiteral("lastName"), QStringLiteral("Archer")},
                                 {QStringLiteral("nameSuffix"), QStringLiteral("Jr.")},
                                 {QStringLiteral("isFemale"), true},
                                 {QStringLiteral("kekule"), 1},
                                 {QStringLiteral("familySearchID"), QStringLiteral("ABCD-123")},
                                 {QStringLiteral("cached_fullName"), QStringLiteral("Ann Mary Archer")},
                                 {QStringLiteral("cached_birthDate"), QStringLiteral("3 MAR 1901")},
                                 {QStringLiteral("cached_birthDateAsDate"), birth},
                                 {QStringLiteral("cached_birthLocation"), QStringLiteral("Bath")},
                                 {QStringLiteral("isBookmarked"), true}});
    w.link(ann, QStringLiteral("label"), red);
    // Bob leaves most attributes unset and has the death values that Ann lacks. This shows that
    // unset attributes come through unset, and he later owns the events that turn into facts.
    ManagedObject *bob =
        w.make(QStringLiteral("Person"), {{QStringLiteral("firstName"), QStringLiteral("Bob")},
                                          {QStringLiteral("lastName"), QStringLiteral("Baker")},
                                          {QStringLiteral("cached_deathDate"), QStringLiteral("1970")},
                                          {QStringLiteral("cached_deathLocation"), QStringLiteral("Hull")}});
    ManagedObject *cid =
        w.make(QStringLiteral("Person"), {{QStringLiteral("firstName"), QStringLiteral("Cid")}});

    ManagedObject *maidenName =
        w.make(QStringLiteral("AdditionalName"),
               {{QStringLiteral("type"), 0}, {QStringLiteral("lastName"), QStringLiteral("Cole")}});
    w.link(maidenName, QStringLiteral("person"), ann);

    ManagedObject *family = w.make(QStringLiteral("Family"),
                                   {{QStringLiteral("cached_marriageDate"), QStringLiteral("1925")},
                                    {QStringLiteral("cached_marriageLocation"), QStringLiteral("York")}});
    w.link(family, QStringLiteral("man"), bob);
    w.link(family, QStringLiteral("woman"), ann);
    // The child is tied to the family through an object of its own, which has a type, so both of
    // its links have to survive the copy.
    ManagedObject *child = w.make(QStringLiteral("ChildRelation"), {{QStringLiteral("type"), 1}});
    w.link(child, QStringLiteral("child"), cid);
    w.link(child, QStringLiteral("family"), family);
    ManagedObject *wedding =
        w.make(QStringLiteral("FamilyEvent"), {{QStringLiteral("type"), 0},
                                               {QStringLiteral("date"), QStringLiteral("1925")},
                                               {QStringLiteral("place"), QStringLiteral("York")}});
    w.link(wedding, QStringLiteral("family"), family);

    // Type 1 is not among the kinds that become facts, so this event must remain a PersonEvent
    // with its date, place and other attributes intact.
    ManagedObject *born =
        w.make(QStringLiteral("PersonEvent"), {{QStringLiteral("type"), 1},
                                               {QStringLiteral("date"), QStringLiteral("3 MAR 1901")},
                                               {QStringLiteral("cached_dateAsDate"), birth},
                                               {QStringLiteral("place"), QStringLiteral("Bath")},
                                               {QStringLiteral("country"), QStringLiteral("England")},
                                               {QStringLiteral("userDescription"), QStringLiteral("at home")},
                                               {QStringLiteral("agency"), QStringLiteral("midwife")},
                                               {QStringLiteral("address"), QStringLiteral("1 Mill Lane")},
                                               {QStringLiteral("cause"), QStringLiteral("none")}});
    w.link(born, QStringLiteral("person"), ann);
    // This coordinate belongs to an event that stays an event, so it must be kept. It is the
    // counterpart of the one further down that has to disappear.
    ManagedObject *bath =
        w.make(QStringLiteral("Coordinate"), {{QStringLiteral("latitudeDegrees"), QStringLiteral("51")},
                                              {QStringLiteral("latitudeMinutes"), QStringLiteral("22")},
                                              {QStringLiteral("latitudeSeconds"), QStringLiteral("51")},
                                              {QStringLiteral("latitudeIsSouth"), false},
                                              {QStringLiteral("longitudeDegrees"), QStringLiteral("2")},
                                              {QStringLiteral("longitudeMinutes"), QStringLiteral("21")},
                                              {QStringLiteral("longitudeSeconds"), QStringLiteral("33")},
                                              {QStringLiteral("longitudeIsWest"), true}});
    w.link(bath, QStringLiteral("object"), born);
    // Already a fact in the old store. Its type 5 is not one of the types the converted events
    // receive, so it cannot be mistaken for one of them in the dump.
    ManagedObject *eyes =
        w.make(QStringLiteral("PersonFact"),
               {{QStringLiteral("type"), 5}, {QStringLiteral("value"), QStringLiteral("blue eyes")}});
    w.link(eyes, QStringLiteral("person"), ann);

    // The trailing underscore is needed because register is a reserved word in C++. This source is
    // cited by two persons, a family and a former event, so one page and certainty have to spread
    // over several citations.
    ManagedObject *register_ = w.source({{QStringLiteral("title"), QStringLiteral("Parish register")},
                                         {QStringLiteral("abbreviation"), QStringLiteral("PR")},
                                         {QStringLiteral("author"), QStringLiteral("St Mary")},
                                         {QStringLiteral("agency"), QStringLiteral("Diocese")},
                                         {QStringLiteral("publication"), QStringLiteral("manuscript")},
                                         {QStringLiteral("date"), QStringLiteral("1900-1930")},
                                         {QStringLiteral("place"), QStringLiteral("Bath")},
                                         {QStringLiteral("referenceNumber"), QStringLiteral("PR-7")},
                                         {QStringLiteral("referenceType"), QStringLiteral("shelf")},
                                         {QStringLiteral("text"), QStringLiteral("Baptisms and marriages")}},
                                        QStringLiteral("p. 12"), 2);
    // A second source with another page and certainty, cited once. If the values of the two
    // sources were mixed up, the citations would show it.
    ManagedObject *census =
        w.source({{QStringLiteral("title"), QStringLiteral("Census 1911")}}, QStringLiteral("f. 3"), 1);
    w.cite(register_, ann);
    w.cite(register_, bob);
    w.cite(register_, family);
    w.cite(census, cid);

    // Six kinds of person events are facts now; one of them brings a note, a label, a citation,
    // a medium and a coordinate (which is dropped).
    for (const EventThatIsAFactNow &kind : kEventsThatAreFacts) {
        // The text carries the event type, such as "described 43", so each fact can be traced back
        // to the event it came from.
        const QString description = QStringLiteral("described %1").arg(kind.eventType);
        ManagedObject *owner = nullptr;
        // The expected store holds the fact itself, with the event's description as its value. It
        // is marked fresh since the conversion inserts it.
        if (w.isCurrent()) {
            owner = w.make(QStringLiteral("PersonFact"),
                           {{QStringLiteral("type"), kind.factType}, {QStringLiteral("value"), description}},
                           true);
        } else {
            // Date and place are written only here and have no counterpart in the expected fact,
            // so the comparison also fixes that the conversion leaves them out.
            owner =
                w.make(QStringLiteral("PersonEvent"), {{QStringLiteral("type"), kind.eventType},
                                                       {QStringLiteral("userDescription"), description},
                                                       {QStringLiteral("date"), QStringLiteral("1950")},
                                                       {QStringLiteral("place"), QStringLiteral("Leeds")}});
        }
        w.link(owner, QStringLiteral("person"), bob);
        // The five other kinds stay bare, which covers the plain case. Only the last pair of the
        // table goes on to receive linked objects.
        if (kind.eventType != 43)
            continue;
        // The steps from here on are the same for both formats, because owner is either the old
        // event or the new fact. They state that whatever hung on the event must hang on the fact
        // afterwards.
        ManagedObject *note =
            w.make(QStringLiteral("Note"), {{QStringLiteral("text"), QStringLiteral("number noted")}});
        w.link(note, QStringLiteral("object"), owner);
        w.link(owner, QStringLiteral("label"), blue);
        w.cite(register_, owner);
        w.attach(owner, medium(w, QStringLiteral("MediaPicture"), QStringLiteral("Card"), "card"), false, 800,
                 100);
        // Written only into the old store. If the conversion carried it over, the new store would
        // have one Coordinate line more than expected.
        if (!w.isCurrent()) {
            ManagedObject *leeds = w.make(QStringLiteral("Coordinate"),
                                          {{QStringLiteral("latitudeDegrees"), QStringLiteral("53")}});
            w.link(leeds, QStringLiteral("object"), owner);
        }
    }

    // The owner's entity name goes into the text, for example "note on Family", so a note that
    // ends up on the wrong owner can be seen.
    for (ManagedObject *owner : {ann, family, register_}) {
        ManagedObject *note =
            w.make(QStringLiteral("Note"),
                   {{QStringLiteral("text"), QString(QStringLiteral("note on ") + owner->entity()->name())}});
        w.link(note, QStringLiteral("object"), owner);
    }

    // Three media each for a person (copied after the media) and a family (copied before them), the
    // second the default picture; one for the source; one medium without an owner.
    w.attach(ann, medium(w, QStringLiteral("MediaAudio"), QStringLiteral("Interview"), "interview"), false,
             500, 100);
    // Null when an old store before version 8 is being written, because attach makes no relation
    // object there.
    ManagedObject *framed =
        w.attach(ann, medium(w, QStringLiteral("MediaPicture"), QStringLiteral("Portrait"), "portrait"), true,
                 1.0, 1.0);
    // The third medium shows the difference between the two ends: without stored orders Ann's
    // obituary must get 300, while the family's banns below must get 100.
    w.attach(ann, medium(w, QStringLiteral("MediaURL"), QStringLiteral("Obituary")), false, 700, 300);
    w.attach(family, medium(w, QStringLiteral("MediaVideo"), QStringLiteral("Wedding"), "film"), false, 200,
             100);
    w.attach(family, medium(w, QStringLiteral("MediaPicture"), QStringLiteral("Farm"), "farm"), true, 1.0,
             1.0);
    w.attach(family, medium(w, QStringLiteral("MediaURL"), QStringLiteral("Banns")), false, 300, 100);
    w.attach(register_, medium(w, QStringLiteral("MediaPicture"), QStringLiteral("Scan"), "scan"), false, 400,
             100);
    // Never attached to anything, so the conversion has to copy it for its own sake and must not
    // give it a relation.
    medium(w, QStringLiteral("MediaURL"), QStringLiteral("Loose"));
    // Both conditions are needed. Writing version 5 leaves framed null, but writing the expected
    // store for version 5 does make a relation; there only fromVersion shows that the old store
    // could not hold a region.
    if (framed && w.fromVersion() >= 8) {
        ManagedObject *face = w.make(QStringLiteral("MediaRelationAssignmentPicture"),
                                     {{QStringLiteral("rectData"), QByteArray("0.1 0.2 0.3 0.4")}});
        w.link(face, QStringLiteral("mediaRelation"), framed);
    }

    // The saved chart and the report have no links to the rest of the tree. They test the plain
    // copying of dates, flags and binary data.
    w.make(QStringLiteral("SavedChart"), {{QStringLiteral("date"), kOldChange},
                                          {QStringLiteral("title"), QStringLiteral("Fan chart")},
                                          {QStringLiteral("drawplaneData"), QByteArray("drawing")},
                                          {QStringLiteral("thumbnailData"), QByteArray("thumb")},
                                          {QStringLiteral("printToMultiplePages"), true}});
    w.make(QStringLiteral("SavedReport"),
           {{QStringLiteral("date"), kOldChange},
            {QStringLiteral("title"), QStringLiteral("Kinship")},
            {QStringLiteral("attributedStringData"), QByteArray("<p>report</p>")},
            {QStringLiteral("dataProviderData"), QByteArray("provider")}});
}

// Turns an attribute value into text that is the same for equal values in both stores. Dates from
// freshSince on become one word, because the expected and the converted store are written at
// different moments and their new dates can never match exactly.
QString render(const QVariant &value, const QDateTime &freshSince)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("nil");
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // The fixed creation date prints as 2003-04-05T12:00:00.000Z. Converting to UTC first
        // keeps the text independent of the time zone a date was read back in.
        return date >= freshSince ? QStringLiteral("fresh") : date.toUTC().toString(Qt::ISODateWithMs);
    }
    case QMetaType::QByteArray:
        // Hex keeps binary data printable and exact: the bytes "card" become 0x63617264.
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::Double:
    case QMetaType::Float:
        // Twelve digits are enough for the orders used here and hide rounding noise in the last
        // places; 1.0 prints as 1 and 500.0 as 500.
        return QString::number(value.toDouble(), 'g', 12);
    default:
        return value.toString();
    }
}

// Describes an object by its entity and all its attributes. The values are sorted, so the order in
// which the model lists the attributes has no influence on the text.
QString attributesText(const ManagedObject *object, const QDateTime &freshSince)
{
    QStringList values;
    for (const AttributeDescription *attribute : object->entity()->attributes())
        values.append(attribute->name() + u'=' +
                      render(object->primitiveValueForKey(attribute->name()), freshSince));
    values.sort();
    return object->entity()->name() + u'(' + values.join(u", ") + u')';
}

// One line per object of the store: its attributes, then for each relationship the attributes of
// its targets, so that two stores compare object by object whatever their primary keys.
std::vector<std::string> dumpStore(const QString &path, const QDateTime &freshSince)
{
    std::vector<std::string> lines;
    ObjectContext context(loadModel(QStringLiteral("MyDocument")));
    const Result<void> opened = context.openStore(path);
    EXPECT_TRUE(opened) << opened.error().toStdString();
    // The failure is already recorded, so an empty result cannot make a comparison pass unnoticed.
    if (!opened)
        return lines;
    for (const EntityDescription *entity : context.model().entities()) {
        // Only entities without subentities are fetched, so an object is not listed a second time
        // under a parent entity.
        if (!entity->subentities().empty())
            continue;
        const Result<QList<ManagedObject *>> objects =
            context.executeFetchRequest(FetchRequest(entity->name()));
        EXPECT_TRUE(objects) << objects.error().toStdString();
        // A failed fetch is reported above and then treated as an empty list, which lets the other
        // entities still be dumped.
        for (const ManagedObject *object : objects ? *objects : QList<ManagedObject *>()) {
            // Targets are written out one level deep, with their attributes but without their own
            // links. That keeps cycles, such as a person and the family that points back, from
            // running on forever.
            QStringList links;
            for (const RelationshipDescription *relationship : object->entity()->relationships()) {
                QStringList targets;
                // An empty to-many and an unset to-one relationship both give "[]", so a missing
                // link is visible in the line too.
                if (relationship->isToMany()) {
                    for (const ManagedObject *target : object->objectsForKey(relationship->name()))
                        targets.append(attributesText(target, freshSince));
                } else if (const ManagedObject *target = object->objectForKey(relationship->name())) {
                    targets.append(attributesText(target, freshSince));
                }
                // To-many targets may come in a different order from each store, so they are
                // sorted before they are joined.
                targets.sort();
                links.append(relationship->name() + QStringLiteral(": [") +
                             targets.join(QStringLiteral("; ")) + u']');
            }
            links.sort();
            lines.push_back(
                QString(attributesText(object, freshSince) + QStringLiteral(" -> ") + links.join(u' '))
                    .toStdString());
        }
    }
    // The lines follow the model's entities and the fetch order until here. Sorting makes the two
    // dumps line up, and duplicates are kept, so a doubled object counts as a difference.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The concrete entities that have at least one object in the store.
QStringList entitiesWithObjects(const QString &path)
{
    // The names come out in the order of the model's entities. The caller builds its own list in
    // the same way and can compare the two without sorting.
    QStringList names;
    ObjectContext context(loadModel(QStringLiteral("MyDocument")));
    if (!context.openStore(path))
        return names;
    for (const EntityDescription *entity : context.model().entities()) {
        if (entity->isAbstract())
            continue;
        FetchRequest request(entity->name());
        const Result<QList<ManagedObject *>> objects = context.executeFetchRequest(request);
        // The exact entity is compared because a fetch for a parent entity can also bring objects
        // of its subentities, which must not count as objects of the parent.
        if (objects && std::any_of(objects->cbegin(), objects->cend(),
                                   [entity](const ManagedObject *o) { return o->entity() == entity; }))
            names.append(entity->name());
    }
    return names;
}

// Points the resources at a folder of its own for one test: the current model and the old models given.
class ScopedModels {
public:
    explicit ScopedModels(const QHash<QString, QByteArray> &oldModels)
        : m_previous(Resources::resourceDirectory())
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("models"));
        // Has to run before the folder is switched, since pathForResource looks the model up in
        // the folder that is still current.
        QFile::copy(Resources::pathForResource(QStringLiteral("MyDocument"), QStringLiteral("json"),
                                               QStringLiteral("models")),
                    m_folder.filePath(QStringLiteral("models/MyDocument.json")));
        // The keys are model names without a suffix, so "MyDocument8" becomes
        // models/MyDocument8.json. An empty hash leaves a folder that holds the current model and
        // no old one.
        for (auto it = oldModels.cbegin(); it != oldModels.cend(); ++it) {
            QFile file(m_folder.filePath(QStringLiteral("models/%1.json").arg(it.key())));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        // Comes last, when all the model files are written and closed.
        Resources::setResourceDirectory(m_folder.path());
    }
    // The destructor body runs before the members are destroyed, so the previous folder is back in
    // use before the temporary one is deleted.
    ~ScopedModels() { Resources::setResourceDirectory(m_previous); }

private:
    QString m_previous;
    QTemporaryDir m_folder;
};

// Reads from whichever resource folder is current, so the shipped model is found only while no
// ScopedModels is alive. Text that does not parse gives an empty object.
QJsonObject modelJson(const QString &name)
{
    return QJsonDocument::fromJson(fileContents(Resources::pathForResource(name, QStringLiteral("json"),
                                                                           QStringLiteral("models"))))
        .object();
}

// The version-8 model with one change made by edit on its entity list.
QByteArray editedVersionEightModel(const std::function<void(QJsonArray &entities)> &edit)
{
    QJsonObject model = modelJson(QStringLiteral("MyDocument8"));
    QJsonArray entities = model.value(QStringLiteral("entities")).toArray();
    edit(entities);
    // The array taken out above is a copy, so the edited one has to be put back into the model.
    model.insert(QStringLiteral("entities"), entities);
    return QJsonDocument(model).toJson();
}

// Applies edit to the entity of the given name. The object is a copy as well and is written back
// into the array; if no entity has that name, the array stays as it was.
void editEntity(QJsonArray &entities, const QString &name,
                const std::function<void(QJsonObject &entity)> &edit)
{
    for (qsizetype i = 0; i < entities.size(); ++i) {
        QJsonObject entity = entities.at(i).toObject();
        if (entity.value(QStringLiteral("name")).toString() == name) {
            edit(entity);
            entities.replace(i, entity);
        }
    }
}

} // namespace

// Gives each test a temporary folder of its own and a known name format in the user defaults, and
// builds the old and the expected stores from the same fill function.
class DatabaseConverterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Done before any context is opened, so that the model's classes are known when objects
        // are made.
        registerModelClasses();
        ASSERT_TRUE(m_folder.isValid());
        // The tests look for this 2 in the metadata of the new store, which shows that the
        // converter passes the user's setting on.
        UserDefaults::standard().setValue(DatabaseConverter::nameFormatKey(), 2);
        // Set back by one second, so an object inserted right after this, or one whose date loses
        // its fraction when stored, still counts as fresh.
        m_freshSince = QDateTime::currentDateTimeUtc().addSecs(-1);
    }
    // The standard defaults outlive the test, so the key is removed to keep the format from
    // leaking into others.
    void TearDown() override { UserDefaults::standard().removeValue(DatabaseConverter::nameFormatKey()); }

    QString path(const QString &name) const { return m_folder.filePath(name); }

    // A store as a program of that version wrote it; a store of version 0 has no "DataVersion".
    void makeOldStore(const QString &storePath, int version, PersistentStore::Type type,
                      const std::function<void(TreeWriter &)> &fill,
                      std::shared_ptr<ObjectModel> model = nullptr)
    {
        // A caller passes its own model when the old store must hold something that the shipped
        // model of that version does not know.
        if (!model)
            model = loadModel(DatabaseConverter::modelNameForVersion(version));
        ASSERT_TRUE(model);
        {
            // The inner block closes the context before the file is opened again below, by SQLite
            // directly and for the metadata.
            ObjectContext context(model);
            // Nothing is undone while a store is being filled, so no undo steps need to be
            // recorded.
            context.setUndoManager(nullptr);
            const Result<void> opened = context.openStore(storePath, type);
            ASSERT_TRUE(opened) << opened.error().toStdString();
            // An old store is its own starting point, hence the same version twice.
            TreeWriter writer(context, version, version);
            fill(writer);
            const Result<void> saved = context.save();
            ASSERT_TRUE(saved) << saved.error().toStdString();
        }
        // Older programs wrote their files with a rollback journal; opening such a file as a store of
        // ours would rewrite its header, so the byte-for-byte checks below see any write to it.
        if (type == PersistentStore::Type::SQLite) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            const int rc = sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            ASSERT_EQ(rc, SQLITE_OK);
        }
        // The metadata is read, extended and written back as a whole, which keeps the entries the
        // store made for itself. A version-8 store then says 8 under its data version key, while
        // version 0 skips this step.
        if (version > 0) {
            Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(storePath);
            ASSERT_TRUE(metadata) << metadata.error().toStdString();
            metadata->insert(DatabaseConverter::dataVersionKey(), version);
            ASSERT_TRUE(PersistentStore::setMetadataForStoreAtPath(storePath, *metadata));
        }
    }

    // What converting a store of fromVersion filled by fill must give.
    void makeExpectedStore(const QString &storePath, int fromVersion,
                           const std::function<void(TreeWriter &)> &fill)
    {
        ObjectContext context(loadModel(QStringLiteral("MyDocument")));
        context.setUndoManager(nullptr);
        ASSERT_TRUE(context.openStore(storePath));
        // Writes in the current format but with the old version as its starting point, which
        // decides the media orders and whether the region is there. The data version is not put
        // into the metadata, because the comparison looks only at objects.
        TreeWriter writer(context, DatabaseConverter::currentDataVersion, fromVersion);
        fill(writer);
        const Result<void> saved = context.save();
        ASSERT_TRUE(saved) << saved.error().toStdString();
    }

    // Dates from this moment on are shown as "fresh" in the dumps.
    QDateTime m_freshSince;
    QTemporaryDir m_folder;
};

// Adds the pair of old version and file type to the fixture, while the tests that need no
// parameters go on using the plain fixture.
class DatabaseConverterVersionTest
    : public DatabaseConverterTest,
      public testing::WithParamInterface<std::tuple<int, PersistentStore::Type>> {};

TEST_P(DatabaseConverterVersionTest, OldStoreConvertsIntoTheSameDataObjectByObject)
{
    const auto [version, type] = GetParam();
    const QString oldPath = path(type == PersistentStore::Type::Binary ? QStringLiteral("Tree.arb")
                                                                       : QStringLiteral("Tree.arbsql"));
    makeOldStore(oldPath, version, type, fillTree);
    // Taken once makeOldStore has finished with the file, so a difference at the end can come only
    // from the conversion.
    const QByteArray original = fileContents(oldPath);
    const QString expectedPath = path(QStringLiteral("Expected.arbsql"));
    makeExpectedStore(expectedPath, version, fillTree);

    const QString newPath = path(QStringLiteral("Tree converted.arbsql"));
    const Result<void> converted = DatabaseConverter().convertDatabaseAtPath(oldPath, version, type, newPath);
    ASSERT_TRUE(converted) << converted.error().toStdString();

    // Equal dumps mean the same objects with the same attributes and links, whatever keys the two
    // stores gave them.
    EXPECT_EQ(dumpStore(newPath, m_freshSince), dumpStore(expectedPath, m_freshSince));
    // Every kind of object of the current model is there, region assignments only from version 8 on.
    QStringList kinds;
    // Guards the test data itself: a kind that fillTree forgot would be absent from both stores,
    // and the comparison above would not notice. A new concrete entity in the model therefore has
    // to be added to fillTree.
    const std::shared_ptr<ObjectModel> currentModel = loadModel(QStringLiteral("MyDocument"));
    for (const EntityDescription *entity : currentModel->entities()) {
        if (!entity->isAbstract() && (version >= 8 || entity->name() != u"MediaRelationAssignmentPicture"))
            kinds.append(entity->name());
    }
    EXPECT_EQ(joined(entitiesWithObjects(newPath)), joined(kinds));

    const Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(newPath);
    ASSERT_TRUE(metadata) << metadata.error().toStdString();
    EXPECT_EQ(metadata->value(DatabaseConverter::dataVersionKey()).toInt(), 9);
    EXPECT_EQ(metadata->value(DatabaseConverter::nameFormatKey()).toInt(), 2);
    // The new file is an SQLite store even when the old one was binary.
    EXPECT_EQ(PersistentStore::typeOfFileAtPath(newPath), PersistentStore::Type::SQLite);
    EXPECT_EQ(fileContents(oldPath), original);
}

// The upper end of Range is left out, so versions 0 to 8 are each run with both file types, 18
// cases in all. The generator names them in the manner of "Version3Binary", using only letters and
// digits as the framework requires.
INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, DatabaseConverterVersionTest,
                         testing::Combine(testing::Range(0, 9),
                                          testing::Values(PersistentStore::Type::Binary,
                                                          PersistentStore::Type::SQLite)),
                         [](const testing::TestParamInfo<std::tuple<int, PersistentStore::Type>> &info) {
                             return "Version" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == PersistentStore::Type::Binary ? "Binary"
                                                                                              : "SQLite");
                         });

// Citations are made by whichever end of the old link is copied second, facts join their person
// from either side, and a fact's coordinate is dropped before or after the event: a version-8
// conversion gives the same store in any copy order.
TEST_F(DatabaseConverterTest, VersionEightGivesTheSameStoreInAnyCopyOrder)
{
    const QString oldPath = path(QStringLiteral("Tree.arbsql"));
    makeOldStore(oldPath, 8, PersistentStore::Type::SQLite, fillTree);
    const QString expectedPath = path(QStringLiteral("Expected.arbsql"));
    makeExpectedStore(expectedPath, 8, fillTree);
    // Dumped once, since each copy order has to lead to this same result.
    const std::vector<std::string> expected = dumpStore(expectedPath, m_freshSince);

    // Prepending each name turns the model's order around, so entities normally copied first come
    // last.
    QStringList reversed;
    const std::shared_ptr<ObjectModel> oldModel = loadModel(QStringLiteral("MyDocument8"));
    for (const EntityDescription *entity : oldModel->entities())
        reversed.prepend(entity->name());
    // The empty list leaves the converter its own order. The last two name just a few entities,
    // chosen to move sources, coordinates and the events that become facts ahead of what they are
    // linked to.
    const QList<QStringList> orders{
        {},
        reversed,
        {QStringLiteral("Source"), QStringLiteral("Coordinate")},
        {QStringLiteral("PersonEvent"), QStringLiteral("Coordinate"), QStringLiteral("Note"),
         QStringLiteral("Label")},
    };
    for (qsizetype i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(orders[i].join(u',').toStdString());
        // Each round needs a path of its own, because the converter refuses to write where a file
        // already exists.
        const QString newPath = path(QStringLiteral("Converted %1.arbsql").arg(i));
        DatabaseConverter converter;
        converter.setEntityOrder(orders[i]);
        const Result<void> converted =
            converter.convertDatabaseAtPath(oldPath, 8, PersistentStore::Type::SQLite, newPath);
        ASSERT_TRUE(converted) << converted.error().toStdString();
        EXPECT_EQ(dumpStore(newPath, m_freshSince), expected);
    }
}

TEST_F(DatabaseConverterTest, MediaOrderBeforeVersionEightFollowsTheEndCopiedSecond)
{
    // Naming all the media entities puts them ahead of the family, the reverse of how a family is
    // normally copied.
    const QStringList media{QStringLiteral("MediaAudio"), QStringLiteral("MediaPicture"),
                            QStringLiteral("MediaURL"), QStringLiteral("MediaVideo")};
    // One conversion: the container entity, the order handed to the converter, and the orders
    // expected for "first", "second" and "third".
    struct Case {
        const char *container;
        QStringList order;
        QList<double> orders; // of the three media, the second the default picture
    };
    // Copied after its media, the container numbers them from its own list: the third gets 300,
    // three steps of 100, and the default picture gets 1 in place of its step. Copied before them,
    // each relation is made from the medium's side, which does not know the place in the list, so
    // first and third both get 100.
    const Case cases[] = {
        {"Person", {}, {100, 1, 300}},                         // copied after its media
        {"Person", {QStringLiteral("Person")}, {100, 1, 100}}, // before them: made from the media's side
        {"Family", {}, {100, 1, 100}},
        {"Family", media, {100, 1, 300}},
    };
    int index = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.container) + " after " + test.order.join(u',').toStdString());
        const QString oldPath = path(QStringLiteral("Old %1.arb").arg(index));
        // The index goes up only here, so the old and the new file of one case share a number.
        const QString newPath = path(QStringLiteral("New %1.arbsql").arg(index++));
        // A version-7 writer stores no orders, so the zeros passed to attach are never used. The
        // expected numbers can come only from the converter.
        makeOldStore(oldPath, 7, PersistentStore::Type::Binary, [&](TreeWriter &w) {
            ManagedObject *container = w.make(QLatin1String(test.container), {});
            w.attach(container, medium(w, QStringLiteral("MediaAudio"), QStringLiteral("first")), false, 0,
                     0);
            w.attach(container, medium(w, QStringLiteral("MediaPicture"), QStringLiteral("second")), true, 0,
                     0);
            w.attach(container, medium(w, QStringLiteral("MediaVideo"), QStringLiteral("third")), false, 0,
                     0);
            // Has no owner, and the end of the test checks that it is not given a relation.
            medium(w, QStringLiteral("MediaURL"), QStringLiteral("loose"));
        });
        DatabaseConverter converter;
        converter.setEntityOrder(test.order);
        const Result<void> converted =
            converter.convertDatabaseAtPath(oldPath, 7, PersistentStore::Type::Binary, newPath);
        ASSERT_TRUE(converted) << converted.error().toStdString();

        ObjectContext context(loadModel(QStringLiteral("MyDocument")));
        ASSERT_TRUE(context.openStore(newPath));
        const Result<QList<ManagedObject *>> containers =
            context.executeFetchRequest(FetchRequest(QLatin1String(test.container)));
        ASSERT_TRUE(containers && containers->size() == 1);
        // Keyed by title, because the relations may come back in any order.
        QHash<QString, double> orderOf;
        for (const ManagedObject *relation :
             containers->first()->objectsForKey(QStringLiteral("mediaRelations")))
            orderOf.insert(
                relation->objectForKey(QStringLiteral("baseMedia"))->stringForKey(QStringLiteral("title")),
                relation->doubleForKey(QStringLiteral("order")));
        // Without this check a missing title would read as 0 and be reported merely as a wrong
        // order.
        EXPECT_EQ(orderOf.size(), 3);
        EXPECT_EQ(orderOf.value(QStringLiteral("first")), test.orders[0]);
        EXPECT_EQ(orderOf.value(QStringLiteral("second")), test.orders[1]);
        EXPECT_EQ(orderOf.value(QStringLiteral("third")), test.orders[2]);

        const Result<QList<ManagedObject *>> urls =
            context.executeFetchRequest(FetchRequest(QStringLiteral("MediaURL")));
        ASSERT_TRUE(urls && urls->size() == 1);
        EXPECT_TRUE(urls->first()->objectsForKey(QStringLiteral("mediaContainerRelations")).isEmpty());
    }
}

// An old store without objects is valid input: the conversion must succeed and still write the
// version and the name format.
TEST_F(DatabaseConverterTest, EmptyStoreGivesAStoreWithOnlyTheMetadata)
{
    const QString oldPath = path(QStringLiteral("Empty.arbsql"));
    makeOldStore(oldPath, 6, PersistentStore::Type::SQLite, [](TreeWriter &) {});
    const QString newPath = path(QStringLiteral("Empty converted.arbsql"));
    const Result<void> converted =
        DatabaseConverter().convertDatabaseAtPath(oldPath, 6, PersistentStore::Type::SQLite, newPath);
    ASSERT_TRUE(converted) << converted.error().toStdString();

    EXPECT_TRUE(dumpStore(newPath, m_freshSince).empty());
    const Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(newPath);
    ASSERT_TRUE(metadata);
    QStringList keys = metadata->keys();
    // The expected keys below are listed in sorted order to match. An extra key the converter
    // might write fails this check too.
    keys.sort();
    EXPECT_EQ(joined(keys), joined({DatabaseConverter::dataVersionKey(), PersistentStore::typeKey(),
                                    PersistentStore::uuidKey(), DatabaseConverter::nameFormatKey()}));
    EXPECT_EQ(metadata->value(DatabaseConverter::dataVersionKey()).toInt(), 9);
    EXPECT_EQ(metadata->value(DatabaseConverter::nameFormatKey()).toInt(), 2);
}

// A copy that fails after other entities were copied and saved: nothing of the new file stays, the
// original is byte for byte as it was, and the caller hears why.
TEST_F(DatabaseConverterTest, ConversionFailingHalfwayLeavesTheOriginalAndNoNewFile)
{
    // One way to make the copy fail: a change to the old model, an object that makes use of it,
    // and a word the error has to contain so the user can tell what went wrong.
    struct Case {
        const char *what;
        std::function<void(QJsonArray &)> editModel;
        std::function<void(TreeWriter &)> addObject;
        const char *named; // in the error
    };
    const Case cases[] = {
        {"an entity the current model lacks",
         [](QJsonArray &entities) {
             entities.append(
                 QJsonObject{{QStringLiteral("name"), QStringLiteral("Heirloom")},
                             {QStringLiteral("attributes"),
                              QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("title")},
                                                     {QStringLiteral("type"), QStringLiteral("string")}}}}});
         },
         [](TreeWriter &w) {
             w.make(QStringLiteral("Heirloom"), {{QStringLiteral("title"), QStringLiteral("clock")}});
         },
         "Heirloom"},
        {"a value the current model cannot take",
         [](QJsonArray &entities) {
             // The attribute becomes a string in the old model only, so "twelve" can be stored
             // there but does not fit the type the current model has for it.
             editEntity(entities, QStringLiteral("Person"), [](QJsonObject &person) {
                 QJsonArray attributes = person.value(QStringLiteral("attributes")).toArray();
                 for (qsizetype i = 0; i < attributes.size(); ++i) {
                     QJsonObject attribute = attributes.at(i).toObject();
                     if (attribute.value(QStringLiteral("name")).toString() == u"kekule")
                         attribute.insert(QStringLiteral("type"), QStringLiteral("string"));
                     attributes.replace(i, attribute);
                 }
                 person.insert(QStringLiteral("attributes"), attributes);
             });
         },
         [](TreeWriter &w) {
             w.make(QStringLiteral("Person"), {{QStringLiteral("kekule"), QStringLiteral("twelve")}});
         },
         "kekule"},
        {"a relationship the current model lacks",
         [](QJsonArray &entities) {
             editEntity(entities, QStringLiteral("Person"), [](QJsonObject &person) {
                 QJsonArray relationships = person.value(QStringLiteral("relationships")).toArray();
                 // The two relationships are declared as each other's inverse. Which of them the
                 // converter meets first depends on the copying, so the expected error text is
                 // just "god", which is found in both names.
                 relationships.append(
                     QJsonObject{{QStringLiteral("name"), QStringLiteral("godparents")},
                                 {QStringLiteral("destination"), QStringLiteral("Person")},
                                 {QStringLiteral("toMany"), true},
                                 {QStringLiteral("inverse"), QStringLiteral("godchildren")}});
                 relationships.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("godchildren")},
                                                  {QStringLiteral("destination"), QStringLiteral("Person")},
                                                  {QStringLiteral("toMany"), true},
                                                  {QStringLiteral("inverse"), QStringLiteral("godparents")}});
                 person.insert(QStringLiteral("relationships"), relationships);
             });
         },
         [](TreeWriter &w) {
             ManagedObject *godparent =
                 w.make(QStringLiteral("Person"), {{QStringLiteral("firstName"), QStringLiteral("Gus")}});
             ManagedObject *godchild =
                 w.make(QStringLiteral("Person"), {{QStringLiteral("firstName"), QStringLiteral("Gil")}});
             w.add(godchild, QStringLiteral("godparents"), godparent);
         },
         "god"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // A folder for each case, so that the listing at the end shows only what this conversion
        // left behind.
        QTemporaryDir folder;
        // Built while the shipped models are still in use. The ScopedModels of the previous round
        // is gone by now, so each case starts from an unedited version-8 model.
        const QByteArray oldModel = editedVersionEightModel(test.editModel);
        const Result<std::shared_ptr<ObjectModel>> model =
            ObjectModel::fromJson(oldModel, QStringLiteral("test"));
        ASSERT_TRUE(model) << model.error().toStdString();
        const QString oldPath = folder.filePath(QStringLiteral("Tree.arbsql"));
        makeOldStore(
            oldPath, 8, PersistentStore::Type::SQLite,
            [&](TreeWriter &w) {
                // The whole tree goes in next to the offending object, so there is plenty that can
                // be copied before the failure.
                fillTree(w);
                test.addObject(w);
            },
            *model);
        const QByteArray original = fileContents(oldPath);
        const QString newPath = folder.filePath(QStringLiteral("Tree converted.arbsql"));

        // makeOldStore was handed the edited model directly, but the converter finds the old model
        // by name in the resources, so the edited file has to stand there under the usual name
        // while it runs.
        const ScopedModels models({{QStringLiteral("MyDocument8"), oldModel}});
        const Result<void> converted =
            DatabaseConverter().convertDatabaseAtPath(oldPath, 8, PersistentStore::Type::SQLite, newPath);

        // Stops here if the conversion succeeded, since there would be no error to read.
        ASSERT_FALSE(converted);
        EXPECT_NE(converted.error().indexOf(QLatin1String(test.named)), -1)
            << converted.error().toStdString();
        EXPECT_EQ(fileContents(oldPath), original);
        // Hidden files are listed as well, so a leftover temporary or journal file would be
        // noticed along with the new store.
        EXPECT_EQ(joined(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)), "Tree.arbsql");
    }
}

// Requests the converter refuses before it writes anything.
TEST_F(DatabaseConverterTest, RefusedRequestsChangeNothing)
{
    const QString oldPath = path(QStringLiteral("Tree.arbsql"));
    makeOldStore(oldPath, 8, PersistentStore::Type::SQLite, fillTree);
    const QByteArray original = fileContents(oldPath);
    // Stands for a file of the user that happens to have the chosen name and must not be
    // overwritten.
    const QString takenPath = path(QStringLiteral("Taken.arbsql"));
    {
        // The block closes the file, so its content is on disk before it is read back for the
        // comparison.
        QFile taken(takenPath);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("somebody else's file");
    }
    // One request and the reason it must be refused. withoutOldModels hides the old models from
    // the converter while that case runs.
    struct Case {
        const char *what;
        QString from;
        int version;
        PersistentStore::Type type;
        QString to;
        bool withoutOldModels;
    };
    const QString newPath = path(QStringLiteral("New.arbsql"));
    // Each case differs from a valid request in one point, so the refusal can be put down to that
    // point. The valid range ends at 8, which makes 9 and -1 the nearest versions outside it.
    const Case cases[] = {
        {"the current version", oldPath, 9, PersistentStore::Type::SQLite, newPath, false},
        {"a version below 0", oldPath, -1, PersistentStore::Type::SQLite, newPath, false},
        {"a missing old file", path(QStringLiteral("Missing.arbsql")), 8, PersistentStore::Type::SQLite,
         newPath, false},
        {"a store of another type", oldPath, 8, PersistentStore::Type::Binary, newPath, false},
        {"a file at the new path", oldPath, 8, PersistentStore::Type::SQLite, takenPath, false},
        {"the old file as the new one", oldPath, 8, PersistentStore::Type::SQLite, oldPath, false},
        {"no model of the old version", oldPath, 8, PersistentStore::Type::SQLite, newPath, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // Filled only for the case that needs it, and destroyed at the end of each round, which
        // brings the normal resource folder back.
        std::optional<ScopedModels> models;
        if (test.withoutOldModels)
            models.emplace(QHash<QString, QByteArray>{});
        const Result<void> converted =
            DatabaseConverter().convertDatabaseAtPath(test.from, test.version, test.type, test.to);
        EXPECT_FALSE(converted);
        EXPECT_FALSE(converted.error().isEmpty());
        // All the files are checked after each case. When the old file is also given as the new
        // one, this is what shows that it was not overwritten.
        EXPECT_EQ(fileContents(oldPath), original);
        EXPECT_EQ(fileContents(takenPath), QByteArray("somebody else's file"));
        // Several cases share this path, so a file left by one of them would make the next ones
        // fail for the wrong reason.
        EXPECT_FALSE(QFileInfo::exists(newPath));
    }
}
