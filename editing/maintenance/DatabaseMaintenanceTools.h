#pragma once
// The repairs of the maintenance pane, without their sheets: finding and deleting empty entries,
// rewriting readable full dates into one format, re-casing the five name parts, and swapping the
// partners of families whose man is female and whose woman is male. Each change runs as one undo
// group of the document.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class BaseObject;
class Event;
class Family;
class ObjectContext;

namespace DatabaseMaintenanceTools {

// Every object of the document whose isEmpty answers true, but for events that state a fact by
// being there (every kind but the generic ones, and a generic one with a description); a failed
// fetch finds nothing.
QList<BaseObject *> emptyEntries(ObjectContext &context);
bool eventStatesAFact(const Event &event);
// Deletes them in list order (the model's delete rules apply); skips those already gone.
void removeEntries(ObjectContext &context, const QList<BaseObject *> &entries);

// The date formats that name a day, a month and a year ("d", "M" and "y"), in the stored order.
QStringList fullDateFormats();
// The events with a date text that the date parser cannot read.
QList<Event *> eventsWithUnreadableDates(ObjectContext &context);

struct DateCounts {
    int changed = 0;
    int unchanged = 0;
    int partial = 0;
    int failed = 0;
    bool operator==(const DateCounts &) const = default;
};
// The text a date text becomes in the format, or nullopt when it is no full date. A qualifier
// stays in front; a range ("BET … AND …", "FROM … TO …") keeps its ends, each rewritten on its own,
// and is nullopt unless every end is a full date.
std::optional<QString> rewrittenDateText(const QString &text, const QString &format);
// Rewrites every event's full date into the format. A text without a qualifier that already reads
// as the result is unchanged; a qualified single date is always written back (changed). Dates that
// are no full dates keep their text: partial when they read as a partial date, else failed.
DateCounts adjustDateFormat(ObjectContext &context, const QString &format);

// The case rules of the name pop-ups: 1 capitalise every word, 2 upper case, 3 lower case, anything
// else leaves the text.
QString recased(const QString &text, int rule);
// The five name keys in the order the rules are given.
const std::array<QString, 5> &nameKeys(); // firstName, lastName, nameMiddle, namePrefix, nameSuffix
struct NameCounts {
    int changed = 0;
    int unchanged = 0;
    bool operator==(const NameCounts &) const = default;
};
// Applies the rules to every person, then every additional name; an object counts as changed when
// any of its parts changed.
NameCounts adjustNameFormat(ObjectContext &context, const std::array<int, 5> &rules);

// Families whose man is set and female and whose woman is set and not female.
QList<Family *> genderSwitchedFamilies(ObjectContext &context);
// Swaps man and woman of each family; the persons' genders stay.
void switchFamilies(ObjectContext &context, const QList<Family *> &families);

} // namespace DatabaseMaintenanceTools
