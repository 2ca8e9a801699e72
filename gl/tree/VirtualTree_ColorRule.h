#pragma once
// The colour of a person's box in the 3D tree, by the rule the user chose ("personColor"): gender,
// birth date, label, age, white, generation, or label with white for none; then darker for the dead
// when asked. Main thread (it reads the model and the cached user colours).

#include "gl/engine/GLEngineTypes.h"

#include <QDateTime>

class Person;

namespace VirtualTree_ColorRule {

struct Inputs {
    int personColor = 0;
    bool showDeadPersonsDarker = false;
    // The latest and the earliest birth date of the document (either invalid when none has one).
    QDateTime firstBirthDate;
    QDateTime lastBirthDate;
    float maxPersonAge = 0.0f;
};

// For persons the rule cannot colour (no birth date, no age) and for the rules that do not exist
// (3, and anything outside 0 to 7).
inline constexpr GLEngineColor defaultColor{0.8f, 0.3f, 0.3f, 1.0f};

// The colour of the person of a box of that generation.
GLEngineColor colorForPerson(const Person &person, int generation, const Inputs &inputs);

} // namespace VirtualTree_ColorRule
