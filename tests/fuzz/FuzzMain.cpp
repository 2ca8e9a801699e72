// The libFuzzer entry of one target, chosen by ARBORLY_FUZZ_TARGET. With ARBORLY_FUZZ_SEEDS set to
// a folder, the process writes the seed inputs there and exits instead.

#include "tests/fuzz/FuzzTargets.h"

#include <QtGlobal>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTargets::initialize(argc, argv);
    if (const QString seeds = qEnvironmentVariable("ARBORLY_FUZZ_SEEDS"); !seeds.isEmpty())
        std::exit(FuzzTargets::writeSeeds(seeds) ? 0 : 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzTargets::ARBORLY_FUZZ_TARGET(data, size);
    return 0;
}
