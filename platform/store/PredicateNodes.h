#pragma once
// The parsed form of a Predicate: an immutable tree of nodes. Internal to platform/store; the parser
// builds it, Predicate owns its root and shares it between copies.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KeyValueCoding;
struct SqlWhere;

namespace predicate {

using ColumnLookup = std::function<std::optional<QString>(const QString &keyPath)>;

// A key path split once into its steps, so that evaluation builds no strings. Walks exactly as
// KeyValueCoding::valueForKeyPath does (mapping over to-many steps), plus "@count" steps. Without
// keys it is SELF, the object itself.
class KeyPath final {
public:
    explicit KeyPath(const QStringList &keys);

    const QString &text() const { return m_text; }
    bool hasCount() const { return m_hasCount; }
    bool isSelf() const { return m_steps.empty(); }
    QVariant value(const KeyValueCoding *object) const;

private:
    struct Step {
        QString key;
        bool count = false;
    };
    QVariant walk(QVariant current, size_t from) const;

    std::vector<Step> m_steps;
    QString m_text;
    bool m_hasCount = false;
};

struct Expression {
    QVariant constant; // when `path` is empty
    std::optional<KeyPath> path;

    bool isConstant() const { return !path.has_value(); }
    QVariant value(const KeyValueCoding *object) const;
    QString format() const;
};

enum class Operator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    In,
    BeginsWith,
    EndsWith,
    Contains,
    Like,
    Matches
};
enum class Modifier { Direct, Any, All, None };

struct Options {
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
    bool any() const { return caseInsensitive || diacriticInsensitive; }
};

struct SqlBuilder {
    const ColumnLookup &columns;
    QString sql;
    QVariantList values;
};

class Node {
public:
    virtual ~Node() = default;
    virtual bool evaluate(const KeyValueCoding *object) const = 0;
    virtual QString format() const = 0;
    // Appends a boolean SQL expression that is never NULL (so NOT stays exact); false when this node
    // cannot run in SQLite exactly as evaluate() does.
    virtual bool appendSql(SqlBuilder &builder) const = 0;
    virtual bool isCompound() const { return false; }
};

class ConstantNode final : public Node {
public:
    explicit ConstantNode(bool value) : m_value(value) {}
    bool evaluate(const KeyValueCoding *) const override { return m_value; }
    QString format() const override;
    bool appendSql(SqlBuilder &builder) const override;

private:
    bool m_value;
};

class NotNode final : public Node {
public:
    explicit NotNode(std::unique_ptr<const Node> operand) : m_operand(std::move(operand)) {}
    bool evaluate(const KeyValueCoding *object) const override { return !m_operand->evaluate(object); }
    QString format() const override;
    bool appendSql(SqlBuilder &builder) const override;

private:
    std::unique_ptr<const Node> m_operand;
};

class CompoundNode final : public Node {
public:
    enum class Type { And, Or };
    CompoundNode(Type type, std::vector<std::unique_ptr<const Node>> operands);
    bool evaluate(const KeyValueCoding *object) const override;
    QString format() const override;
    bool appendSql(SqlBuilder &builder) const override;
    bool isCompound() const override { return true; }

private:
    Type m_type;
    std::vector<std::unique_ptr<const Node>> m_operands;
};

class ComparisonNode final : public Node {
    struct Key {
        explicit Key() = default;
    };

public:
    // Prepares constant right sides once (folded texts, a compiled pattern). Answers nullptr and sets
    // `error` when a constant MATCHES pattern is not a valid regular expression.
    static std::unique_ptr<ComparisonNode> create(Expression left, Operator op, Modifier modifier,
                                                  Options options, Expression right, QString &error);
    // Only create() can make the key, so no node escapes unprepared.
    ComparisonNode(Key, Expression left, Operator op, Modifier modifier, Options options, Expression right);

    bool evaluate(const KeyValueCoding *object) const override;
    QString format() const override;
    bool appendSql(SqlBuilder &builder) const override;

private:
    // The right side as the tests expect it: texts folded by the options, list elements too.
    QVariant prepared(const QVariant &right) const;
    QString folded(const QString &text) const;
    bool test(const QVariant &left, const QVariant &right, const QRegularExpression *regex) const;
    bool anyOf(const QVariant &left, const QVariant &right, const QRegularExpression *regex) const;
    bool allOf(const QVariant &left, const QVariant &right, const QRegularExpression *regex) const;
    bool equalFolded(const QVariant &left, const QVariant &right) const;
    std::optional<int> orderFolded(const QVariant &left, const QVariant &right) const;

    Expression m_left;
    Expression m_right;
    Operator m_op;
    Modifier m_modifier;
    Options m_options;
    QVariant m_preparedRight;                  // for a constant right side
    std::optional<QRegularExpression> m_regex; // for MATCHES with a constant pattern
};

// The regular expression MATCHES uses for `pattern` (already folded as the options ask).
QRegularExpression matchesExpression(const QString &pattern, const Options &options);

// LIKE matching: "*" any run (also none), "?" one character (a surrogate pair counts as one).
bool likeMatches(QStringView text, QStringView pattern);

} // namespace predicate
