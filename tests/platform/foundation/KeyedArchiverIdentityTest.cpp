/*
 * Checks that a keyed archive keeps the identity of objects. Small graphs of nodes go through
 * KeyedArchiver and come back through KeyedUnarchiver, and the tests compare pointers, count
 * records and look at error texts. A node writes itself in encodeWithCoder(), while reading goes
 * through a decode callback that must first be in the shared KeyedArchiveRegistry, which the
 * fixture sees to before its first test. Reading also needs the class name in the list of allowed
 * classes.
 */
#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A node of a family graph: a name and an optional link to another node, archived by identity.
class Ancestor final : public KeyedArchivable {
public:
    QString name;
    std::shared_ptr<Ancestor> parent;

    QStringList archiveClasses() const override { return {u"ARAncestor"_s, u"NSObject"_s}; }
    // The keys and their kinds must match what the decode callback in registerAncestor() asks for.
    // An empty parent is encoded too, and the reader gets it back as a null pointer.
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeString(u"name"_s, name);
        coder.encodeObject(u"parent"_s, KeyedArchivablePtr(parent));
    }
};

std::shared_ptr<Ancestor> ancestor(const QString &name, std::shared_ptr<Ancestor> parent = {})
{
    auto node = std::make_shared<Ancestor>();
    node->name = name;
    node->parent = std::move(parent);
    return node;
}

void registerAncestor()
{
    ArchivedClass archived;
    archived.className = u"ARAncestor"_s;
    archived.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
        auto node = std::make_shared<Ancestor>();
        const Result<QString> name = coder.decodeString(u"name"_s);
        if (!name)
            return Error{name.error()};
        node->name = *name;
        const Result<KeyedArchivablePtr> parent = coder.decodeArchivable(u"parent"_s);
        if (!parent)
            return Error{parent.error()};
        node->parent = std::dynamic_pointer_cast<Ancestor>(*parent);
        // The cast gives null both for an absent parent and for an object of another class.
        // Testing *parent as well tells the two apart: null is a valid end of the chain, another
        // class is an error.
        if (*parent && !node->parent)
            return Error{u"a parent is not an ancestor"_s};
        return QVariant::fromValue(KeyedArchivablePtr(node));
    };
    KeyedArchiveRegistry::shared().registerClass(std::move(archived));
}

std::shared_ptr<Ancestor> asAncestor(const QVariant &value)
{
    // Null means that the variant holds no archivable object or one of another class, so callers
    // check the result before they follow it.
    return std::dynamic_pointer_cast<Ancestor>(value.value<KeyedArchivablePtr>());
}

class KeyedArchiverIdentityTest : public testing::Test {
protected:
    static void SetUpTestSuite() { registerAncestor(); }
};

TEST_F(KeyedArchiverIdentityTest, AnObjectReferredToTwiceIsWrittenOnceAndReadBackAsOneObject)
{
    const auto grandmother = ancestor(u"Grete"_s);
    const auto mother = ancestor(u"Anna"_s, grandmother);
    const auto aunt = ancestor(u"Berta"_s, grandmother);
    const QVariantList nodes{QVariant::fromValue(KeyedArchivablePtr(mother)),
                             QVariant::fromValue(KeyedArchivablePtr(aunt)),
                             QVariant::fromValue(KeyedArchivablePtr(grandmother))};

    const Result<QByteArray> data = KeyedArchiver::archive(nodes);
    ASSERT_TRUE(data.ok()) << data.error().toStdString();

    // One record per node: the grandmother is not copied into each child.
    const QVariantList objects = PropertyList::fromData(*data)->toMap().value(u"$objects"_s).toList();
    int records = 0;
    // Strings turn into empty maps, and the class record and the record of the list have no name
    // key, so this counts nodes. Three nodes give 3; copying the grandmother into both children
    // would give 5.
    for (const QVariant &object : objects)
        records += object.toMap().contains(u"name"_s) ? 1 : 0;
    EXPECT_EQ(records, 3);

    const Result<QVariant> read = KeyedUnarchiver::unarchiveObjectWithData(*data, {u"ARAncestor"_s});
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const QVariantList list = read->toList();
    ASSERT_EQ(list.size(), 3);
    const auto readMother = asAncestor(list[0]);
    const auto readAunt = asAncestor(list[1]);
    const auto readGrandmother = asAncestor(list[2]);
    ASSERT_TRUE(readMother && readAunt && readGrandmother);
    // Comparing addresses and not names proves that one object was read, since a copy would also
    // be called Grete.
    EXPECT_EQ(readMother->parent.get(), readGrandmother.get());
    EXPECT_EQ(readAunt->parent.get(), readGrandmother.get());
    EXPECT_EQ(readGrandmother->name, u"Grete"_s);
    EXPECT_EQ(readGrandmother->parent, nullptr);
}

