/*
 * Runs a filter by handing each request to the root of a shared, immutable node tree, which
 * parse() obtains from the parser together with any error.
 */
#include "platform/store/Predicate.h"

#include "platform/store/PredicateNodes.h"
#include "platform/store/PredicateParser.h"

Predicate::Predicate(std::shared_ptr<const predicate::Node> root) : m_root(std::move(root)) {}

Result<Predicate> Predicate::parse(const QString &format, const QVariantList &arguments)
{
    Result<std::shared_ptr<const predicate::Node>> root = predicate::parseFormat(format, arguments);
    if (!root)
        return Error{root.error()};
    return Predicate(std::move(root).value());
}

bool Predicate::evaluate(const KeyValueCoding *object) const
{
    return m_root->evaluate(object);
}

QString Predicate::format() const
{
    return m_root->format();
}

std::optional<SqlWhere>
Predicate::toSql(const std::function<std::optional<QString>(const QString &keyPath)> &columnForKeyPath) const
{
    predicate::SqlBuilder builder{columnForKeyPath, {}, {}};
    // A refusal can come after part of the text was appended, so the whole builder is dropped and
    // the caller never sees a half-written clause.
    if (!m_root->appendSql(builder))
        return std::nullopt;
    return SqlWhere{builder.sql, builder.values};
}
