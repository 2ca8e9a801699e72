#include "editing/search/SearchPredicates.h"

#include "model/DateParser.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QDateTime>
#include <QDebug>

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

QVariant fieldValue(const QVariantMap &values, const char *identifier, int index)
{
    const QVariantList fields = values.value(str(identifier)).toList();
    return index < fields.size() ? fields.at(index) : QVariant();
}

QString textValue(const QVariantMap &values, const char *identifier, int index = 0)
{
    return fieldValue(values, identifier, index).toString();
}

bool hasWord(const QString &text)
{
    return !text.split(QLatin1Char(' '), Qt::SkipEmptyParts).isEmpty();
}

// Collects clauses joined by " AND ".
class FilterBuilder {
public:
    void append(const QString &clause, const QVariantList &arguments)
    {
        if (clause.isEmpty())
            return;
        if (!m_filter.format.isEmpty())
            m_filter.format += str(" AND ");
        m_filter.format += clause;
        m_filter.arguments += arguments;
    }

    // A text group: word clauses on the keys, then the additional-name and note patterns, joined by
    // " OR " inside parentheses. Nothing when the text has no word.
    void textGroup(const QString &text, const QStringList &wordKeys, bool additionalNames)
    {
        if (!hasWord(text))
            return;
        QStringList alternatives;
        QVariantList arguments;
        for (const QString &key : wordKeys)
            alternatives.append(SearchPredicates::buildSearchComponentsString(key, text, arguments));
        const QString pattern = str("*") + text + str("*");
        if (additionalNames) {
            alternatives.append(str("(ANY additionalNames.fullAdditionalName like[cd] %@)"));
            arguments.append(pattern);
        }
        alternatives.append(str("(ANY notes.text like[cd] %@)"));
        arguments.append(pattern);
        append(str("(") + alternatives.join(str(" OR ")) + str(")"), arguments);
    }

    void words(const QString &key, const QString &text)
    {
        QVariantList arguments;
        const QString clause = SearchPredicates::buildSearchComponentsString(key, text, arguments);
        append(clause, arguments);
    }

    // One bound on each key (both must hold); nothing for a text the date parser cannot read.
    void bound(const QStringList &keys, const char *op, const QString &text)
    {
        const QDateTime date = text.isEmpty() ? QDateTime() : DateParser::dateFromString(text);
        if (!date.isValid())
            return;
        QStringList clauses;
        QVariantList arguments;
        for (const QString &key : keys) {
            clauses.append(key + QLatin1Char(' ') + QLatin1String(op) + str(" %@"));
            arguments.append(date);
        }
        append(clauses.join(str(" AND ")), arguments);
    }

    void range(const QStringList &keys, const QVariantMap &values, const char *identifier)
    {
        bound(keys, ">=", textValue(values, identifier, 0));
        bound(keys, "<=", textValue(values, identifier, 1));
    }

    void label(const QVariantMap &values, const char *identifier)
    {
        const QVariant label = fieldValue(values, identifier, 0);
        if (!label.isValid() || label.isNull())
            return;
        append(str("label == %@"), {label});
    }

    std::optional<SearchPredicates::Filter> result() const
    {
        if (m_filter.format.isEmpty())
            return std::nullopt;
        return m_filter;
    }

private:
    SearchPredicates::Filter m_filter;
};

const QStringList familyNameKeys{str("man.fullName"), str("woman.fullName"), str("stringWithAllChildNames")};

} // namespace

std::optional<Predicate> SearchPredicates::Filter::predicate() const
{
    Result<Predicate> parsed = Predicate::parse(format, arguments);
    if (!parsed) {
        qWarning().noquote() << "Search filter does not parse:" << parsed.error();
        return std::nullopt;
    }
    return *parsed;
}

QString SearchPredicates::buildSearchComponentsString(const QString &key, const QString &text, QVariantList &arguments)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    QStringList pieces;
    for (const QString &word : words) {
        pieces.append(key + str(" CONTAINS[cd] %@"));
        arguments.append(word);
    }
    return str("(") + pieces.join(str(" AND ")) + str(")");
}

QList<std::pair<QString, std::optional<SearchPredicates::Filter>>>
SearchPredicates::filtersForMode(int mode, const QVariantMap &values)
{
    QList<std::pair<QString, std::optional<Filter>>> filters;
    const auto persons = [&] {
        FilterBuilder builder;
        if (mode == All) {
            builder.textGroup(textValue(values, "All_Text"), {str("fullName")}, true);
            builder.range({str("cached_birthDateAsDate")}, values, "All_DateRange");
            builder.label(values, "All_Label");
        } else {
            builder.textGroup(textValue(values, "Persons_Name"), {str("fullName")}, true);
            builder.range({str("cached_birthDateAsDate")}, values, "Persons_BirthDateRange");
            builder.words(str("birthPlace"), textValue(values, "Persons_BirthPlace"));
            builder.range({str("cached_deathDateAsDate")}, values, "Persons_DeathDateRange");
            builder.words(str("deathPlace"), textValue(values, "Persons_DeathPlace"));
            builder.label(values, "Persons_Label");
        }
        filters.append({str("Person"), builder.result()});
    };
    const auto families = [&] {
        FilterBuilder builder;
        if (mode == All) {
            builder.textGroup(textValue(values, "All_Text"), familyNameKeys, false);
            builder.range({str("man.cached_birthDateAsDate"), str("woman.cached_birthDateAsDate")}, values,
                          "All_DateRange");
            builder.label(values, "All_Label");
        } else {
            builder.textGroup(textValue(values, "Families_Name"), familyNameKeys, false);
            builder.range({str("marriageDateAsDate")}, values, "Families_MarriageDateRange");
            builder.words(str("marriagePlace"), textValue(values, "Families_MarriagePlace"));
            builder.label(values, "Families_Label");
        }
        filters.append({str("Family"), builder.result()});
    };
    const auto sources = [&] {
        FilterBuilder builder;
        if (mode == All) {
            builder.textGroup(textValue(values, "All_Text"), {str("title")}, false);
            builder.range({str("dateAsDate")}, values, "All_DateRange");
            builder.label(values, "All_Label");
        } else {
            builder.textGroup(textValue(values, "Sources_Title"), {str("title")}, false);
            builder.words(str("referenceNumber"), textValue(values, "Sources_ReferenceNumber"));
            builder.words(str("place"), textValue(values, "Sources_Place"));
            builder.words(str("author"), textValue(values, "Sources_Author"));
            builder.range({str("dateAsDate")}, values, "Sources_DateRange");
            builder.label(values, "Sources_Label");
        }
        filters.append({str("Source"), builder.result()});
    };
    switch (mode) {
    case All:
        persons();
        families();
        sources();
        break;
    case Persons:
        persons();
        break;
    case Families:
        families();
        break;
    case Sources:
        sources();
        break;
    default:
        break;
    }
    return filters;
}

QList<ManagedObject *> SearchPredicates::objectsOfType(ObjectContext &context, const QString &entityName,
                                                       const std::optional<Predicate> &predicate)
{
    if (!predicate)
        return {};
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(entityName));
    if (!fetched)
        return {};
    QList<ManagedObject *> result;
    for (ManagedObject *object : fetched.value()) {
        if (predicate->evaluate(object))
            result.append(object);
    }
    return result;
}

QList<ManagedObject *> SearchPredicates::search(ObjectContext &context, int mode, const QVariantMap &values)
{
    QList<ManagedObject *> found;
    for (const auto &[entity, filter] : filtersForMode(mode, values)) {
        if (filter)
            found += objectsOfType(context, entity, filter->predicate());
    }
    return found;
}
