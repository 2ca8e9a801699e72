/*
 * Repairs a document in bulk: each repair fetches objects from the context, decides object by
 * object whether it applies, and writes through the model's setters or the context's deletion. The
 * finding functions only read, and their lists have the form the matching changing function takes:
 * emptyEntries with removeEntries, genderSwitchedFamilies with switchFamilies. The changing
 * functions open a ChangeGroup before their first write and keep it until they return, so its
 * destructor closes the undo group on every way out. Nothing is remembered between calls; the date
 * and name repairs hand back counters instead.
 */
#include "editing/maintenance/DatabaseMaintenanceTools.h"

#include "model/BaseObject.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// A format that does not parse and a fetch that fails both give an empty list, so a caller cannot
// tell them from a search without matches. An empty format fetches every object of the entity.
QList<ManagedObject *> fetch(ObjectContext &context, const QString &entity, const QString &format = {})
{
    FetchRequest request(entity);
    if (!format.isEmpty()) {
        Result<Predicate> predicate = Predicate::parse(format);
        if (!predicate)
            return {};
        request.setPredicate(*predicate);
    }
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(request);
    return fetched ? fetched.value() : QList<ManagedObject *>();
}

// One undo group around a tool's change, and the change notification after it.
class ChangeGroup {
public:
    explicit ChangeGroup(ObjectContext &context) : m_context(context)
    {
        // The context may have no undo manager; the changes then run without a group.
        if (UndoManager *undo = m_context.undoManager())
            undo->beginUndoGrouping();
    }
    ~ChangeGroup()
    {
        // Pending changes are processed while the group is still open, so undo steps registered by
        // that work fall inside it. Ending the group first would leave them outside.
        m_context.processPendingChanges();
        if (UndoManager *undo = m_context.undoManager())
            undo->endUndoGrouping();
    }
    // A copy would end the same undo group a second time in its destructor.
    ChangeGroup(const ChangeGroup &) = delete;
    ChangeGroup &operator=(const ChangeGroup &) = delete;

private:
    ObjectContext &m_context;
};

std::optional<QString> rewrittenSingleDate(const QString &text, const QString &format)
{
    const QDateTime date = DateParser::dateFromStringOnlyParseFullDates(text, true);
    if (!date.isValid())
        return std::nullopt;
    const QString formatted = DateParser::stringFromDate(date, format);
    if (formatted.isEmpty())
        return std::nullopt;
    // The formatted text holds only the date, so the qualifier is put back in front: with prefix
    // "ABT" and formatted date "03.05.1900" the result is "ABT 03.05.1900".
    const std::optional<QString> prefix = DateParser::getPrefixFromDateString(text);
    if (prefix && !prefix->isEmpty())
        return *prefix + QLatin1Char(' ') + formatted;
    return formatted;
}

} // namespace

bool DatabaseMaintenanceTools::eventStatesAFact(const Event &event)
{
    // Only the generic kinds say nothing by being there; a marriage without date or place is still
    // the record that the couple married.
    static const QString genericKinds[] = {u"_PersonEvent_GenericEvent"_s, u"_FamilyEvent_OtherEvent"_s};
    if (std::find(std::begin(genericKinds), std::end(genericKinds), event.eventKey()) ==
        std::end(genericKinds))
        return true;
    // One filled field of the four is enough for a generic event; its date and place are not
    // looked at here.
    return !event.userDescription().isEmpty() || !event.cause().isEmpty() || !event.address().isEmpty() ||
           !event.agency().isEmpty();
}

QList<BaseObject *> DatabaseMaintenanceTools::emptyEntries(ObjectContext &context)
{
    QList<BaseObject *> entries;
    for (ManagedObject *object : fetch(context, u"BaseObject"_s, u"isEmpty == 1"_s)) {
        if (const auto *event = dynamic_cast<const Event *>(object); event && eventStatesAFact(*event))
            continue;
        if (auto *entry = dynamic_cast<BaseObject *>(object))
            entries.append(entry);
    }
    return entries;
}

