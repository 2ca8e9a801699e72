#pragma once
// A filter over objects that answer key-value access, parsed once from a format text plus its
// arguments and then evaluated many times. Where it only touches stored columns it can also be
// handed to SQLite as a WHERE clause with bound values.
//
// Arguments are values: "%@" becomes a constant (a QVariantList, QStringList or
// QList<KeyValueCoding *> a list, as IN wants on its right), "%K" a key path, "%d"/"%i"/"%ld"/"%u"
// an integer and "%f" a double. No argument text is ever read as predicate syntax, so a quote or
// "OR 1=1" inside an argument is just part of a string; a key that the program supplies belongs in
// "%K" ("%K BEGINSWITH[cd] %@"), since "%@" always makes a value.
//
// Evaluation rules, chosen to match the filters the panes build:
// - nil equals only nil; nil is neither smaller nor larger than anything, so ordering tests on nil
//   fail and "!=" holds between nil and any value;
// - numbers (booleans included) compare numerically across widths; texts by code point, or folded
//   by the [c] and [d] options (see TextFolding.h); dates by time; objects by identity;
// - a key path through a to-many relationship answers a list; compared without ANY/ALL/NONE it
//   holds when any element holds (as if ANY were written); CONTAINS on such a list also holds when
//   an element equals the right side (membership). ANY over nil or an empty list fails, ALL and
//   NONE hold;
// - SELF is the object itself ("label == %@ AND self != %@");
// - "@count" as a key path step answers the number of elements of the to-many before it (0 for nil);
// - IN holds when the right side is a list with an element equal to the left side;
// - CONTAINS (apart from membership), BEGINSWITH, ENDSWITH, LIKE and MATCHES hold only between
//   texts; an empty text is contained in every text; LIKE's "*" matches any run of characters and
//   "?" one character, everything else in the pattern is literal; MATCHES is a full match of a
//   regular expression.
//
// Keywords are case-insensitive ("like[cd]", "AND"); there is no arithmetic and no literal list.
// Copies share the parsed tree, which never changes, so a Predicate is cheap to copy.

#include "platform/foundation/Result.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class KeyValueCoding;

namespace predicate {
class Node;
}

// A boolean SQL expression with '?' placeholders and the values to bind to them, in order.
// Numbers and booleans come as qlonglong or double; dates as QDateTime, to be bound the way the store
// writes date attributes (any encoding whose SQL order is time order); texts as QString.
struct SqlWhere {
    QString sql;
    QVariantList values;
};

class Predicate final {
public:
    // Parses `format` with its placeholders filled from `arguments` in order. A syntax error, a
    // missing, surplus or unsuitable argument, or an invalid MATCHES pattern answers an error such as
    // "Unable to parse predicate 'a ==' at position 4: expected a value" (the position is a 0-based
    // character offset into the format).
    static Result<Predicate> parse(const QString &format, const QVariantList &arguments = {});

    // Whether `object` passes. A nullptr object answers nil for every key path.
    bool evaluate(const KeyValueCoding *object) const;

    // A canonical text for logs and tests: keywords upper case, strings double-quoted, compound
    // parts in parentheses. Texts of dates, objects and lists are descriptive and do not parse back.
    QString format() const;

    // The predicate as SQL, when every key path it uses maps to a column (`columnForKeyPath` answers
    // the column expression, or nullopt) and every test runs in SQLite exactly as evaluate() would;
    // otherwise nullopt, and the caller evaluates in memory. Not translated: [c]/[d] options, LIKE,
    // MATCHES, ENDSWITH, ANY/ALL/NONE, "@count", comparisons between two key paths and object values.
    // The columns must use SQLite's default BINARY collation; a number is compared only with columns
    // holding numbers, a date only with date columns.
    std::optional<SqlWhere>
    toSql(const std::function<std::optional<QString>(const QString &keyPath)> &columnForKeyPath) const;

private:
    explicit Predicate(std::shared_ptr<const predicate::Node> root);

    std::shared_ptr<const predicate::Node> m_root;
};
