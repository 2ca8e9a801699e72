#pragma once
// Builds a deterministic family tree in a context through the model's own creators, for tests and
// benchmarks: persons in families over many generations, with births, deaths, marriages, places
// from a fixed list, some coordinates, notes and source citations. The same seed and count give the
// same names and dates every time. The context owns everything created.

#include "platform/foundation/Result.h"

#include <QList>

#include <cstdint>

class ObjectContext;
class Person;
class Family;

class TreeGenerator final {
public:
    struct Options {
        int persons = 1000;
        std::uint32_t seed = 1;
        // The name variety of real trees: many surnames of which a few are very common, spelling
        // variants of surnames and first names (Meyer, Meier, Mayer; Catharina, Katharina), and
        // 30 % of the persons without a birth date.
        bool realisticNames = false;
        // About one couple in six has a partner who marries again (a newcomer without parents),
        // with children of that marriage too: persons in two families as a parent.
        bool secondMarriages = false;
        // When positive, the events' coordinates lie at that many places scattered evenly over the
        // world (the same pattern every time) instead of at their place's own position.
        int worldPlaces = 0;
    };

    struct Tree {
        // Every created person in creation order.
        QList<Person *> persons;
        // The persons created without a parent family (founding couples).
        QList<Person *> roots;
        QList<Family *> families;
    };

    // Installs the standard date formats when the user has none, so the dates are read. Fails (with what was
    // created so far left in the context) when the store refuses an object, or when the count is negative.
    static Result<Tree> generate(ObjectContext &context, const Options &options);
};
