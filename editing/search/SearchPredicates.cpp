#include "editing/search/SearchPredicates.h"

#include "editing/search/SearchContent.h"
#include "model/DateParser.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/TextFolding.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QVariant fieldValue(const QVariantMap &values, const char *identifier, int index)
{
    const QVariantList fields = values.value(QString::fromLatin1(identifier)).toList();
    return index < fields.size() ? fields.at(index) : QVariant();
}

QString textValue(const QVariantMap &values, const char *identifier, int index = 0)
{
    return fieldValue(values, identifier, index).toString();
}

QStringList wordsOf(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool hasWord(const QString &text)
{
    return !wordsOf(text).isEmpty();
}

QString folded(const QString &text)
{
    return foldForComparison(text, true, true);
}

std::optional<Predicate> parsed(const QString &format, const QVariantList &arguments)
{
    Result<Predicate> predicate = Predicate::parse(format, arguments);
    if (!predicate)
        return std::nullopt;
    return *std::move(predicate);
}

} // namespace

// The clauses of a filter as the search tests them: each holds exactly where its part of the
// predicate holds, but reads the common forms directly (a text folded once for all its words, a
// date as its time, only the members of a to-many) instead of through the predicate evaluator.
struct SearchPredicates::Clause {
    enum class Kind {
        Words,   // "(K CONTAINS[cd] w1 AND K CONTAINS[cd] w2 …)"
        Members, // "(ANY R.K like[cd] p)": R a stored to-many, the member test "K like[cd] p"
        Bound,   // "K >= date" or "K <= date"
        Test,    // any other clause, tested by its own predicate
        AnyOf,   // "(A OR B …)"
    };
    Kind kind = Kind::Test;
    QString keyPath;                  // Words, Bound, Members (the to-many)
    QStringList foldedWords;          // Words, as the predicate folds its arguments
    std::optional<Predicate> test;    // Members (per member), Test
    bool atLeast = false;             // Bound: ">=", else "<="
    qint64 time = 0;                  // Bound
    std::vector<Clause> alternatives; // AnyOf
    int slot = -1;                    // Words, Bound: index into the derived values, see assignSlots

    // The derived values of the clauses' slots for the tested object; a null entry (no kept list,
    // or a key not read from the object's own attributes) works the value out each time.
    using Slots = std::vector<SearchContent::Derived *>;

    bool holds(const ManagedObject *object, const Slots &slots) const
    {
        switch (kind) {
        case Kind::Words: {
            SearchContent::Derived scratch;
            SearchContent::Derived &value = derived(slots, scratch);
            if (value.state == SearchContent::Derived::State::Unknown) {
                // CONTAINS holds only between texts.
                const QVariant read = object->valueForKeyPath(keyPath);
                if (read.metaType().id() == QMetaType::QString) {
                    value.text = folded(*static_cast<const QString *>(read.constData()));
                    value.state = SearchContent::Derived::State::Present;
                } else {
                    value.state = SearchContent::Derived::State::Absent;
                }
            }
            if (value.state == SearchContent::Derived::State::Absent)
                return false;
            // An empty word is in every text.
            return std::all_of(foldedWords.cbegin(), foldedWords.cend(),
                               [&value](const QString &word) { return value.text.contains(word); });
        }
        case Kind::Members: {
            const std::vector<ManagedObject *> *members = object->membersForKey(keyPath);
            return members &&
                   std::any_of(members->cbegin(), members->cend(),
                               [this](const ManagedObject *member) { return test->evaluate(member); });
        }
        case Kind::Bound: {
            SearchContent::Derived scratch;
            SearchContent::Derived &value = derived(slots, scratch);
            if (value.state == SearchContent::Derived::State::Unknown) {
                // Nil and invalid dates are neither before nor after anything. A local time's
                // conversion asks the C library, which looks at the time-zone file each time.
                const QVariant read = object->valueForKeyPath(keyPath);
                const QDateTime date =
                    read.metaType().id() == QMetaType::QDateTime ? read.toDateTime() : QDateTime();
                if (date.isValid()) {
                    value.time = date.toMSecsSinceEpoch();
                    value.state = SearchContent::Derived::State::Present;
                } else {
                    value.state = SearchContent::Derived::State::Absent;
                }
            }
            if (value.state == SearchContent::Derived::State::Absent)
                return false;
            return atLeast ? value.time >= time : value.time <= time;
        }
        case Kind::Test:
            return test->evaluate(object);
        case Kind::AnyOf:
            return std::any_of(
                alternatives.cbegin(), alternatives.cend(),
                [object, &slots](const Clause &clause) { return clause.holds(object, slots); });
        }
        return false;
    }