TEST_F(KeyedArchiverIdentityTest, AnObjectThatReachesItselfIsACycleTheReaderRefuses)
{
    // Written as it stands, the cycle points at the first encoding instead of recursing.
    const auto first = ancestor(u"first"_s);
    const auto second = ancestor(u"second"_s, first);
    // Closes the ring first, second, first. The two shared pointers now keep each other alive.
    first->parent = second;
    const Result<QByteArray> data = KeyedArchiver::archive(QVariant::fromValue(KeyedArchivablePtr(first)));
    // Opened again before the first assertion, because an ASSERT that fails leaves the test and
    // both nodes would leak.
    first->parent.reset();
    ASSERT_TRUE(data.ok()) << data.error().toStdString();

    const Result<QVariant> read = KeyedUnarchiver::unarchiveObjectWithData(*data, {u"ARAncestor"_s});
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(u"contains itself"_s)) << read.error().toStdString();
}

TEST_F(KeyedArchiverIdentityTest, ArchivedObjectsNeedTheirClassAllowedAndTheRightKind)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(KeyedArchivablePtr(ancestor(u"Carl"_s, ancestor(u"Dora"_s)))));
    ASSERT_FALSE(data.isEmpty());
    // No class is allowed without a second argument, so well-formed data is refused for its class
    // alone.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(data).ok()) << "the class was not allowed";

    // A string where an object belongs.
    ArchivedClass wrapper;
    wrapper.className = u"ARWrapper"_s;
    wrapper.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
        const Result<KeyedArchivablePtr> inner = coder.decodeArchivable(u"inner"_s);
        if (!inner)
            return Error{inner.error()};
        return QVariant::fromValue(*inner);
    };
    KeyedArchiveRegistry::shared().registerClass(std::move(wrapper));
    // Object 1 is the wrapper, object 2 its class record, and inner points at object 3, a plain
    // string. The reference is in range and the class is allowed, so the refusal has to come from
    // decodeArchivable() meeting a string.
    const QVariantMap archive{
        {u"$archiver"_s, u"NSKeyedArchiver"_s},
        {u"$version"_s, 100000},
        {u"$top"_s, QVariantMap{{u"root"_s, QVariant::fromValue(PlistUid{1})}}},
        {u"$objects"_s, QVariantList{u"$null"_s,
                                     QVariantMap{{u"inner"_s, QVariant::fromValue(PlistUid{3})},
                                                 {u"$class"_s, QVariant::fromValue(PlistUid{2})}},
                                     QVariantMap{{u"$classname"_s, u"ARWrapper"_s},
                                                 {u"$classes"_s, QStringList{u"ARWrapper"_s}}},
                                     u"just text"_s}},
    };
    const Result<QVariant> read = KeyedUnarchiver::unarchiveObjectWithData(
        PropertyList::toData(archive, PropertyList::Format::Binary), {u"ARWrapper"_s});
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(u"not an archived object"_s)) << read.error().toStdString();
}

} // namespace
