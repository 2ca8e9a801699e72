/*
 * Evaluates, prints and translates to SQL the nodes of a predicate tree. A comparison fetches its
 * left value, takes a right side whose texts are already folded by the options, and lets the
 * modifier decide how a list on the left is spread before test() judges single pairs; NOT and
 * compound nodes combine the answers. The SQL route walks the same tree and adds text and bound
 * values to one shared SqlBuilder, so the '?' marks and the values stay in the same order. A node
 * that cannot be translated answers false, which gives up the whole translation.
 */
#include "platform/store/PredicateNodes.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/TextFolding.h"
#include "platform/store/ValueComparison.h"

#include <QDateTime>
#include <QVariantList>

namespace predicate {

using valuecomparison::Kind;
using valuecomparison::kindOf;
using valuecomparison::stringOf;

namespace {

// Reads the list in place, without a copy. The cast is unchecked, so call it only after kindOf()
// answered List, and keep the variant alive and unchanged while the reference is in use.
const QVariantList &listOf(const QVariant &value)
{
    return *static_cast<const QVariantList *>(value.constData());
}

// Escapes quotes, backslashes and the three control characters below, so the text a"b comes out as
// "a\"b". The reserved two extra places are for the enclosing quotes; each escape grows the result
// by one more.
QString quoted(const QString &text)
{
    QString result;
    result.reserve(text.size() + 2);
    result.append(u'"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            result.append(u"\\\"");
            break;
        case u'\\':
            result.append(u"\\\\");
            break;
        case u'\n':
            result.append(u"\\n");
            break;
        case u'\t':
            result.append(u"\\t");
            break;
        case u'\r':
            result.append(u"\\r");
            break;
        default:
            result.append(c);
        }
    }
    result.append(u'"');
    return result;
}

// Lists recurse into their elements, so a list of 1, "a" and nil prints as {1, "a", nil}.
QString formatConstant(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Nil:
        return QStringLiteral("nil");
    case Kind::Number:
        // Booleans are of kind Number too, so they are picked out before the plain toString()
        // below, which would print "true" instead of YES.
        if (value.metaType().id() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
        // 17 significant digits are enough to tell any two doubles apart; the price is that 0.1
        // prints as 0.10000000000000001.
        if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 17);
        return value.toString();
    case Kind::String:
        return quoted(stringOf(value));
    case Kind::Date:
        return QStringLiteral("<date %1>").arg(value.toDateTime().toString(Qt::ISODateWithMs));
    // Objects compare by identity, so the address in hexadecimal is what tells two of them apart
    // in a log.
    case Kind::Object:
        return QStringLiteral("<object 0x%1>")
            .arg(reinterpret_cast<quintptr>(KeyValueCoding::fromVariant(value)), 0, 16);
    case Kind::List: {
        QStringList parts;
        for (const QVariant &element : listOf(value))
            parts.append(formatConstant(element));
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    case Kind::Other:
        break;
    }
    return u'<' + QString::fromLatin1(value.metaType().name()) + u'>';
}

QString operatorText(Operator op)
{
    switch (op) {
    case Operator::Equal:
        return QStringLiteral("==");
    case Operator::NotEqual:
        return QStringLiteral("!=");
    case Operator::Less:
        return QStringLiteral("<");
    case Operator::LessOrEqual:
        return QStringLiteral("<=");
    case Operator::Greater:
        return QStringLiteral(">");
    case Operator::GreaterOrEqual:
        return QStringLiteral(">=");
    case Operator::In:
        return QStringLiteral("IN");
    case Operator::BeginsWith:
        return QStringLiteral("BEGINSWITH");
    case Operator::EndsWith:
        return QStringLiteral("ENDSWITH");
    case Operator::Contains:
        return QStringLiteral("CONTAINS");
    case Operator::Like:
        return QStringLiteral("LIKE");
    case Operator::Matches:
        return QStringLiteral("MATCHES");
    }
    return {};
}

bool isOrdering(Operator op)
{
    return op == Operator::Less || op == Operator::LessOrEqual || op == Operator::Greater ||
           op == Operator::GreaterOrEqual;
}

// `constant op path` is `path mirrored(op) constant`.
Operator mirrored(Operator op)
{
    // With the sides swapped, 5 < age becomes age > 5. Equality reads the same both ways and falls
    // to the default; the text and list operators have no mirror image, so appendSql() does not
    // bring them here.
    switch (op) {
    case Operator::Less:
        return Operator::Greater;
    case Operator::LessOrEqual:
        return Operator::GreaterOrEqual;
    case Operator::Greater:
        return Operator::Less;
    case Operator::GreaterOrEqual:
        return Operator::LessOrEqual;
    default:
        return op;
    }
}

// The default stands for Equal alone: callers pass either an ordering or Equal, and "!=" is
// written as NOT around an equality.
const char16_t *sqlOperator(Operator op)
{
    switch (op) {
    case Operator::Less:
        return u"<";
    case Operator::LessOrEqual:
        return u"<=";
    case Operator::Greater:
        return u">";
    case Operator::GreaterOrEqual:
        return u">=";
    default:
        return u"=";
    }
}

// The type test that keeps SQLite's cross-type comparisons and affinity conversions out: in memory a
// text never compares with a number.
bool appendTypedTest(SqlBuilder &builder, const QString &column, Operator op, const QVariant &constant)
{
    const char16_t *sqlOp = sqlOperator(op);
    // Every form built here starts with a test that is 0 for a NULL column. Since 0 AND NULL is 0
    // in SQL, the result is never NULL and a surrounding NOT stays exact.
    switch (kindOf(constant)) {
    case Kind::Number:
        builder.sql += u"(typeof(" + column + u") IN ('integer','real') AND " + column + u' ' +
                       QStringView(sqlOp) + u" ?)";
        // Integers and booleans are both bound as qlonglong, so YES becomes 1. Only floating-point
        // constants are bound as double.
        if (constant.metaType().id() == QMetaType::Double || constant.metaType().id() == QMetaType::Float)
            builder.values.append(constant.toDouble());
        else
            builder.values.append(constant.toLongLong());
        return true;
    case Kind::String:
        builder.sql +=
            u"(typeof(" + column + u") = 'text' AND " + column + u' ' + QStringView(sqlOp) + u" ?)";
        builder.values.append(stringOf(constant));
        return true;
    case Kind::Date:
        // No typeof() test here, because the storage class of a date column depends on how the
        // store encodes dates. The NULL check alone keeps the result from being NULL.
        builder.sql += u'(' + column + u" IS NOT NULL AND " + column + u' ' + QStringView(sqlOp) + u" ?)";
        builder.values.append(constant.toDateTime());
        return true;
    // Nothing has been appended for these kinds. Nil also ends here, so callers must deal with it
    // first, as appendEquality() and the ordering branch of appendSql() do.
    default:
        return false;
    }
}

// Nil needs its own form: in SQL "column = NULL" is NULL even for a NULL column, while in memory
// nil equals nil. IS NULL answers 0 or 1 and binds no value.
bool appendEquality(SqlBuilder &builder, const QString &column, const QVariant &constant)
{
    if (kindOf(constant) == Kind::Nil) {
        builder.sql += column + u" IS NULL";
        return true;
    }
    return appendTypedTest(builder, column, Operator::Equal, constant);
}

} // namespace