void DatabaseMaintenanceTools::removeEntries(ObjectContext &context, const QList<BaseObject *> &entries)
{
    // The list may be older than the document's present state, so null, deleted and foreign
    // entries are passed over. The pointers must still refer to existing objects, because the
    // entry itself is asked.
    ChangeGroup group(context);
    for (BaseObject *entry : entries) {
        // A cascade from an earlier deletion may have taken this one already.
        if (entry && !entry->isDeleted() && entry->context() == &context) {
            // Nothing refuses the deletion: no entity of the model has a deny rule.
            (void)context.deleteObject(entry);
        }
    }
}

QStringList DatabaseMaintenanceTools::fullDateFormats()
{
    QStringList formats;
    for (const QVariant &entry : DateParser::dateFormats()) {
        const QString format = entry.toMap().value(DateParser::formatStringKey()).toString();
        // The test is case-sensitive: "dd.MM.yyyy" passes, "MM/yyyy" lacks the day and is left
        // out, and a small "m" does not count as a month.
        if (format.contains(QLatin1Char('d')) && format.contains(QLatin1Char('M')) &&
            format.contains(QLatin1Char('y')))
            formats.append(format);
    }
    return formats;
}

QList<Event *> DatabaseMaintenanceTools::eventsWithUnreadableDates(ObjectContext &context)
{
    QList<Event *> events;
    for (ManagedObject *object : fetch(context, u"Event"_s, u"date != NULL"_s)) {
        auto *event = dynamic_cast<Event *>(object);
        if (event && !event->hasValidDate())
            events.append(event);
    }
    return events;
}