    SearchContent::Derived &derived(const Slots &slots, SearchContent::Derived &scratch) const
    {
        SearchContent::Derived *kept = slot >= 0 ? slots[size_t(slot)] : nullptr;
        return kept ? *kept : scratch;
    }

    // Gives the Words and Bound clauses their slots and names, in order.
    void assignSlots(QStringList &names)
    {
        if (kind == Kind::Words || kind == Kind::Bound) {
            slot = int(names.size());
            names.append((kind == Kind::Words ? u"folded "_s : u"time "_s) + keyPath);
        }
        for (Clause &alternative : alternatives)
            alternative.assignSlots(names);
    }

    bool testable() const
    {
        if ((kind == Kind::Members || kind == Kind::Test) && !test)
            return false;
        return std::all_of(alternatives.cbegin(), alternatives.cend(),
                           [](const Clause &c) { return c.testable(); });
    }

    // Cheap and selective tests first; the clauses are joined by AND, so the order changes nothing.
    int cost() const
    {
        switch (kind) {
        case Kind::Bound:
            return 0;
        case Kind::Words:
            return 1;
        case Kind::Test:
            return 2;
        default:
            return 3;
        }
    }
};

namespace {

using Clause = SearchPredicates::Clause;

Clause wordsClause(const QString &key, const QStringList &words)
{
    Clause clause;
    clause.kind = Clause::Kind::Words;
    clause.keyPath = key;
    for (const QString &word : words)
        clause.foldedWords.append(folded(word));
    return clause;
}

Clause membersClause(const QString &toMany, const QString &key, const QString &pattern)
{
    Clause clause;
    clause.kind = Clause::Kind::Members;
    clause.keyPath = toMany;
    clause.test = parsed(key + u" like[cd] %@"_s, {pattern});
    return clause;
}

// Collects clauses joined by " AND ", as predicate text and as clauses to test.
class FilterBuilder {
public:
    void append(const QString &clause, const QVariantList &arguments, std::vector<Clause> clauses)
    {
        if (clause.isEmpty())
            return;
        for (const Clause &part : clauses)
            m_testable = m_testable && part.testable();
        if (!m_filter.format.isEmpty())
            m_filter.format += u" AND "_s;
        m_filter.format += clause;
        m_filter.arguments += arguments;
        for (Clause &part : clauses)
            m_clauses.push_back(std::move(part));
    }

    // A text group: word clauses on the keys, then the additional-name and note patterns, joined by
    // " OR " inside parentheses. Nothing when the text has no word.
    void textGroup(const QString &text, const QStringList &wordKeys, bool additionalNames)
    {
        if (!hasWord(text))
            return;
        QStringList alternatives;
        QVariantList arguments;
        Clause group;
        group.kind = Clause::Kind::AnyOf;
        for (const QString &key : wordKeys) {
            alternatives.append(SearchPredicates::buildSearchComponentsString(key, text, arguments));
            group.alternatives.push_back(wordsClause(key, wordsOf(text)));
        }
        const QString pattern = u"*"_s + text + u"*"_s;
        if (additionalNames) {
            alternatives.append(u"(ANY additionalNames.fullAdditionalName like[cd] %@)"_s);
            arguments.append(pattern);
            group.alternatives.push_back(
                membersClause(u"additionalNames"_s, u"fullAdditionalName"_s, pattern));
        }
        alternatives.append(u"(ANY notes.text like[cd] %@)"_s);
        arguments.append(pattern);
        group.alternatives.push_back(membersClause(u"notes"_s, u"text"_s, pattern));
        append(u"("_s + alternatives.join(u" OR "_s) + u")"_s, arguments, {std::move(group)});
    }

    void words(const QString &key, const QString &text)
    {
        QVariantList arguments;
        const QString clause = SearchPredicates::buildSearchComponentsString(key, text, arguments);
        append(clause, arguments, {wordsClause(key, wordsOf(text))});
    }

