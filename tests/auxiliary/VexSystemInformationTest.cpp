/*
 * Checks the five "or later" questions about the system generation against a table of expected
 * answers. Each row injects a generation, or none, and then asks all five. The injected value is
 * shared static state, so it is cleared after every use to keep tests independent of their order.
 */
#include "auxiliary/VexSystemInformation.h"

#include <gtest/gtest.h>

namespace {

using Generation = VexSystemInformation::Generation;

// A generation answers true for itself and the older ones: Tiger gives false, false, true, true,
// true.
struct GenerationRow {
    std::optional<Generation> injected;
    bool snowLeopard, leopard, tiger, panther, jaguar;
};

class VexSystemInformationTest : public testing::TestWithParam<GenerationRow> {
protected:
    // Runs after a failed check as well, so no injected generation reaches the next test.
    void TearDown() override { VexSystemInformation::setGenerationForTesting(std::nullopt); }
};

TEST_P(VexSystemInformationTest, AnswersForTheRunningGeneration)
{
    const GenerationRow &row = GetParam();
    VexSystemInformation::setGenerationForTesting(row.injected);
    EXPECT_EQ(VexSystemInformation::RunningOnSnowLeopardOrLater(), row.snowLeopard);
    EXPECT_EQ(VexSystemInformation::RunningOnLeopardOrLater(), row.leopard);
    EXPECT_EQ(VexSystemInformation::RunningOnTigerOrLater(), row.tiger);
    EXPECT_EQ(VexSystemInformation::RunningOnPantherOrLater(), row.panther);
    EXPECT_EQ(VexSystemInformation::RunningOnJaguarOrLater(), row.jaguar);
}

INSTANTIATE_TEST_SUITE_P(Generations, VexSystemInformationTest,
                         testing::Values(
                             // Nothing injected: this platform answers as the newest generation.
                             GenerationRow{std::nullopt, true, true, true, true, true},
                             GenerationRow{Generation::SnowLeopard, true, true, true, true, true},
                             GenerationRow{Generation::Leopard, false, true, true, true, true},
                             GenerationRow{Generation::Tiger, false, false, true, true, true},
                             GenerationRow{Generation::Panther, false, false, false, true, true},
                             GenerationRow{Generation::Jaguar, false, false, false, false, true}));

// The same question changes from false to true within one test, so an answer must not be cached.
// Without the fixture's TearDown, the second call here also does the resetting.
TEST(VexSystemInformation, AnswerFollowsAnInjectionMadeBetweenCalls)
{
    VexSystemInformation::setGenerationForTesting(Generation::Tiger);
    EXPECT_FALSE(VexSystemInformation::RunningOnLeopardOrLater());
    VexSystemInformation::setGenerationForTesting(std::nullopt);
    EXPECT_TRUE(VexSystemInformation::RunningOnLeopardOrLater());
}

} // namespace
