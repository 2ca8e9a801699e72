#pragma once
// Which generation of the operating system the program runs on. This platform always answers as
// the newest generation; tests inject an older one so the code paths for older systems stay covered.
// Each answer is worked out again at every call.

#include <optional>

class VexSystemInformation final {
public:
    // The generations the program tells apart, oldest first.
    enum class Generation { Jaguar, Panther, Tiger, Leopard, SnowLeopard };

    static bool RunningOnSnowLeopardOrLater();
    static bool RunningOnLeopardOrLater();
    static bool RunningOnTigerOrLater();
    static bool RunningOnPantherOrLater();
    static bool RunningOnJaguarOrLater();

    // The generation answered now: the injected one, else the newest.
    static Generation generation();
    // Answers as if `generation` ran; an empty value returns to the newest (tests).
    static void setGenerationForTesting(std::optional<Generation> generation);

    VexSystemInformation() = delete;
};
