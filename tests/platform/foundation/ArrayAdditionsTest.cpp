/*
 * Checks the lookup of an element's neighbours in a list that is treated as a ring, with plain
 * equality and with a comparison passed in. An object that is not found gives an empty optional.
 */
#include "platform/foundation/ArrayAdditions.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ArrayAdditions::nextObjectForObject;
using ArrayAdditions::previousObjectForObject;

TEST(ArrayAdditionsTest, StepsCyclicallyThroughTheList)
{
    const QList<QString> list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    struct Case {
        const char *object;
        const char *next;
        const char *previous;
    };
    const Case cases[] = {{"a", "b", "c"}, {"b", "c", "a"}, {"c", "a", "b"}};
    for (const Case &c : cases) {
        EXPECT_EQ(nextObjectForObject(list, QString::fromLatin1(c.object)), QString::fromLatin1(c.next))
            << c.object;
        EXPECT_EQ(previousObjectForObject(list, QString::fromLatin1(c.object)),
                  QString::fromLatin1(c.previous))
            << c.object;
    }
}

TEST(ArrayAdditionsTest, EdgeCases)
{
    const std::vector<int> one{7};
    // A single element is its own neighbour on both sides.
    EXPECT_EQ(nextObjectForObject(one, 7), 7);
    EXPECT_EQ(previousObjectForObject(one, 7), 7);
    EXPECT_FALSE(nextObjectForObject(one, 8).has_value());
    EXPECT_FALSE(previousObjectForObject(std::vector<int>{}, 1).has_value());
    // The first equal element counts.
    const std::vector<int> repeated{1, 2, 1, 3};
    // The match is index 0, so next is 2 at index 1, and previous wraps round to the 3 at the end.
    EXPECT_EQ(nextObjectForObject(repeated, 1), 2);
    EXPECT_EQ(previousObjectForObject(repeated, 1), 3);
}

TEST(ArrayAdditionsTest, AComparisonGivenDecidesEquality)
{
    const std::vector<int> list{10, 21, 32};
    // The list element comes first and the object looked for second. Object 1 matches 21, whose
    // next is 32; object 0 matches 10, whose previous wraps to 32; 5 matches nothing.
    const auto sameLastDigit = [](int element, int object) { return element % 10 == object % 10; };
    EXPECT_EQ(nextObjectForObject(list, 1, sameLastDigit), 32);
    EXPECT_EQ(previousObjectForObject(list, 0, sameLastDigit), 32);
    EXPECT_FALSE(nextObjectForObject(list, 5, sameLastDigit).has_value());
}

} // namespace
