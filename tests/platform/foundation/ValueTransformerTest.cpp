/*
 * Checks a registry, reached through static calls, that maps exact names to value transformers and
 * owns what is stored in it. One helper transformer converts both ways and reports its own
 * destruction; the other converts forward only and leaves the reverse side to the base class.
 * Tests hand over a unique_ptr and look the object up again as a raw pointer. Entries outlast a
 * single test, so the fixture clears them afterwards.
 */
#include "platform/foundation/ValueTransformer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class UpperCaseTransformer final : public ValueTransformer {
public:
    // With a flag given, the destructor sets it to true, which shows when the registry lets go.
    // The flag is not owned and must outlive the transformer.
    explicit UpperCaseTransformer(bool *destroyed = nullptr) : m_destroyed(destroyed) {}
    ~UpperCaseTransformer() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    QVariant transformedValue(const QVariant &value) const override { return value.toString().toUpper(); }
    QVariant reverseTransformedValue(const QVariant &value) const override
    {
        return value.toString().toLower();
    }
    bool allowsReverseTransformation() const override { return true; }

private:
    bool *m_destroyed;
};

// Overrides just the forward conversion, so the base class defaults are what the test sees for
// reversing: not allowed, and an invalid QVariant.
class OneWayTransformer final : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override { return value.toInt() * 2; }
};

class ValueTransformerTest : public testing::Test {
protected:
    // Storing nullptr removes an entry, and doing so for a name that is already gone is harmless.
    void TearDown() override
    {
        for (const QString &name : {QStringLiteral("Upper"), QStringLiteral("OneWay")})
            ValueTransformer::setValueTransformerForName(nullptr, name);
    }
};

TEST_F(ValueTransformerTest, FindsTransformersByName)
{
    auto upper = std::make_unique<UpperCaseTransformer>();
    // Taken before the move, because the unique_ptr is null afterwards.
    ValueTransformer *registered = upper.get();
    ValueTransformer::setValueTransformerForName(std::move(upper), QStringLiteral("Upper"));
    ValueTransformer::setValueTransformerForName(std::make_unique<OneWayTransformer>(),
                                                 QStringLiteral("OneWay"));

    ValueTransformer *found = ValueTransformer::valueTransformerForName(QStringLiteral("Upper"));
    ASSERT_EQ(found, registered);
    EXPECT_EQ(found->transformedValue(QStringLiteral("Tree")), QVariant(QStringLiteral("TREE")));
    EXPECT_TRUE(found->allowsReverseTransformation());
    EXPECT_EQ(found->reverseTransformedValue(QStringLiteral("TREE")), QVariant(QStringLiteral("tree")));

    ValueTransformer *oneWay = ValueTransformer::valueTransformerForName(QStringLiteral("OneWay"));
    ASSERT_NE(oneWay, nullptr);
    EXPECT_EQ(oneWay->transformedValue(21), QVariant(42));
    EXPECT_FALSE(oneWay->allowsReverseTransformation());
    EXPECT_FALSE(oneWay->reverseTransformedValue(42).isValid());

    EXPECT_EQ(ValueTransformer::valueTransformerForName(QStringLiteral("upper")), nullptr)
        << "names are exact";
    EXPECT_EQ(ValueTransformer::valueTransformerForName(QStringLiteral("Unknown")), nullptr);
}

TEST_F(ValueTransformerTest, ReplacingOrRemovingANameDestroysTheTransformer)
{
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    ValueTransformer::setValueTransformerForName(std::make_unique<UpperCaseTransformer>(&firstDestroyed),
                                                 QStringLiteral("Upper"));
    // Created while the first transformer is still registered, so the two addresses must differ
    // and the lookup below can tell them apart.
    auto second = std::make_unique<UpperCaseTransformer>(&secondDestroyed);
    ValueTransformer *secondPointer = second.get();
    ValueTransformer::setValueTransformerForName(std::move(second), QStringLiteral("Upper"));
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(QStringLiteral("Upper")), secondPointer);

    ValueTransformer::setValueTransformerForName(nullptr, QStringLiteral("Upper"));
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(QStringLiteral("Upper")), nullptr);
}

} // namespace
