/*
 * Checks how an object model is built from JSON and searched afterwards. The first tests take a
 * complete genealogy model and follow its entity numbers, parent tree, inverses, delete rules and
 * defaults, then load a copy of the same JSON by name from a temporary resource folder. A further
 * test looks up keys and entity names whose text changes while their address stays the same. The
 * last, parameterised test feeds in small broken models and expects an error that names both the
 * source and the problem.
 */
#include "platform/store/ObjectModel.h"

#include "platform/foundation/Resources.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

TEST(ObjectModelTest, NumbersEntitiesAlphabeticallyAndBuildsTheTree)
{
    const auto model = genealogyModel();
    // A failed ASSERT returns from the test at once, so the dereferences below never see a null
    // model.
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), str("Genealogy"));
    EXPECT_EQ(model->version(), str("1"));
    QStringList names;
    for (const EntityDescription *entity : model->entities())
        names.append(QString::number(entity->number()) + u':' + entity->name());
    // One string checks order, number and name together. Numbers start at 1 and follow the
    // alphabet, so a new entity shifts all later ones: a "Place" would become 12 and push Source
    // to 13.
    EXPECT_EQ(names.join(u' '), str("1:BaseMedia 2:BaseObject 3:Coordinate 4:Event 5:Family 6:Kinds 7:Label "
                                    "8:MediaContainer 9:Note 10:NoteContainer 11:Person 12:Source "
                                    "13:SourceContainer 14:SourceRelation"));

    const EntityDescription *person = model->entity(str("Person"));
    const EntityDescription *base = model->entity(str("BaseObject"));
    ASSERT_TRUE(person && base);
    EXPECT_EQ(person->root(), base);
    EXPECT_TRUE(person->isKindOf(model->entity(str("NoteContainer"))));
    EXPECT_FALSE(person->isKindOf(model->entity(str("Note"))));
    EXPECT_TRUE(base->isAbstract());
    EXPECT_EQ(person->className(), str("Person"));
    EXPECT_EQ(model->rootEntities().size(), 4u); // BaseObject, Coordinate, Kinds, Label
    // Of the 14 entities, the three other roots (Coordinate, Kinds, Label) stand alone, which
    // leaves 11 under BaseObject, itself included.
    EXPECT_EQ(base->selfAndDescendants().size(), 11u);

    // Inherited keys keep their slot in every sub-entity.
    const PropertyDescription *label = base->property(str("label"));
    ASSERT_TRUE(label);
    // The same pointer is expected: a sub-entity hands out its ancestor's description, not a copy
    // of its own.
    EXPECT_EQ(person->property(str("label")), label);
    EXPECT_EQ(model->entity(str("Note"))->property(str("label"))->slot(), label->slot());
    EXPECT_EQ(person->relationship(str("notes"))->inverse(),
              model->entity(str("Note"))->relationship(str("object")));
    EXPECT_TRUE(person->relationship(str("sources"))->isManyToMany());
    EXPECT_EQ(person->relationship(str("events"))->deleteRule(), DeleteRule::Cascade);
    EXPECT_EQ(model->entity(str("Source"))->relationship(str("relations"))->deleteRule(), DeleteRule::Deny);
    ASSERT_EQ(model->manyToManyRelationships().size(), 1u);

    const EntityDescription *kinds = model->entity(str("Kinds"));
    EXPECT_EQ(kinds->attribute(str("small"))->type(), AttributeType::Integer16);
    EXPECT_EQ(kinds->attribute(str("small"))->defaultValue(), QVariant(-7));
    // QDateTime equality compares points in time, so the default must denote this instant,
    // whatever time zone it is expressed in.
    EXPECT_EQ(kinds->attribute(str("moment"))->defaultValue().toDateTime(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_FALSE(kinds->attribute(str("name"))->isOptional());
}

TEST(ObjectModelTest, LoadsByNameFromTheResourceFolder)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + str("/models"));
    // The copy is renamed on purpose: the model inside still calls itself Genealogy, so finding it
    // as "Family" shows that the lookup goes by file name.
    QFile::copy(TestData::path(str("models/Genealogy.json")), dir.path() + str("/models/Family.json"));
    const QString previous = Resources::resourceDirectory();
    Resources::setResourceDirectory(dir.path());
    const auto found = ObjectModel::named(str("Family"));
    const auto missing = ObjectModel::named(str("Nowhere"));
    // The folder setting outlives this test, so it is put back before the ASSERTs, which could
    // return early and leave later tests with a deleted directory.
    Resources::setResourceDirectory(previous);
    ASSERT_TRUE(found.ok()) << found.error().toStdString();
    EXPECT_EQ((*found)->entities().size(), 14u);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(str("Nowhere")));
}

