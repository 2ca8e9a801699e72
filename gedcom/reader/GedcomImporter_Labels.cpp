// Labels and change dates: the label pass, LABL pointers, and CHAN and CREA structures.

#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"

#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Label.h"
#include "platform/store/ObjectContext.h"

#include <QColor>
#include <QLocale>

#include <algorithm>

using namespace GedcomFormat;

namespace {

// The leading decimal number of a text as a float (blanks first are skipped); 0 without one.
double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Set by a digit on either side of the point, so that a lone sign or point gives 0 while ".5"
    // still counts as a number.
    bool digits = false;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i)
        digits = true;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i)
            digits = true;
    }
    if (!digits)
        return 0;
    bool ok = false;
    // The C locale reads the point as the decimal sign whatever the user's own locale is. The
    // slice ends before an exponent, so "1e3" gives 1.
    const double value = QLocale::c().toDouble(text.sliced(start, i - start), &ok);
    return ok ? value : 0;
}

// The leading decimal integer with an optional sign; 0 without one. Saturates well inside int.
int integerPrefix(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int value = 0;
    // The cap is applied after each digit and not at the end: from 100000000 the next step makes
    // at most 1000000009, which still fits a 32-bit int. Without it a long run of digits would
    // overflow.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), 100000000);
    return negative ? -value : value;
}

} // namespace

// Has to run before the lines that point at labels are read, because findLabelWithLine looks in
// the mapping filled here and gives null for an identifier that is not yet in it. A record line's
// tag() is its identifier, the text that a pointing line carries as content().
void GedcomImporter::importLabels()
{
    forEachRecord(RecordKind::Label, [this](const GedcomImporterLine &record) {
        Label *label = ContextOperations::createNewLabel(m_context);
        if (!label)
            return;
        importContentInLabel(label, record);
        m_labelMapping.insert(record.tag(), label);
    });
}

void GedcomImporter::importContentInLabel(ManagedObject *labelObject, const GedcomImporterLine &line)
{
    auto *label = dynamic_cast<Label *>(labelObject);
    if (!label || label->isDeleted())
        return;
    for (const auto &subline : line.sublines()) {
        const QString &content = subline->content();
        if (subline->tag() != tagTitle && subline->tag() != tagColor) {
            addDroppedLine(subline.get());
            continue;
        }
        dropSublinesExcept(*subline);
        // Stands after the subline check, so that an empty title or colour leaves the label as it
        // is but its sublines are still handled.
        if (content.isEmpty())
            continue;
        if (subline->tag() == tagTitle) {
            label->setTitle(content);
        } else if (subline->tag() == tagColor) {
            const QList<QStringView> parts = QStringView(content).split(colorSeparator);
            if (parts.size() != 3) {
                addDroppedLine(subline.get(), GedcomDroppedLine::Reason::UnknownValue);
                continue;
            }
            // Text without a number counts as 0 here and is not refused. Components 1.5, 0.5 and
            // -1 become 1, 0.5 and 0.
            const auto component = [&parts](int index) {
                return std::clamp(leadingNumber(parts[index]), 0.0, 1.0);
            };
            // Each component is clamped to 0 to 1: the setter does not refuse the colour.
            (void)label->setColor(
                QColor::fromRgbF(float(component(0)), float(component(1)), float(component(2)), 1.0f));
        }
    }
}

ManagedObject *GedcomImporter::findLabelWithLine(const GedcomImporterLine &line) const
{
    // An unknown pointer gives null from value(), and callers hand the result straight to
    // setLabel, so such a line sets a null label.
    ManagedObject *label = m_labelMapping.value(line.content());
    return label && !label->isDeleted() ? label : nullptr;
}

void GedcomImporter::importChangeDateForObject(ManagedObject *object, const GedcomImporterLine &line)
{
    if (!object || object->isDeleted())
        return;
    QString key;
    if (line.tag() == tagChanged)
        key = QStringLiteral("changeDate");
    else if (line.tag() == tagCreated)
        key = QStringLiteral("creationDate");
    else
        return;
    bool read = false;
    for (const auto &subline : line.sublines()) {
        if (subline->tag() != tagDate) {
            addDroppedLine(subline.get());
            continue;
        }
        dropSublinesExcept(*subline, {tagTime});
        // The first readable DATE decides.
        if (read)
            continue;
        if (const std::optional<QDateTime> date = importDateFromLine(*subline)) {
            BaseObject::setStoredValue(object, key, *date);
            read = true;
        } else {
            addDroppedLine(subline.get(), GedcomDroppedLine::Reason::UnknownValue);
        }
    }
}

// Remembers one answer under the DATE text and the TIME text, failures included, so that a stamp
// repeated on the next call is not parsed again. A line without TIME and one with an empty TIME
// share an entry, since a null and an empty QString compare equal; both leave the clock alone in
// readDateOfLine.
std::optional<QDateTime> GedcomImporter::importDateFromLine(const GedcomImporterLine &line) const
{
    const GedcomImporterLine *timeLine = nullptr;
    int times = 0;
    for (const auto &subline : line.sublines()) {
        if (subline->tag() == tagTime) {
            timeLine = subline.get();
            ++times;
        }
    }
    // The remembered key has room for one TIME text, while readDateOfLine adds up all of them, so
    // a line with several bypasses it.
    if (times > 1)
        return readDateOfLine(line);
    const QString time = timeLine ? timeLine->content() : QString();
    if (m_lastStamp && m_lastStamp->day == line.content() && m_lastStamp->time == time)
        return m_lastStamp->stamp;
    m_lastStamp = LastStamp{line.content(), time, readDateOfLine(line)};
    return m_lastStamp->stamp;
}

std::optional<QDateTime> GedcomImporter::readDateOfLine(const GedcomImporterLine &line) const
{
    const QDateTime day = DateParser::dateFromString(line.content());
    if (!day.isValid())
        return std::nullopt;
    // The parser answers noon; each TIME line moves the clock from there.
    qint64 seconds = 0;
    for (const auto &subline : line.sublines()) {
        if (subline->tag() != tagTime)
            continue;
        // Each field's number ends at its colon at the latest, so the fields need no splitting.
        const QStringView time(subline->content());
        const qsizetype minutes = time.indexOf(u':');
        if (minutes < 0)
            continue;
        // Hours count from noon: "14:30:15" gives 2 * 3600 + 30 * 60 + 15 = 9015 seconds, and
        // "09:05" gives -3 * 3600 + 5 * 60 = -10500.
        seconds +=
            qint64(integerPrefix(time) - 12) * 3600 + qint64(integerPrefix(time.sliced(minutes + 1))) * 60;
        if (const qsizetype rest = time.indexOf(u':', minutes + 1); rest >= 0)
            seconds += integerPrefix(time.sliced(rest + 1));
    }
    if (seconds == 0)
        return day;
    const std::pair<qint64, qint64> key{
        day.date().toJulianDay() * 86400000 + day.time().msecsSinceStartOfDay(), seconds};
    if (const auto found = m_localStamps.constFind(key); found != m_localStamps.constEnd())
        return *found;
    // On the wall clock, so that a day with a daylight-saving switch still gives the written time.
    const QDateTime wall = QDateTime(day.date(), day.time(), Qt::UTC).addSecs(seconds);
    const QDateTime stamp(wall.date(), wall.time(), Qt::LocalTime);
    // Clearing everything at 4096 entries bounds the memory; a lost entry is merely computed
    // again.
    if (m_localStamps.size() >= 4096)
        m_localStamps.clear();
    m_localStamps.insert(key, stamp);
    return stamp;
}
