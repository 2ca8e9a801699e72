/*
 * Answers "this system or later" questions by comparing one current generation, the injected value
 * or else the newest, with the generation each question names.
 */
#include "auxiliary/VexSystemInformation.h"

namespace {

std::optional<VexSystemInformation::Generation> &injectedGeneration()
{
    // Constructed empty at the first call; handing out a reference lets the setter and the reader
    // share this one value.
    static std::optional<VexSystemInformation::Generation> generation;
    return generation;
}

bool runningOnOrLater(VexSystemInformation::Generation wanted)
{
    // Relies on the enumerators being declared oldest first: with Tiger injected, Panther gives 2
    // >= 1, true, and Leopard 2 >= 3, false.
    return VexSystemInformation::generation() >= wanted;
}

} // namespace

VexSystemInformation::Generation VexSystemInformation::generation()
{
    return injectedGeneration().value_or(Generation::SnowLeopard);
}

void VexSystemInformation::setGenerationForTesting(std::optional<Generation> generation)
{
    injectedGeneration() = generation;
}

bool VexSystemInformation::RunningOnSnowLeopardOrLater()
{
    return runningOnOrLater(Generation::SnowLeopard);
}

bool VexSystemInformation::RunningOnLeopardOrLater()
{
    return runningOnOrLater(Generation::Leopard);
}

bool VexSystemInformation::RunningOnTigerOrLater()
{
    return runningOnOrLater(Generation::Tiger);
}

bool VexSystemInformation::RunningOnPantherOrLater()
{
    return runningOnOrLater(Generation::Panther);
}

bool VexSystemInformation::RunningOnJaguarOrLater()
{
    // The oldest generation the program knows: every answer is "or later".
    return runningOnOrLater(Generation::Jaguar);
}