// Lookups remember a key by the address of its text: a key string whose text changes in place, or
// a new string at a freed string's address, must still be looked up by its text.
TEST(ObjectModelTest, KeysAndEntityNamesAreFoundByTheirTextWhateverTheirAddress)
{
    const auto model = genealogyModel();
    ASSERT_TRUE(model);
    const EntityDescription *person = model->entity(str("Person"));
    ASSERT_TRUE(person);
    struct Lookup {
        const char16_t *text;
        const PropertyDescription *expected;
    };
    // Keys of one length, so that only the text tells them apart.
    const Lookup keys[] = {
        {u"lastName", person->property(str("lastName"))}, {u"isFemale", person->property(str("isFemale"))},
        {u"lastName", person->property(str("lastName"))}, {u"lastNamX", nullptr},
        {u"isFemale", person->property(str("isFemale"))},
    };
    // Without this check, two missing properties would both be null and the loop would pass
    // without telling the keys apart.
    ASSERT_TRUE(keys[0].expected && keys[1].expected && keys[0].expected != keys[1].expected);
    char16_t buffer[8];
    for (const Lookup &lookup : keys) {
        std::copy_n(lookup.text, 8, buffer);
        // fromRawData copies nothing, so each key points straight at the buffer. Every round thus
        // presents new text at the same address, and the buffer must outlive the key. The length
        // is passed because there is no terminator.
        const QString key = QString::fromRawData(reinterpret_cast<const QChar *>(buffer), 8);
        EXPECT_EQ(person->property(key), lookup.expected) << key.toStdString();
        // The second call repeats both address and text, so an answer remembered from the first
        // call, including a null one, must be right too.
        EXPECT_EQ(person->property(key), lookup.expected) << key.toStdString() << " (again)";
        // The keys found are attributes, so this gives the same description as property(), while
        // relationship() finds nothing.
        EXPECT_EQ(person->attribute(key), lookup.expected) << key.toStdString();
        EXPECT_EQ(person->relationship(key), nullptr) << key.toStdString();
    }
    EXPECT_EQ(person->property(QString()), nullptr);
    EXPECT_EQ(person->property(str("")), nullptr);

    const char16_t *const entities[] = {u"Person", u"Source", u"Family", u"Person", u"Persom"};
    for (const char16_t *name : entities) {
        // Only six characters are replaced; the last two still hold the previous key's ending and
        // lie outside the length given below.
        std::copy_n(name, 6, buffer);
        const QString key = QString::fromRawData(reinterpret_cast<const QChar *>(buffer), 6);
        const EntityDescription *found = model->entity(key);
        if (key == u"Persom") {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_TRUE(found) << key.toStdString();
            EXPECT_EQ(found->name(), key);
        }
    }
}

// The message part is only a fragment, so the rest of an error's wording may change without
// breaking a case.
struct BadModel {
    const char *json;
    const char *messagePart;
};

class ObjectModelErrorTest : public testing::TestWithParam<BadModel> {};

TEST_P(ObjectModelErrorTest, RefusesWithAMessageNamingTheProblem)
{
    const auto result = ObjectModel::fromJson(QByteArray(GetParam().json), str("bad.json"));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().contains(str("bad.json"))) << result.error().toStdString();
    // The expected fragments contain curly quotes, which are not ASCII, hence the decoding from
    // UTF-8.
    EXPECT_TRUE(result.error().contains(QString::fromUtf8(GetParam().messagePart)))
        << result.error().toStdString();
}

// Each case breaks one rule. The first text stops before its closing brackets; 70000 exceeds the
// 16-bit maximum of 32767; A and B name each other as parent, which makes a cycle. A property name
// may be repeated neither within an entity nor below an ancestor that has it. In the inverse case
// A.b names B.a, but B.a names "c" instead of "b". The last case shows that a to-many relationship
// needs an inverse.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectModelErrorTest,
    testing::Values(
        BadModel{R"({"name": "M", "entities": [ {"name": "A"} )", "not valid JSON"},
        BadModel{R"({"entities": []})", "no \"name\""},
        BadModel{R"({"name": "M", "entities": []})", "no entities"},
        BadModel{R"({"name": "M", "entities": [{"name": "A"}, {"name": "A"}]})", "“A” is declared twice"},
        BadModel{R"({"name": "M", "entities": [{"name": "A", "parent": "Z"}]})", "unknown parent “Z”"},
        BadModel{R"({"name": "M", "entities": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]})",
                 "its own ancestor"},
        BadModel{
            R"({"name": "M", "entities": [{"name": "A", "attributes": [{"name": "x", "type": "color"}]}]})",
            "unknown type “color”"},
        BadModel{R"({"name": "M", "entities": [{"name": "A", "attributes": [{"name": "x", "type": "integer16",
                 "default": 70000}]}]})",
                 "default of attribute “x”"},
        BadModel{R"({"name": "M", "entities": [{"name": "A", "attributes": [{"name": "x", "type": "string"},
                 {"name": "x", "type": "string"}]}]})",
                 "“x” of entity “A” is declared twice"},
        BadModel{R"({"name": "M", "entities": [{"name": "A", "attributes": [{"name": "x", "type": "string"}]},
                 {"name": "B", "parent": "A", "attributes": [{"name": "x", "type": "string"}]}]})",
                 "already declared by an ancestor"},
        BadModel{
            R"({"name": "M", "entities": [{"name": "A", "relationships": [{"name": "b", "destination": "Q"}]}]})",
            "unknown destination “Q”"},
        BadModel{
            R"({"name": "M", "entities": [{"name": "A", "relationships": [{"name": "b", "destination": "A",
                 "deleteRule": "explode"}]}]})",
            "unknown delete rule “explode”"},
        BadModel{
            R"({"name": "M", "entities": [{"name": "A", "relationships": [{"name": "b", "destination": "B",
                 "inverse": "a"}]}, {"name": "B", "relationships": [{"name": "a", "destination": "A", "inverse": "c"}]}]})",
            "does not point back"},
        BadModel{
            R"({"name": "M", "entities": [{"name": "A", "relationships": [{"name": "b", "destination": "A",
                 "toMany": true}]}]})",
            "has no inverse"}));

} // namespace