// --- key paths and expressions -------------------------------------------------------------------

KeyPath::KeyPath(const QStringList &keys) : m_text(keys.isEmpty() ? QStringLiteral("SELF") : keys.join(u'.'))
{
    // An empty key list leaves m_steps empty, and that is what isSelf() and value() take as SELF.
    m_steps.reserve(static_cast<size_t>(keys.size()));
    for (const QString &key : keys) {
        const bool count = key == u"@count";
        m_hasCount = m_hasCount || count;
        m_steps.push_back(Step{key, count});
    }
}

// Fetches the first key directly and leaves the rest to walk(), so a path of one key does no
// further work on the value.
QVariant KeyPath::value(const KeyValueCoding *object) const
{
    if (m_steps.empty())
        return KeyValueCoding::toVariant(object);
    // A leading "@count" has no to-many before it, so it answers nil and is not passed to the
    // object as a key.
    if (!object || m_steps.front().count)
        return {};
    QVariant first = object->valueForKey(m_steps.front().key);
    if (m_steps.size() == 1)
        return first;
    return walk(std::move(first), 1);
}

// `current` is the value reached by the steps before `from`. A list is mapped element by element
// over the remaining steps unless the next step counts it. If two children have 1 and 3 toys,
// "children.@count" answers 2, while "children.toys.@count" answers the list {1, 3}.
QVariant KeyPath::walk(QVariant current, size_t from) const
{
    for (size_t i = from; i < m_steps.size(); ++i) {
        const Step &step = m_steps[i];
        const Kind kind = kindOf(current);
        // Counting comes before the mapping below, because it takes the list as a whole. A value
        // that is neither nil nor a list has no count and becomes nil.
        if (step.count) {
            if (kind == Kind::Nil)
                current = qlonglong(0);
            else if (kind == Kind::List)
                current = qlonglong(listOf(current).size());
            else
                current = QVariant();
            continue;
        }
        if (kind == Kind::List) {
            const QVariantList &elements = listOf(current);
            QVariantList mapped;
            mapped.reserve(elements.size());
            // Each element restarts at the same step i and runs through to the end of the path,
            // which is why the mapped list is returned at once. Elements that lead to nil keep
            // their place, so the result is as long as the source list.
            for (const QVariant &element : elements)
                mapped.append(walk(element, i));
            return mapped;
        }
        // A plain value such as a number has no keys, so a further step on it ends the walk with
        // nil.
        const KeyValueCoding *object = KeyValueCoding::fromVariant(current);
        if (!object)
            return {};
        current = object->valueForKey(step.key);
    }
    return current;
}

