// The named value transformers of the model: localization keys shown as texts (main table first,
// then "EventStrings") and values read as integer numbers.

#include "model/LocalizedStringForKeyValueTransformer.h"
#include "model/ModelValueTransformers.h"
#include "model/NumberFromStringValueTransformer.h"
#include "platform/foundation/LocalizedString.h"
#include "tests/support/TemporaryStringTables.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Registers first and then looks the name up, so a test gets its transformer whatever ran before
// it. The test below calls this twice, so registration has to bear repetition.
ValueTransformer *named(const char *name)
{
    registerModelValueTransformers();
    return ValueTransformer::valueTransformerForName(QString::fromLatin1(name));
}

TEST(ModelValueTransformers, AreRegisteredByNameOneWayOnly)
{
    ValueTransformer *localized = named("LocalizedStringForKeyValueTransformer");
    ValueTransformer *number = named("NumberFromStringValueTransformer");
    // dynamic_cast gives null for a null pointer as well as for an object of another class, so
    // both cases end the test before the pointers are used.
    ASSERT_NE(dynamic_cast<LocalizedStringForKeyValueTransformer *>(localized), nullptr);
    ASSERT_NE(dynamic_cast<NumberFromStringValueTransformer *>(number), nullptr);
    EXPECT_FALSE(localized->allowsReverseTransformation());
    EXPECT_FALSE(number->allowsReverseTransformation());
    EXPECT_EQ(LocalizedStringForKeyValueTransformer::transformedValueClass(), QMetaType::fromType<QString>());
    EXPECT_EQ(NumberFromStringValueTransformer::transformedValueClass(), QMetaType::fromType<int>());
    // Registering again keeps the instances that bindings may hold.
    registerModelValueTransformers();
    // The addresses are compared, since a new object of the same class under this name would leave
    // a binding with the old pointer.
    EXPECT_EQ(
        ValueTransformer::valueTransformerForName(QStringLiteral("LocalizedStringForKeyValueTransformer")),
        localized);
}

// String tables of the test's own, so that a key can be in both, one or neither.
class LocalizedStringTransformerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // _Both has a different text in each table, so the result tells which table answered.
        write(QStringLiteral("Localizable"),
              "\"_Both\" = \"From the main table\";\n\"_MainOnly\" = \"Main\";\n");
        write(QStringLiteral("EventStrings"),
              "\"_Both\" = \"From the event table\";\n\"_EventOnly\" = \"Event\";\n");
        // Texts looked up earlier in the same process may be cached, so the cache is emptied once
        // the tables are written.
        clearLocalizedStringCache();
    }
    void write(const QString &table, const QByteArray &text)
    {
        m_tables.write(QStringLiteral("strings"), table, text);
    }

    // As a member, this lives from before SetUp() until the test body has ended.
    TemporaryStringTables m_tables;
};

TEST_F(LocalizedStringTransformerTest, MainTableFirstThenEventStringsThenTheKey)
{
    const LocalizedStringForKeyValueTransformer transformer;
    const std::pair<const char *, const char *> cases[] = {
        {"_Both", "From the main table"},
        {"_MainOnly", "Main"},
        {"_EventOnly", "Event"},
        {"_Neither", "_Neither"},
        {"", ""},
    };
    for (const auto &[key, text] : cases) {
        SCOPED_TRACE(key);
        const QVariant value = transformer.transformedValue(QString::fromLatin1(key));
        // toString() would convert other types as well, so the type of the value is checked on its
        // own.
        EXPECT_EQ(value.metaType(), QMetaType::fromType<QString>());
        EXPECT_EQ(value.toString(), QString::fromLatin1(text));
    }
    // A null variant gives empty text; QString's == does not tell a null string from an empty one.
    EXPECT_EQ(transformer.transformedValue(QVariant()).toString(), QString());
}

TEST(LocalizedStringTransformer, ShowsEventNamesOfTheProgramsTables)
{
    // Without this, texts from the fixture's temporary tables could still answer from the cache.
    clearLocalizedStringCache();
    const LocalizedStringForKeyValueTransformer transformer;
    EXPECT_EQ(transformer.transformedValue(QStringLiteral("_PersonEvent_Birth")).toString(),
              QStringLiteral("Birth"));
    EXPECT_EQ(transformer.transformedValue(QStringLiteral("_FamilyEvent_Marriage")).toString(),
              QStringLiteral("Marriage"));
}

TEST(NumberFromStringTransformer, ReadsTheLeadingInteger)
{
    const NumberFromStringValueTransformer transformer;
    const int largest = std::numeric_limits<int>::max();
    const int smallest = std::numeric_limits<int>::min();
    // Reading skips leading blanks, takes a sign and digits and stops at the first other
    // character: "12.9" gives 12 and "1e3" gives 1, while "abc 12" does not start with a number
    // and gives 0. Doubles lose their fraction towards zero, so -3.9 becomes -3 and not -4. What
    // does not fit in an int is held at the nearest limit: 2^40 gives the largest int, where
    // keeping the low 32 bits would give 0.
    const std::pair<QVariant, int> cases[] = {
        {QString(), 0},
        {QStringLiteral(""), 0},
        {QVariant(), 0},
        {QStringLiteral("42"), 42},
        {QStringLiteral("  -17 apples"), -17},
        {QStringLiteral("+5"), 5},
        {QStringLiteral("12.9"), 12},
        {QStringLiteral("1e3"), 1},
        {QStringLiteral("abc 12"), 0},
        {QStringLiteral("-"), 0},
        {QStringLiteral("99999999999999999999"), largest},
        {QStringLiteral("-99999999999"), smallest},
        {QVariant(qint64(7)), 7},
        {QVariant(3.9), 3},
        {QVariant(-3.9), -3},
        {QVariant(true), 1},
        {QVariant(qint64(1) << 40), largest},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(qPrintable(input.toString()));
        const QVariant value = transformer.transformedValue(input);
        EXPECT_EQ(value.metaType(), QMetaType::fromType<int>());
        EXPECT_EQ(value.toInt(), expected);
    }
}

} // namespace