    // One bound on each key (both must hold); nothing for a text the date parser cannot read. An
    // upper bound takes in the whole period the text names: "1852" runs through 31 December.
    void bound(const QStringList &keys, const char *op, const QString &text)
    {
        QDateTime date = text.isEmpty() ? QDateTime() : DateParser::dateFromString(text);
        if (!date.isValid())
            return;
        if (op[0] == '<')
            date = SearchPredicates::endOfPeriod(text, date);
        QStringList clauses;
        QVariantList arguments;
        std::vector<Clause> bounds;
        for (const QString &key : keys) {
            clauses.append(key + QLatin1Char(' ') + QLatin1String(op) + u" %@"_s);
            arguments.append(date);
            Clause bound;
            bound.kind = Clause::Kind::Bound;
            bound.keyPath = key;
            bound.atLeast = op[0] == '>';
            bound.time = date.toMSecsSinceEpoch();
            bounds.push_back(std::move(bound));
        }
        append(clauses.join(u" AND "_s), arguments, std::move(bounds));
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
        Clause test;
        test.test = parsed(u"label == %@"_s, {label});
        append(u"label == %@"_s, {label}, {std::move(test)});
    }

    std::optional<SearchPredicates::Filter> result()
    {
        if (m_filter.format.isEmpty())
            return std::nullopt;
        std::stable_sort(m_clauses.begin(), m_clauses.end(),
                         [](const Clause &a, const Clause &b) { return a.cost() < b.cost(); });
        // A clause whose own predicate did not parse leaves the whole filter to its predicate.
        for (Clause &clause : m_clauses)
            clause.assignSlots(m_filter.derivedNames);
        if (m_testable)
            m_filter.clauses = std::make_shared<const std::vector<Clause>>(std::move(m_clauses));
        m_clauses = {};
        return m_filter;
    }

private:
    SearchPredicates::Filter m_filter;
    std::vector<Clause> m_clauses;
    bool m_testable = true;
};

// Whether the key's value comes from the object's own stored attributes alone, so that a kept value
// stays right until a change names the object. The person's name is composed into its own
// cached_fullName; a key path through a relationship or a derived value over other objects
// (the children's names) is never kept.
bool readsOwnAttributesOnly(const ObjectModel &model, const EntityDescription &entity, const QString &keyPath)
{
    if (entity.attribute(keyPath))
        return true;
    const EntityDescription *person = model.entity(u"Person"_s);
    return keyPath == u"fullName"_s && person && entity.isKindOf(person);
}

const QStringList familyNameKeys{u"man.fullName"_s, u"woman.fullName"_s, u"stringWithAllChildNames"_s};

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

QString SearchPredicates::buildSearchComponentsString(const QString &key, const QString &text,
                                                      QVariantList &arguments)
{
    const QStringList words = wordsOf(text);
    if (words.isEmpty())
        return {};
    QStringList pieces;
    for (const QString &word : words) {
        pieces.append(key + u" CONTAINS[cd] %@"_s);
        arguments.append(word);
    }
    return u"("_s + pieces.join(u" AND "_s) + u")"_s;
}

QList<std::pair<QString, std::optional<SearchPredicates::Filter>>>
SearchPredicates::filtersForMode(int mode, const QVariantMap &values)
{
    QList<std::pair<QString, std::optional<Filter>>> filters;
    const auto persons = [&] {
        FilterBuilder builder;
        if (mode == All) {
            builder.textGroup(textValue(values, "All_Text"), {u"fullName"_s}, true);
            builder.range({u"cached_birthDateAsDate"_s}, values, "All_DateRange");
            builder.label(values, "All_Label");
        } else {
            builder.textGroup(textValue(values, "Persons_Name"), {u"fullName"_s}, true);
            builder.range({u"cached_birthDateAsDate"_s}, values, "Persons_BirthDateRange");
            builder.words(u"birthPlace"_s, textValue(values, "Persons_BirthPlace"));
            builder.range({u"cached_deathDateAsDate"_s}, values, "Persons_DeathDateRange");
            builder.words(u"deathPlace"_s, textValue(values, "Persons_DeathPlace"));
            builder.label(values, "Persons_Label");
        }
        filters.append({u"Person"_s, builder.result()});
    };
    const auto families = [&] {
        FilterBuilder builder;
        if (mode == All) {
            builder.textGroup(textValue(values, "All_Text"), familyNameKeys, false);
            builder.range({u"man.cached_birthDateAsDate"_s, u"woman.cached_birthDateAsDate"_s}, values,
                          "All_DateRange");
            builder.label(values, "All_Label");
        } else {
            builder.textGroup(textValue(values, "Families_Name"), familyNameKeys, false);
            builder.range({u"marriageDateAsDate"_s}, values, "Families_MarriageDateRange");
            builder.words(u"marriagePlace"_s, textValue(values, "Families_MarriagePlace"));
            builder.label(values, "Families_Label");
        }
        filters.append({u"Family"_s, builder.result()});
    };
    const auto sources = [&] {
        FilterBuilder builder;
        if (mode == All) {
            builder.textGroup(textValue(values, "All_Text"), {u"title"_s}, false);
            builder.range({u"dateAsDate"_s}, values, "All_DateRange");
            builder.label(values, "All_Label");
        } else {
            builder.textGroup(textValue(values, "Sources_Title"), {u"title"_s}, false);
            builder.words(u"referenceNumber"_s, textValue(values, "Sources_ReferenceNumber"));
            builder.words(u"place"_s, textValue(values, "Sources_Place"));
            builder.words(u"author"_s, textValue(values, "Sources_Author"));
            builder.range({u"dateAsDate"_s}, values, "Sources_DateRange");
            builder.label(values, "Sources_Label");
        }
        filters.append({u"Source"_s, builder.result()});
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
    QList<ManagedObject *> result;
    for (ManagedObject *object : SearchContent::objectsOfEntity(context, entityName)) {
        if (predicate->evaluate(object))
            result.append(object);
    }
    return result;
}

QList<ManagedObject *> SearchPredicates::objectsMatching(ObjectContext &context, const QString &entityName,
                                                         const Filter &filter)
{
    if (!filter.clauses)
        return objectsOfType(context, entityName, filter.predicate());
    const std::vector<Clause> &clauses = *filter.clauses;
    const QList<ManagedObject *> objects = SearchContent::objectsOfEntity(context, entityName);
    std::vector<std::vector<SearchContent::Derived> *> columns;
    const EntityDescription *entity = context.model().entity(entityName);
    for (const QString &name : filter.derivedNames) {
        const QString keyPath = name.section(QLatin1Char(' '), 1);
        columns.push_back(entity && readsOwnAttributesOnly(context.model(), *entity, keyPath)
                              ? SearchContent::derivedValues(context, entityName, name)
                              : nullptr);
    }
    Clause::Slots slots(columns.size(), nullptr);
    QList<ManagedObject *> result;
    for (qsizetype index = 0; index < objects.size(); ++index) {
        for (size_t slot = 0; slot < columns.size(); ++slot)
            slots[slot] = columns[slot] ? &(*columns[slot])[size_t(index)] : nullptr;
        ManagedObject *object = objects.at(index);
        if (std::all_of(clauses.cbegin(), clauses.cend(),
                        [object, &slots](const Clause &clause) { return clause.holds(object, slots); }))
            result.append(object);
    }
    return result;
}

QList<ManagedObject *> SearchPredicates::search(ObjectContext &context, int mode, const QVariantMap &values)
{
    QList<ManagedObject *> found;
    for (const auto &[entity, filter] : filtersForMode(mode, values)) {
        if (filter)
            found += objectsMatching(context, entity, *filter);
    }
    return found;
}

QDateTime SearchPredicates::endOfPeriod(const QString &text, const QDateTime &date)
{
    QString rest = text.trimmed();
    if (const std::optional<QString> prefix = DateParser::getPrefixFromDateString(rest))
        rest = rest.mid(prefix->size()).trimmed();
    QDate last = date.date();
    const bool yearAlone =
        !rest.isEmpty() && std::all_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isDigit(); });
    if (yearAlone)
        last = QDate(last.year(), 12, 31);
    else if (!DateParser::dateFromStringOnlyParseFullDates(text, true).isValid())
        last = QDate(last.year(), last.month(), last.daysInMonth()); // a month and a year
    return QDateTime(last.addDays(1), QTime(0, 0), date.timeZone()).addMSecs(-1);
}