// A constant ignores the object; a path is walked again on every call, as nothing is cached.
QVariant Expression::value(const KeyValueCoding *object) const
{
    return path ? path->value(object) : constant;
}

QString Expression::format() const
{
    return path ? path->text() : formatConstant(constant);
}

// --- compound nodes ------------------------------------------------------------------------------

QString ConstantNode::format() const
{
    return m_value ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
}

bool ConstantNode::appendSql(SqlBuilder &builder) const
{
    // Plain 1 and 0 serve as SQL booleans and meet the rule that a node never yields NULL.
    builder.sql += m_value ? u"1" : u"0";
    return true;
}

QString NotNode::format() const
{
    // Without the parentheses, NOT would read as belonging only to the first part: NOT (a AND b)
    // is not the same as NOT a AND b.
    const QString inner = m_operand->format();
    if (m_operand->isCompound())
        return u"NOT (" + inner + u')';
    return u"NOT " + inner;
}

bool NotNode::appendSql(SqlBuilder &builder) const
{
    // This is exact only because the operand never yields NULL: NOT 0 is 1, but NOT NULL would
    // stay NULL and drop the row. On failure the opened parenthesis stays in the builder, whose
    // text must then be thrown away.
    builder.sql += u"NOT (";
    if (!m_operand->appendSql(builder))
        return false;
    builder.sql += u')';
    return true;
}

CompoundNode::CompoundNode(Type type, std::vector<std::unique_ptr<const Node>> operands)
    : m_type(type), m_operands(std::move(operands))
{
}

// Stops at the first operand that settles the result: a false one for AND, a true one for OR. If
// none does, the answer is isAnd, so without operands AND holds and OR fails.
bool CompoundNode::evaluate(const KeyValueCoding *object) const
{
    const bool isAnd = m_type == Type::And;
    for (const auto &operand : m_operands) {
        if (operand->evaluate(object) != isAnd)
            return !isAnd;
    }
    return isAnd;
}

