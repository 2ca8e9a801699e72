#include "platform/controllers/SortKeyEncoder.h"

#include "tests/platform/store/TestObject.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace {

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Byte keys must order every pair of values exactly as the sort descriptor compares them.
TEST(SortKeyEncoderTest, KeysOrderAsTheDescriptorComparesForEveryKindAndDirection)
{
    TestObject first;
    TestObject second;
    const QDateTime noon(QDate(2001, 5, 3), QTime(12, 0), Qt::UTC);
    const QVariantList values = {
        QVariant(),
        QVariant(0),
        QVariant(-1),
        QVariant(2.5),
        QVariant(-0.0),
        QVariant(true),
        QVariant(qint64(1) << 40),
        QString(),
        QString::fromUtf8(""),
        QString::fromUtf8("a"),
        QString::fromUtf8("B"),
        QString::fromUtf8("b"),
        QString::fromUtf8("é"),
        QString::fromUtf8("e\xcc\x81"), // the same, decomposed
        QString::fromUtf8("ß"),
        QString::fromUtf8("ss"),
        QString::fromUtf8("ab"),
        QString::fromUtf8("abc"),
        QString(QString(QChar(u'a')) + QChar(u'\0') + QChar(u'b')),
        QString(QString(QChar(u'a')) + QChar(u'\1')),
        QString::fromUtf8("\xf0\x9f\x98\x80"), // beyond the basic plane
        QString::fromUtf8("\xef\xbd\x81"),     // a wide letter, below it in code points but not in UTF-16
        QVariant(noon),
        QVariant(noon.addSecs(-60)),
        // Local times, among them the hour that comes twice when daylight time ends (the tests run
        // in Europe/Berlin): 02:30 in daylight time, then 02:30 in standard time an hour later.
        QVariant(QDateTime(QDate(2001, 5, 3), QTime(12, 0))),
        QVariant(QDateTime(QDate(2001, 5, 3), QTime(14, 0))),
        QVariant(QDateTime(QDate(2001, 10, 28), QTime(0, 30), Qt::UTC).toLocalTime()),
        QVariant(QDateTime(QDate(2001, 10, 28), QTime(1, 30), Qt::UTC).toLocalTime()),
        QVariant(QDateTime(QDate(2001, 10, 28), QTime(2, 45))),
        KeyValueCoding::toVariant(&first),
        KeyValueCoding::toVariant(&second),
        QVariant(QVariantList{1, 2}),
    };
    const SortDescriptor::Comparison comparisons[] = {
        SortDescriptor::Comparison::Compare, SortDescriptor::Comparison::CaseInsensitiveCompare,
        SortDescriptor::Comparison::LocalizedCompare,
        SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare};
    for (const SortDescriptor::Comparison comparison : comparisons) {
        for (const bool ascending : {true, false}) {
            const SortDescriptor descriptor(QStringLiteral("value"), ascending, comparison);
            const SortKeyEncoder encoder({descriptor});
            for (const QVariant &a : values) {
                for (const QVariant &b : values) {
                    TestObject x;
                    TestObject y;
                    x.set(QStringLiteral("value"), a);
                    y.set(QStringLiteral("value"), b);
                    const int expected = sign(descriptor.compareValues(a, b));
                    const int got = sign(encoder.key(&x).compare(encoder.key(&y)));
                    EXPECT_EQ(got, expected)
                        << "comparison " << int(comparison) << (ascending ? " up " : " down ")
                        << a.toString().toStdString() << " vs " << b.toString().toStdString();
                }
            }
        }
    }
}

// A key of several descriptors orders by the first, then the next among equals, whatever lengths
// the earlier parts have.
TEST(SortKeyEncoderTest, LaterDescriptorsDecideOnlyAmongEquals)
{
    struct Row {
        const char *last;
        int age;
    };
    const std::vector<Row> rows = {{"b", 3}, {"a", 9}, {"ab", 1}, {"a", 2}, {"", 5}, {nullptr, 4}};
    const SortKeyEncoder encoder(
        {SortDescriptor(QStringLiteral("last")), SortDescriptor(QStringLiteral("age"), false)});
    std::vector<TestObject> objects(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].last)
            objects[i].set(QStringLiteral("last"), QString::fromUtf8(rows[i].last));
        objects[i].set(QStringLiteral("age"), rows[i].age);
    }
    std::vector<size_t> order{0, 1, 2, 3, 4, 5};
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return encoder.key(&objects[a]) < encoder.key(&objects[b]); });
    EXPECT_EQ(order, (std::vector<size_t>{5, 4, 1, 3, 2, 0})) << "nil, empty, a 9, a 2, ab, b";
}

} // namespace
