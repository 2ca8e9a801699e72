/*
 * Checks how key paths are followed through single objects and lists, and how objects are wrapped
 * in variants and taken out again. A small object backed by a map serves as both the start and the
 * links of the paths.
 */
#include "platform/store/KeyValueCoding.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// A plain object whose values are a map; objects and lists of objects can be values.
class MapObject final : public KeyValueCoding {
public:
    // A key that is not in the map yields an invalid variant, which the tests read as nil.
    QVariant valueForKey(const QString &key) const override { return m_values.value(key); }
    QVariantMap m_values;
};

TEST(KeyValueCodingTest, FollowsToOneAndToManyPaths)
{
    MapObject man, woman, child1, child2, family;
    man.m_values[QStringLiteral("fullName")] = QStringLiteral("John Smith");
    child1.m_values[QStringLiteral("firstName")] = QStringLiteral("Ann");
    child2.m_values[QStringLiteral("firstName")] = QStringLiteral("Bob");
    family.m_values[QStringLiteral("man")] = KeyValueCoding::toVariant(&man);
    family.m_values[QStringLiteral("woman")] = KeyValueCoding::toVariant(&woman);
    family.m_values[QStringLiteral("children")] =
        QVariantList{KeyValueCoding::toVariant(&child1), KeyValueCoding::toVariant(&child2)};

    EXPECT_EQ(family.valueForKeyPath(QStringLiteral("man.fullName")).toString(),
              QStringLiteral("John Smith"));
    // The woman exists but has no name, while "nobody" in the next check is missing itself; both
    // paths end in nil instead of an error.
    EXPECT_FALSE(family.valueForKeyPath(QStringLiteral("woman.fullName")).isValid());
    EXPECT_FALSE(family.valueForKeyPath(QStringLiteral("nobody.fullName")).isValid()) << "nil in the middle";
    // The step through a list applies the rest of the path to each child and collects the results
    // in list order.
    EXPECT_EQ(family.valueForKeyPath(QStringLiteral("children.firstName")).toList(),
              (QVariantList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
}

TEST(KeyValueCodingTest, VariantHoldsTheObjectOnlyWhenItIsOne)
{
    MapObject object;
    EXPECT_EQ(KeyValueCoding::fromVariant(KeyValueCoding::toVariant(&object)), &object);
    EXPECT_EQ(KeyValueCoding::fromVariant(QVariant(42)), nullptr);
    EXPECT_FALSE(KeyValueCoding::toVariant(nullptr).isValid());
}

} // namespace