// Only nested compounds get parentheses, which keeps the grouping visible, as in a AND (b OR c).
// The outermost level gets none; an enclosing node adds them through isCompound().
QString CompoundNode::format() const
{
    QStringList parts;
    for (const auto &operand : m_operands) {
        const QString part = operand->format();
        parts.append(operand->isCompound() ? u'(' + part + u')' : part);
    }
    return parts.join(m_type == Type::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
}

bool CompoundNode::appendSql(SqlBuilder &builder) const
{
    builder.sql += u'(';
    bool first = true;
    // Operands are written in their stored order, each adding its values as it adds its '?'. One
    // untranslatable operand fails the whole node, since leaving it out would change which rows
    // pass.
    for (const auto &operand : m_operands) {
        if (!first)
            builder.sql += m_type == Type::And ? u" AND " : u" OR ";
        first = false;
        if (!operand->appendSql(builder))
            return false;
    }
    builder.sql += u')';
    return true;
}

// --- comparisons ---------------------------------------------------------------------------------

QRegularExpression matchesExpression(const QString &pattern, const Options &options)
{
    // With Unicode properties on, classes such as \w and \d also cover letters and digits outside
    // ASCII.
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (options.caseInsensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    // anchoredPattern() groups the pattern before anchoring it, so "a|b" must match the full text
    // with either branch instead of anchoring only one end of each.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), flags);
}

// Scans both texts once and remembers only the last "*". For "abcbd" against "a*bd", the star
// first takes nothing, "b" matches and "d" fails on "c"; the star then grows to "b" and to "bc",
// after which "bd" matches to the end. Earlier stars need no retry, since their shortest run
// leaves the most text for what follows.
bool likeMatches(QStringView text, QStringView pattern)
{
    // Counts a surrogate pair as 2 units and anything else, a lone surrogate included, as 1, so
    // neither "?" nor a growing "*" stops in the middle of a character.
    const auto width = [&](qsizetype at) -> qsizetype {
        return at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate() ? 2 : 1;
    };
    qsizetype t = 0, p = 0;
    qsizetype starPattern = -1, starText = 0;
    while (t < text.size()) {
        // Tested before the literal comparison, so a "*" in the pattern stays a wildcard even
        // where the text has a "*" too.
        if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = p++;
            starText = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == u'?') {
            t += width(t);
            ++p;
            continue;
        }
        if (p < pattern.size() && pattern[p] == text[t]) {
            ++t;
            ++p;
            continue;
        }
        if (starPattern < 0)
            return false;
        // Let the last "*" swallow one more character and retry from there.
        p = starPattern + 1;
        starText += width(starText);
        t = starText;
    }
    // The text is used up, and trailing stars may match nothing: "ab" passes "ab*" but not "abc",
    // where the "c" is left over.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

ComparisonNode::ComparisonNode(Key, Expression left, Operator op, Modifier modifier, Options options,
                               Expression right)
    : m_left(std::move(left)), m_right(std::move(right)), m_op(op), m_modifier(modifier), m_options(options)
{
}

std::unique_ptr<ComparisonNode> ComparisonNode::create(Expression left, Operator op, Modifier modifier,
                                                       Options options, Expression right, QString &error)
{
    auto node =
        std::make_unique<ComparisonNode>(Key(), std::move(left), op, modifier, options, std::move(right));
    // Only a constant can be prepared ahead; a key path on the right depends on the object, so
    // evaluate() prepares it each time.
    if (node->m_right.isConstant()) {
        node->m_preparedRight = node->prepared(node->m_right.constant);
        // The pattern is compiled after folding. A constant that is not text leaves m_regex empty,
        // and test() then answers false for every left value.
        if (op == Operator::Matches && kindOf(node->m_preparedRight) == Kind::String) {
            QRegularExpression regex = matchesExpression(stringOf(node->m_preparedRight), options);
            if (!regex.isValid()) {
                error = QStringLiteral("invalid regular expression (%1)").arg(regex.errorString());
                return nullptr;
            }
            node->m_regex = std::move(regex);
        }
    }
    return node;
}

QString ComparisonNode::folded(const QString &text) const
{
    return foldForComparison(text, m_options.caseInsensitive, m_options.diacriticInsensitive);
}

// Half of a pair of steps: the right side is folded here, the left one inside the tests. Both have
// to use the same options, or a folded text would be compared with an unfolded one.
QVariant ComparisonNode::prepared(const QVariant &right) const
{
    if (!m_options.any())
        return right;
    const Kind kind = kindOf(right);
    if (kind == Kind::String) {
        // MATCHES leaves case to the regular expression: folding would turn "\D" into "\d".
        if (m_op == Operator::Matches)
            return foldForComparison(stringOf(right), false, m_options.diacriticInsensitive);
        return folded(stringOf(right));
    }
    if (kind == Kind::List) {
        QVariantList elements;
        elements.reserve(listOf(right).size());
        // Elements that are not texts pass unchanged, so a mixed list still works with IN under
        // [c] or [d].
        for (const QVariant &element : listOf(right))
            elements.append(kindOf(element) == Kind::String ? QVariant(folded(stringOf(element))) : element);
        return elements;
    }
    return right;
}

// The sides are not interchangeable: `right` must have come through prepared(), and only `left` is
// folded here. Folding matters only between two texts; other pairs use the plain comparison.
bool ComparisonNode::equalFolded(const QVariant &left, const QVariant &right) const
{
    if (m_options.any() && kindOf(left) == Kind::String && kindOf(right) == Kind::String)
        return folded(stringOf(left)) == stringOf(right);
    return valuecomparison::equal(left, right);
}

// No value means that the two sides have no order, which is different from 0 for equal. The same
// rule holds as in equalFolded(): only `left` is folded here.
std::optional<int> ComparisonNode::orderFolded(const QVariant &left, const QVariant &right) const
{
    if (m_options.any() && kindOf(left) == Kind::String && kindOf(right) == Kind::String)
        return compareCodePoints(folded(stringOf(left)), stringOf(right));
    return valuecomparison::order(left, right);
}

// Judges one pair without regard to the modifier. `regex` is read by MATCHES alone and may be
// nullptr for the other operators.
bool ComparisonNode::test(const QVariant &left, const QVariant &right, const QRegularExpression *regex) const
{
    switch (m_op) {
    case Operator::Equal:
        return equalFolded(left, right);
    case Operator::NotEqual:
        return !equalFolded(left, right);
    case Operator::Less:
    case Operator::LessOrEqual:
    case Operator::Greater:
    case Operator::GreaterOrEqual: {
        // Without an order all four tests fail, so a < b and a >= b can both be false, and NOT (a
        // < b) does not mean a >= b.
        const std::optional<int> order = orderFolded(left, right);
        if (!order)
            return false;
        switch (m_op) {
        case Operator::Less:
            return *order < 0;
        case Operator::LessOrEqual:
            return *order <= 0;
        case Operator::Greater:
            return *order > 0;
        default:
            return *order >= 0;
        }
    }
    case Operator::In:
        if (kindOf(right) != Kind::List)
            return false;
        for (const QVariant &element : listOf(right)) {
            if (equalFolded(left, element))
                return true;
        }
        return false;
    case Operator::Contains:
        // Membership goes by equality, and the branch returns on its own so that a list never
        // reaches the text search below. Searching inside the elements is left to anyOf().
        if (kindOf(left) == Kind::List) {
            for (const QVariant &element : listOf(left)) {
                if (equalFolded(element, right))
                    return true;
            }
            return false;
        }
        [[fallthrough]];
    case Operator::BeginsWith:
    case Operator::EndsWith:
    case Operator::Like: {
        if (kindOf(left) != Kind::String || kindOf(right) != Kind::String)
            return false;
        const QString &needle = stringOf(right);
        // LIKE leaves before the empty-needle shortcut, because an empty pattern matches only an
        // empty text, whereas an empty needle is found in every text.
        if (m_op == Operator::Like)
            return likeMatches(folded(stringOf(left)), needle);
        if (needle.isEmpty())
            return true;
        const QString haystack = folded(stringOf(left));
        if (m_op == Operator::BeginsWith)
            return haystack.startsWith(needle);
        if (m_op == Operator::EndsWith)
            return haystack.endsWith(needle);
        return haystack.contains(needle);
    }
    case Operator::Matches:
        if (!regex || kindOf(left) != Kind::String)
            return false;
        // Only diacritics are folded on the left, just as prepared() did for the pattern; case is
        // handled by the option set in matchesExpression().
        return regex->match(foldForComparison(stringOf(left), false, m_options.diacriticInsensitive))
            .hasMatch();
    }
    return false;
}

// Goes down through nested lists, which paths over several to-many steps produce. With {{1}, {5,
// 9}} > 4 the 1 fails and the 5 settles it. An empty list has nothing to pass and answers false.
bool ComparisonNode::anyOf(const QVariant &left, const QVariant &right, const QRegularExpression *regex) const
{
    if (kindOf(left) != Kind::List)
        return test(left, right, regex);
    for (const QVariant &element : listOf(left)) {
        if (anyOf(element, right, regex))
            return true;
    }
    return false;
}

// The counterpart of anyOf(): {{1}, {5, 9}} > 4 fails at the 1, and an empty list holds because no
// element fails.
bool ComparisonNode::allOf(const QVariant &left, const QVariant &right, const QRegularExpression *regex) const
{
    if (kindOf(left) != Kind::List)
        return test(left, right, regex);
    for (const QVariant &element : listOf(left)) {
        if (!allOf(element, right, regex))
            return false;
    }
    return true;
}

bool ComparisonNode::evaluate(const KeyValueCoding *object) const
{
    const QVariant left = m_left.value(object);

    // Points at the prepared constant to avoid a copy. rightValue and rightRegex are declared
    // outside the branch because `right` and `regex` may point into them until the end of the
    // method.
    const QVariant *right = &m_preparedRight;
    const QRegularExpression *regex = m_regex ? &*m_regex : nullptr;
    QVariant rightValue;
    std::optional<QRegularExpression> rightRegex;
    if (!m_right.isConstant()) {
        rightValue = prepared(m_right.value(object));
        right = &rightValue;
        // A pattern read from the object is compiled on each call, and its validity is known only
        // now, so an invalid one makes the comparison fail instead of reporting an error as
        // create() does.
        if (m_op == Operator::Matches && kindOf(rightValue) == Kind::String) {
            rightRegex = matchesExpression(stringOf(rightValue), m_options);
            if (!rightRegex->isValid())
                return false;
            regex = &*rightRegex;
        }
    }

    switch (m_modifier) {
    case Modifier::Direct:
        // Only a list that came from a key path is spread over its elements; a constant list goes
        // to test() as one value.
        if (!m_left.isConstant() && kindOf(left) == Kind::List) {
            // Membership is tried first, then a search inside each element: {"red", "dark blue"}
            // CONTAINS "blue" has no equal element but holds through the text "dark blue".
            if (m_op == Operator::Contains && test(left, *right, regex))
                return true;
            return anyOf(left, *right, regex);
        }
        return test(left, *right, regex);
    case Modifier::Any:
        // Nil is settled before anyOf(), which would treat it as a single value and let nil != 3
        // hold. ANY fails on nil, while ALL and NONE below hold.
        return kindOf(left) != Kind::Nil && anyOf(left, *right, regex);
    case Modifier::All:
        return kindOf(left) == Kind::Nil || allOf(left, *right, regex);
    case Modifier::None:
        return kindOf(left) == Kind::Nil || !anyOf(left, *right, regex);
    }
    return false;
}

QString ComparisonNode::format() const
{
    QString text;
    switch (m_modifier) {
    case Modifier::Direct:
        break;
    case Modifier::Any:
        text = QStringLiteral("ANY ");
        break;
    case Modifier::All:
        text = QStringLiteral("ALL ");
        break;
    case Modifier::None:
        text = QStringLiteral("NONE ");
        break;
    }
    text += m_left.format() + u' ' + operatorText(m_op);
    if (m_options.any()) {
        text += u'[';
        if (m_options.caseInsensitive)
            text += u'c';
        if (m_options.diacriticInsensitive)
            text += u'd';
        text += u']';
    }
    // Prints the right side as it was given, not m_preparedRight, so the text shows the spelling
    // from before any folding.
    return text + u' ' + m_right.format();
}

bool ComparisonNode::appendSql(SqlBuilder &builder) const
{
    // The SQL written here compares texts exactly and handles one column value at a time, so
    // folding and list modifiers stay in memory.
    if (m_modifier != Modifier::Direct || m_options.any())
        return false;

    const KeyPath *path = nullptr;
    const QVariant *constant = nullptr;
    Operator op = m_op;
    // The column may stand on either side, but swapping is allowed only for orderings and
    // equality: "a" IN path cannot be turned into path IN "a". Two paths or two constants are
    // refused. Without options the unprepared constant equals the prepared one, so it can be used
    // directly.
    if (!m_left.isConstant() && m_right.isConstant()) {
        path = &*m_left.path;
        constant = &m_right.constant;
    } else if (m_left.isConstant() && !m_right.isConstant() &&
               (isOrdering(op) || op == Operator::Equal || op == Operator::NotEqual)) {
        path = &*m_right.path;
        constant = &m_left.constant;
        op = mirrored(op);
    } else {
        return false;
    }
    if (path->hasCount() || path->isSelf())
        return false;
    const std::optional<QString> column = builder.columns(path->text());
    if (!column)
        return false;

    const Kind kind = kindOf(*constant);
    switch (op) {
    case Operator::Equal:
        return appendEquality(builder, *column, *constant);
    case Operator::NotEqual:
        // NOT around the typed equality gives 1 for a NULL column, just as nil != 3 holds in
        // memory; a plain <> would give NULL there.
        builder.sql += u"NOT (";
        if (!appendEquality(builder, *column, *constant))
            return false;
        builder.sql += u')';
        return true;
    case Operator::Less:
    case Operator::LessOrEqual:
    case Operator::Greater:
    case Operator::GreaterOrEqual:
        // Nil has no order with anything, so the test is a constant 0, which a surrounding NOT
        // turns into 1 as evaluate() would.
        if (kind == Kind::Nil) {
            builder.sql += u'0';
            return true;
        }
        return appendTypedTest(builder, *column, op, *constant);
    case Operator::In: {
        if (kind != Kind::List) {
            // Without a list IN never holds (the column holds no lists).
            if (kind == Kind::Object || kind == Kind::Other)
                return false;
            builder.sql += u'0';
            return true;
        }
        const QVariantList &elements = listOf(*constant);
        // No element can be equal, and the loop below would leave an empty pair of parentheses,
        // which is not valid SQL.
        if (elements.isEmpty()) {
            builder.sql += u'0';
            return true;
        }
        builder.sql += u'(';
        // Written as a chain of equalities instead of an SQL IN, so that each element gets its own
        // type test. For {1, nil} the second part is "column IS NULL", and only the 1 is bound.
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (i > 0)
                builder.sql += u" OR ";
            if (!appendEquality(builder, *column, elements.at(i)))
                return false;
        }
        builder.sql += u')';
        return true;
    }
    case Operator::Contains:
    case Operator::BeginsWith:
        // A number, date or nil on the right is no text to search for, so the test is a constant
        // 0. Objects, lists and unknown kinds are left to evaluate().
        if (kind != Kind::String) {
            if (kind == Kind::Object || kind == Kind::Other || kind == Kind::List)
                return false;
            builder.sql += u'0';
            return true;
        }
        // instr() answers the first occurrence, 1 for an empty needle, so both tests are exact.
        builder.sql += u"(typeof(" + *column + u") = 'text' AND instr(" + *column +
                       (op == Operator::Contains ? u", ?) > 0)" : u", ?) = 1)");
        // One value for the single '?'. With the needle "ab", instr() answers 2 for "xab", which
        // passes CONTAINS but not BEGINSWITH.
        builder.values.append(stringOf(*constant));
        return true;
    // The first occurrence says nothing about the end: "abab" ends with "ab", yet instr() answers
    // 1, so ENDSWITH has no such exact form here.
    case Operator::EndsWith:
    case Operator::Like:
    case Operator::Matches:
        return false;
    }
    return false;
}

} // namespace predicate
