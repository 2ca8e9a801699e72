#pragma once
// Reads a predicate format text with its arguments into a node tree. Internal to platform/store;
// Predicate::parse is the public entry.

#include "platform/foundation/Result.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace predicate {

class Node;

// The root of the parsed tree, or an error naming the character offset and what was expected.
Result<std::shared_ptr<const Node>> parseFormat(const QString &format, const QVariantList &arguments);

} // namespace predicate