std::optional<QString> DatabaseMaintenanceTools::rewrittenDateText(const QString &text, const QString &format)
{
    // Only a range prefix needs the splitting below; other texts, qualified or not, are rewritten
    // as one date. The prefix length later serves as an offset, so the prefix has to stand at the
    // very start of the text.
    const std::optional<QString> prefix = DateParser::getPrefixFromDateString(text);
    if (!prefix || prefix->isEmpty() || !DateParser::isDateRangePrefix(*prefix))
        return rewrittenSingleDate(text, format);
    // A range keeps both ends: each is rewritten on its own, never the whole collapsed to one date.
    const QString remainder = text.mid(prefix->size()).trimmed();
    // For "BET 1 JAN 1900 AND 3 MAR 1901" the remainder splits into "1 JAN 1900" and "3 MAR 1901",
    // and the joint becomes " AND ". The word is captured as written, so a small "and" stays
    // small.
    static const QRegularExpression separator(u"\\s+(AND|TO)\\s+"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = separator.match(remainder);
    QStringList ends;
    QString joint;
    if (match.hasMatch()) {
        ends = {remainder.left(match.capturedStart()), remainder.mid(match.capturedEnd())};
        joint = QLatin1Char(' ') + match.captured(1) + QLatin1Char(' ');
    } else {
        // A range with a single end, such as "FROM 1 JAN 1900", has no joining word; join then
        // adds nothing.
        ends = {remainder};
    }
    QStringList rewritten;
    for (const QString &end : std::as_const(ends)) {
        // One end that is no full date gives up the whole range, so a half-rewritten text is never
        // stored.
        const std::optional<QString> part = rewrittenSingleDate(end, format);
        if (!part)
            return std::nullopt;
        rewritten.append(*part);
    }
    return *prefix + QLatin1Char(' ') + rewritten.join(joint);
}

// Each event with a date text raises exactly one of the four counters, so their sum is the number
// of events examined. Only the changed ones are written.
DatabaseMaintenanceTools::DateCounts DatabaseMaintenanceTools::adjustDateFormat(ObjectContext &context,
                                                                                const QString &format)
{
    DateCounts counts;
    ChangeGroup group(context);
    for (ManagedObject *object : fetch(context, u"Event"_s, u"date != NULL"_s)) {
        auto *event = dynamic_cast<Event *>(object);
        if (!event)
            continue;
        const QString text = event->date();
        const std::optional<QString> rewritten = rewrittenDateText(text, format);
        if (!rewritten) {
            // The text was refused as a full date, so it is read again with the flag off to tell a
            // partial date from an unreadable one.
            if (DateParser::dateFromStringOnlyParseFullDates(text, false).isValid())
                ++counts.partial;
            else
                ++counts.failed;
            continue;
        }
        // As the date alone is compared, a qualified date (a range too) is always written back.
        const std::optional<QString> prefix = DateParser::getPrefixFromDateString(text);
        if ((!prefix || prefix->isEmpty()) && *rewritten == text) {
            ++counts.unchanged;
            continue;
        }
        event->setDate(*rewritten);
        ++counts.changed;
    }
    return counts;
}

QString DatabaseMaintenanceTools::recased(const QString &text, int rule)
{
    switch (rule) {
    case 1: {
        // A word is a run between blanks, tabs and line ends: its first letter up, the rest down.
        QString result = text.toLower();
        // Only white space starts a new word: "anna VON berg" becomes "Anna Von Berg", but
        // "jean-luc" becomes "Jean-luc" and "McDonald" becomes "Mcdonald".
        bool wordStart = true;
        for (qsizetype i = 0; i < result.size(); ++i) {
            const QChar c = result.at(i);
            if (c.isSpace()) {
                wordStart = true;
            } else if (wordStart) {
                const QString upper = QString(c).toUpper();
                // Some letters grow when raised, as "ß" becomes "SS"; such a letter stays as it
                // is, because one position can take only one character.
                if (upper.size() == 1)
                    result[i] = upper.front();
                // The first character ends the word start even if it is no letter, so "(anna"
                // keeps its small "a".
                wordStart = false;
            }
        }
        return result;
    }
    case 2:
        return text.toUpper();
    case 3:
        return text.toLower();
    default:
        return text;
    }
}

// The position links a key to its rule: rules[i] is applied to nameKeys()[i], so a new order here
// would shift the caller's rules to other name parts.
const std::array<QString, 5> &DatabaseMaintenanceTools::nameKeys()
{
    static const std::array<QString, 5> keys{u"firstName"_s, u"lastName"_s, u"nameMiddle"_s, u"namePrefix"_s,
                                             u"nameSuffix"_s};
    return keys;
}

DatabaseMaintenanceTools::NameCounts
DatabaseMaintenanceTools::adjustNameFormat(ObjectContext &context, const std::array<int, 5> &rules)
{
    NameCounts counts;
    ChangeGroup group(context);
    QList<ManagedObject *> objects = fetch(context, u"Person"_s);
    objects += fetch(context, u"AdditionalName"_s);
    for (ManagedObject *object : std::as_const(objects)) {
        int changes = 0;
        for (size_t i = 0; i < nameKeys().size(); ++i) {
            const QVariant value = object->valueForKey(nameKeys()[i]);
            // A missing name part is skipped before it is turned into text, so it stays null
            // instead of becoming an empty string.
            if (rules[i] <= 0 || value.isNull())
                continue;
            const QString old = value.toString();
            const QString now = recased(old, rules[i]);
            // Equal text is not written, so it neither adds an undo step nor counts as a change.
            if (now == old)
                continue;
            if (object->setValueForKey(nameKeys()[i], now).ok())
                ++changes;
        }
        // The object is counted, not its parts: three re-cased parts add one to changed.
        if (changes > 0)
            ++counts.changed;
        else
            ++counts.unchanged;
    }
    return counts;
}

QList<Family *> DatabaseMaintenanceTools::genderSwitchedFamilies(ObjectContext &context)
{
    QList<Family *> families;
    for (ManagedObject *object : fetch(context, u"Family"_s)) {
        auto *family = dynamic_cast<Family *>(object);
        if (family && family->man() && family->man()->isFemale() && family->woman() &&
            !family->woman()->isFemale())
            families.append(family);
    }
    return families;
}

void DatabaseMaintenanceTools::switchFamilies(ObjectContext &context, const QList<Family *> &families)
{
    ChangeGroup group(context);
    for (Family *family : families) {
        if (!family || family->isDeleted())
            continue;
        // Both partners are read before the first setter runs, since clearing the man would lose
        // him. With man A and woman B the places go from (A, B) over (none, B) and (none, A) to
        // (B, A).
        Person *man = family->man();
        Person *woman = family->woman();
        // Neither person holds both places for a moment.
        family->setMan(nullptr);
        family->setWoman(man);
        family->setMan(woman);
    }
}
