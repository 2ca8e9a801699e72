#pragma once
// How predicates and sort descriptors compare the values that key-value access answers: nil,
// numbers of any width (booleans included) compared numerically, texts by code point, dates by time,
// objects by identity, lists element by element.

#include <QVariant>

#include <optional>

namespace valuecomparison {

enum class Kind { Nil, Number, String, Date, Object, List, Other };

// The text a variant of kind String holds, without copying it.
const QString &stringOf(const QVariant &value);

// An invalid variant, a null pointer and an invalid date are nil.
Kind kindOf(const QVariant &value);

// Equality as a predicate's "==" sees it: nil equals only nil; a number never equals a text.
bool equal(const QVariant &a, const QVariant &b);

// Order of two values of comparable kinds (numbers, texts, dates); nullopt when either is nil or
// their kinds do not compare.
std::optional<int> order(const QVariant &a, const QVariant &b);

} // namespace valuecomparison
