// INDI records: one person each, with names, events, facts, their places and coordinates. The
// place and coordinate readers serve family events too.

#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"
#include "model/AdditionalName.h"
#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/Event.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/store/ObjectContext.h"

#include <QStringList>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>

using namespace GedcomFormat;

namespace {

// A null text stores nil; any other text (the empty one included) is stored as it is.
QVariant storedText(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

bool hasContent(const GedcomImporterLine &line)
{
    return !line.content().isEmpty();
}

// A tag of one to four UTF-16 units without a NUL as one number, a unit in each 16 bits; 0 for any
// other. Equal numbers mean equal tags, so the record loops test a line's tag against the tag
// constants by comparing integers instead of strings.
constexpr quint64 tagCode(QLatin1StringView tag)
{
    if (tag.size() < 1 || tag.size() > 4)
        return 0;
    quint64 code = 0;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        if (tag.data()[i] == '\0')
            return 0;
        // "AB" packs to 0x00410042. Four units fill the 64 bits exactly, which is why longer tags
        // are refused above: a fifth shift would push the first unit out. The cast to unsigned
        // char keeps a Latin-1 character above 0x7F from being sign-extended into the neighbouring
        // units.
        code = code << 16 | quint64(static_cast<unsigned char>(tag.data()[i]));
    }
    return code;
}

// Has to pack the units just as the constexpr overload does, since the record loops compare the
// results of the two. A tag in the file that is empty or longer than four units gives 0 and so
// matches none of the constants asserted below.
quint64 tagCode(const QString &tag)
{
    if (tag.size() < 1 || tag.size() > 4)
        return 0;
    quint64 code = 0;
    for (const QChar c : tag) {
        if (c.unicode() == 0)
            return 0;
        code = code << 16 | c.unicode();
    }
    return code;
}

// Every tag the loops test has a code of its own: none of them is 0, the code of longer tags.
static_assert(tagCode(tagAddress) != 0 && tagCode(tagAgency) != 0 && tagCode(tagAlias) != 0 &&
              tagCode(tagBookmark) != 0 && tagCode(tagCause) != 0 && tagCode(tagChanged) != 0 &&
              tagCode(tagCitation) != 0 && tagCode(tagCoordinate) != 0 && tagCode(tagCountry) != 0 &&
              tagCode(tagCreated) != 0 && tagCode(tagDate) != 0 && tagCode(tagFamilyAsChild) != 0 &&
              tagCode(tagFamilyAsSpouse) != 0 && tagCode(tagGivenName) != 0 && tagCode(tagSurname) != 0 &&
              tagCode(tagLabel) != 0 && tagCode(tagLatitudeDegrees) != 0 &&
              tagCode(tagLatitudeIsSouth) != 0 && tagCode(tagLatitudeMinutes) != 0 &&
              tagCode(tagLatitudeSeconds) != 0 && tagCode(tagLongitudeDegrees) != 0 &&
              tagCode(tagLongitudeIsWest) != 0 && tagCode(tagLongitudeMinutes) != 0 &&
              tagCode(tagLongitudeSeconds) != 0 && tagCode(tagMedia) != 0 && tagCode(tagName) != 0 &&
              tagCode(tagNameMiddle) != 0 && tagCode(tagNamePrefix) != 0 && tagCode(tagNameSuffix) != 0 &&
              tagCode(tagNameType) != 0 && tagCode(tagNote) != 0 && tagCode(tagPlace) != 0 &&
              tagCode(tagSex) != 0 && tagCode(tagTitle) != 0 && tagCode(tagType) != 0);

} // namespace

// ---- shared helpers ----

QString GedcomImporter::trimmedText(const QString &text)
{
    // Cuts blanks and tabs alone, so line breaks at the ends of a continued text survive. A null
    // text comes back null and not empty; as storedText shows, the two can be stored differently.
    if (text.isNull())
        return text;
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

int GedcomImporter::leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Tested after each digit, so the 64-bit value stays below ten times the int range plus
        // one digit and cannot overflow. "2147483648" gives the largest int and "-2147483648" the
        // smallest.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

void GedcomImporter::linkNoteWithLine(const GedcomImporterLine &line, ManagedObject *owner)
{
    // The note is brought in before the owner is tested, so a missing owner costs the link but not
    // the note.
    ManagedObject *note = findOrImportNoteWithLine(line);
    if (!note || !owner)
        return;
    BaseObject::setStoredValue(note, QStringLiteral("object"), KeyValueCoding::toVariant(owner));
}

ManagedObject *GedcomImporter::importedPersonForPointer(const QString &pointer) const
{
    if (pointer.isEmpty())
        return nullptr;
    ManagedObject *person = m_personsMapping.value(pointer);
    // parsePersonWithLine enters a person before reading its lines and deletes it again when it
    // stays empty, so a found entry may point to a deleted object and has to be tested before use.
    // The context test also refuses a person that does not belong to the importer's context.
    if (!person || person->isDeleted() || person->context() != &m_context)
        return nullptr;
    return person;
}

// ---- persons ----

void GedcomImporter::parsePersonWithLine(const GedcomImporterLine &line)
{
    // The file's CHAN and CREA lines decide the dates, not the moment of the import.
    Person *person = withoutDates([this] { return ContextOperations::createNewPerson(m_context); });
    if (!person)
        return;
    person->setChangeAndCreationDateToNull();
    m_personsMapping.insert(line.tag(), person);
    // Taken before the first subline is read: if the person is discarded at the end, discardRecord
    // needs to know which dropped lines were there before this record.
    const qsizetype droppedBefore = m_droppedLines.size();

    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        const quint64 code = tagCode(tag);
        if ((code == tagCode(tagName) || code == tagCode(tagAlias)) && hasContent(subline)) {
            importNameForPerson(person, subline);
        } else if (code == tagCode(tagTitle)) {
            person->setNamePrefix(subline.content());
            dropSublinesExcept(subline);
        } else if (code == tagCode(tagSex)) {
            // F and W both mean a woman; M needs no call because a new person already reads as a
            // man.
            if (subline.content() == u"F" || subline.content() == u"W")
                person->setIsFemale(true);
            else if (subline.content() != u"M")
                // The model knows men and women only: an unknown sex would silently read as a man.
                addDroppedLine(&subline, GedcomDroppedLine::Reason::UnknownValue);
            dropSublinesExcept(subline);
        } else if (code == tagCode(tagNote)) {
            linkNoteWithLine(subline, person);
        } else if (code == tagCode(tagCitation)) {
            addSourceWithLine(subline, person);
        } else if (code == tagCode(tagChanged) || code == tagCode(tagCreated)) {
            importChangeDateForObject(person, subline);
        } else if (code == tagCode(tagMedia)) {
            findOrImportMediaWithLine(subline, person);
        } else if (code == tagCode(tagBookmark)) {
            person->setIsBookmarked(true);
            dropSublinesExcept(subline);
        } else if (code == tagCode(tagLabel) && hasContent(subline)) {
            person->setLabel(findLabelWithLine(subline));
            dropSublinesExcept(subline);
        } else if (code == tagCode(tagFamilyAsChild)) {
            // The links come from the family records; the pedigree may stand here only.
            readPedigreeOfChild(person, subline);
        } else if (code == tagCode(tagFamilyAsSpouse)) {
            dropSublinesExcept(subline);
        } else {
            // No tag is in both tables.
            const QString eventKey = PersonEvent::eventKeyForGedcomTag(tag);
            const QString factKey = PersonFact::factKeyForGedcomTag(tag);
            if (!eventKey.isEmpty()) {
                auto *event =
                    dynamic_cast<Event *>(withoutDates([&] { return person->createNewPersonEvent(); }));
                if (!event)
                    continue;
                // The dates are cleared before parsePersonEvent runs, since that reads the event's
                // own CHAN and CREA lines through parseEventSublines; cleared afterwards, the
                // dates from the file would be lost.
                event->setChangeAndCreationDateToNull();
                event->setType(PersonEvent::eventTypeForKey(eventKey));
                parsePersonEvent(event, subline);
            } else if (!factKey.isEmpty()) {
                auto *fact =
                    dynamic_cast<Fact *>(withoutDates([&] { return person->createNewPersonFact(); }));
                if (!fact)
                    continue;
                fact->setChangeAndCreationDateToNull();
                fact->setType(PersonFact::factTypeForKey(factKey));
                if (hasContent(subline))
                    fact->setValue(continuedText(subline));
                parsePersonFact(fact, subline);
            } else {
                addDroppedLine(&subline);
            }
        }
    }

    // Additional names and citations alone do not keep a person; the record is then reported whole.
    if (person->isEmpty()) {
        // Nothing refuses the deletion: no entity of the model has a deny rule.
        (void)ContextOperations::removePerson(m_context, person);
        discardRecord(line, droppedBefore);
    }
}

// Files the pedigree under the person's primary key and the family pointer in the line's content,
// where pedigreeOfChild looks it up. A line without a family pointer has its pedigree checked but
// not kept, as there is no key for it.
void GedcomImporter::readPedigreeOfChild(ManagedObject *person, const GedcomImporterLine &line)
{
    for (const std::unique_ptr<GedcomImporterLine> &subline : line.sublines()) {
        if (subline->tag() != tagPedigree) {
            addDroppedLine(subline.get());
            continue;
        }
        const std::optional<int> type = relationTypeForPedigree(subline->content());
        if (!type) {
            // The size is taken before addDroppedLine runs, so it is the position the report of
            // this line is about to get. Swapping the two statements would make it point one
            // further.
            if (!line.content().isEmpty())
                m_unknownChildPedigrees.insert({person->primaryKey(), line.content()}, m_droppedLines.size());
            addDroppedLine(subline.get(), GedcomDroppedLine::Reason::UnknownValue);
        } else if (!line.content().isEmpty()) {
            const std::pair<qint64, QString> key(person->primaryKey(), line.content());
            // Type 0 is not stored but removes an earlier entry, so the last known pedigree
            // decides: a non-zero type followed by 0 leaves no entry.
            if (*type != 0)
                m_childPedigrees.insert(key, *type);
            else
                m_childPedigrees.remove(key);
        }
    }
}

// No value means either that no pedigree was read for this pair or that its type was 0; the two
// cannot be told apart here.
std::optional<int> GedcomImporter::pedigreeOfChild(const ManagedObject *person, const QString &family) const
{
    if (m_childPedigrees.isEmpty() || !person)
        return std::nullopt;
    const auto found = m_childPedigrees.constFind(std::pair<qint64, QString>(person->primaryKey(), family));
    return found == m_childPedigrees.cend() ? std::nullopt : std::optional<int>(*found);
}

GedcomImporter::SplitName GedcomImporter::splitNameContent(QString content)
{
    content.replace(u'\n', u' ');
    const qsizetype firstSlash = content.indexOf(u'/');
    if (firstSlash < 0) {
        // "John Smith" without slashes: the whole content is the surname.
        return {QString(), trimmedText(content)};
    }
    const qsizetype secondSlash = content.indexOf(u'/', firstSlash + 1);
    // "Anna /Smith/" has its slashes at 5 and 11, so the given name is the first 5 characters,
    // trimmed to "Anna", and the surname the 11 - 5 - 1 = 5 characters from 6. Without a closing
    // slash the surname runs to the end.
    return {trimmedText(content.left(firstSlash)),
            trimmedText(secondSlash < 0 ? content.mid(firstSlash + 1)
                                        : content.mid(firstSlash + 1, secondSlash - firstSlash - 1))};
}

// The first line that brings a given name or surname becomes the person's own name; a later one,
// and an alias line in any position, becomes an AdditionalName. The sublines are collected into
// locals first, because where they are stored is decided after the loop.
void GedcomImporter::importNameForPerson(ManagedObject *personObject, const GedcomImporterLine &line)
{
    auto *person = dynamic_cast<Person *>(personObject);
    if (!person)
        return;

    const SplitName split = splitNameOfLine(line);
    const QString &givenName = split.given;
    const QString &surname = split.surname;

    // Stands when no type line has a known value. The type is stored on an AdditionalName alone;
    // the person's own name takes the parts without it.
    int type = 2;
    QString middle;
    QString prefix;
    QString suffix;
    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        const quint64 code = tagCode(tag);
        if (code == tagCode(tagNameType)) {
            // An unknown type is reported, never read as a number it does not say.
            if (const std::optional<int> known = AdditionalName::typeForGedcomNameType(subline.content()))
                type = *known;
            else
                addDroppedLine(&subline, GedcomDroppedLine::Reason::UnknownValue);
        } else if (code == tagCode(tagNameMiddle)) {
            middle = subline.content();
        } else if (code == tagCode(tagNamePrefix)) {
            prefix = subline.content();
        } else if (code == tagCode(tagNameSuffix)) {
            suffix = subline.content();
        } else if (code == tagCode(tagCitation)) {
            addSourceWithLine(subline, person);
        } else if (code == tagCode(tagGivenName) || code == tagCode(tagSurname)) {
            // The name parts again, as most programs write them: lost only when they say more.
            const QString &part = code == tagCode(tagGivenName) ? givenName : surname;
            // For "Anna /Smith/" a given-name line "Anna" is passed over in silence, while "Anna
            // Maria" is reported because the split name lacks it. Either way the split name is
            // what gets stored.
            if (trimmedText(subline.content()) != part)
                addDroppedLine(&subline);
            dropSublinesExcept(subline);
            continue;
        } else {
            addDroppedLine(&subline);
            continue;
        }
        // A citation's sublines belong to addSourceWithLine, so they are left out here; the other
        // tags that reach this point take their own content and nothing below it.
        if (code != tagCode(tagCitation))
            dropSublinesExcept(subline);
    }

    const bool additional =
        line.tag() == tagAlias || !person->firstName().isEmpty() || !person->lastName().isEmpty();
    if (additional) {
        AdditionalName *name = person->addAdditionName();
        if (!name)
            return;
        name->setFirstName(givenName);
        name->setLastName(surname);
        name->setNameMiddle(trimmedText(middle));
        name->setNamePrefix(trimmedText(prefix));
        name->setNameSuffix(trimmedText(suffix));
        name->setType(type);
        return;
    }

    // Five quiet stores and one announcement; the name order was read when the pass began.
    if (!m_nameFormat)
        m_nameFormat = Person::nameFormat();
    person->setNamePartsComposedWith(trimmedText(prefix), givenName, trimmedText(middle), surname,
                                     trimmedText(suffix), *m_nameFormat);
}

void GedcomImporter::parsePersonEvent(Event *event, const GedcomImporterLine &line)
{
    if (!event)
        return;
    // Has to come before parseEventSublines, which takes the stored description as the event's own
    // text and joins a TYPE line to it.
    if (hasContent(line))
        event->setUserDescription(continuedText(line));
    parseEventSublines(event, line);
}

// Branches that end in continue have passed their subline to a method which deals with what lies
// below it, or have dealt with it themselves; the others fall through to the shared check at the
// foot of the loop. A new branch has to choose one of the two, or sublines are handled twice or
// not at all.
void GedcomImporter::parseEventSublines(Event *event, const GedcomImporterLine &line)
{
    if (!event)
        return;
    const GedcomImporterLine *placeLine = nullptr;
    bool hasOwnCoordinate = false;
    // The event line's own text, as the caller stored it: a TYPE line names what it is.
    const QString ownDescription = trimmedText(event->userDescription());
    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        const quint64 code = tagCode(tag);
        if (code == tagCode(tagDate)) {
            setDateOfEvent(event, subline);
        } else if (code == tagCode(tagType)) {
            // '1 EVEN White' with '2 TYPE Race' is "Race: White": neither text is thrown away.
            const QString type = trimmedText(continuedText(subline));
            // Joined to the text read before the loop and not to the current description, so a
            // second TYPE line replaces the first: "Origin" after "Race" gives "Origin: White",
            // not "Origin: Race: White". A type equal to the event's own text is stored once.
            if (!ownDescription.isEmpty() && type != ownDescription)
                event->setUserDescription(type.isEmpty() ? ownDescription : type + u": " + ownDescription);
            else
                event->setUserDescription(type);
        } else if (code == tagCode(tagContinued) || code == tagCode(tagConcatenated)) {
            // Read with the event line's own text.
            dropSublinesExcept(subline);
            continue;
        } else if (code == tagCode(tagPlace)) {
            parsePlaceStructureForEvent(event, subline);
            // Kept for after the loop, since a coordinate structure further down may still make
            // the map position unnecessary. Of several place lines the last is kept.
            placeLine = &subline;
            continue;
        } else if (code == tagCode(tagCoordinate)) {
            parseCoordinateForEvent(event, subline);
            hasOwnCoordinate = true;
            continue;
        } else if (code == tagCode(tagCause)) {
            event->setCause(trimmedText(continuedText(subline)));
        } else if (code == tagCode(tagAddress)) {
            event->setAddress(trimmedText(addressText(subline)));
            continue;
        } else if (code == tagCode(tagAgency)) {
            event->setAgency(trimmedText(continuedText(subline)));
        } else if (code == tagCode(tagChanged) || code == tagCode(tagCreated)) {
            importChangeDateForObject(event, subline);
            continue;
        } else if (code == tagCode(tagMedia)) {
            findOrImportMediaWithLine(subline, event);
            continue;
        } else if (code == tagCode(tagNote)) {
            linkNoteWithLine(subline, event);
            continue;
        } else if (code == tagCode(tagCitation)) {
            addSourceWithLine(subline, event);
            continue;
        } else if (code == tagCode(tagLabel) && hasContent(subline)) {
            event->setLabel(findLabelWithLine(subline));
        } else if (code == tagCode(tagCountry)) {
            // The place line writes the country too when it has one, so of the two the later line
            // in the record decides.
            event->setCountry(trimmedText(continuedText(subline)));
        } else {
            addDroppedLine(&subline);
            continue;
        }
        // The texts above take their line's content and its continuations alone.
        dropSublinesExcept(subline, {tagContinued, tagConcatenated});
    }
    // The standard structure is the second choice: this program's own files carry both.
    if (placeLine && !hasOwnCoordinate)
        parseMapCoordinateForEvent(event, *placeLine);
}

QString GedcomImporter::addressText(const GedcomImporterLine &line)
{
    QString text = continuedText(line);
    for (const std::unique_ptr<GedcomImporterLine> &subline : line.sublines()) {
        const QString &tag = subline->tag();
        if (tag == tagContinued || tag == tagConcatenated) {
            dropSublinesExcept(*subline);
            continue;
        }
        const bool isPart = tag == tagAddressLine1 || tag == tagAddressLine2 || tag == tagAddressLine3 ||
                            tag == tagCity || tag == tagState || tag == tagPostalCode ||
                            tag == tagAddressCountry;
        if (!isPart) {
            addDroppedLine(subline.get());
            continue;
        }
        const QString part = trimmedText(subline->content());
        // A part that the text already holds is left out, as a file may give the address both
        // whole and in parts. "1 High Street" with the city "Leeds" gives "1 High Street, Leeds",
        // while "1 High Street, Leeds" stays as it is. The test is a plain case-sensitive
        // substring search.
        if (!part.isEmpty() && !text.contains(part))
            text += text.isEmpty() ? part : u", " + part;
        dropSublinesExcept(*subline);
    }
    return text;
}

// The caller has set the fact's type and value; this adds what hangs below the line. Tags without
// a branch here, a date for instance, are reported as dropped.
void GedcomImporter::parsePersonFact(ManagedObject *factObject, const GedcomImporterLine &line)
{
    auto *fact = dynamic_cast<BaseObject *>(factObject);
    if (!fact)
        return;
    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        const quint64 code = tagCode(tag);
        if (code == tagCode(tagContinued) || code == tagCode(tagConcatenated)) {
            // Read with the fact's value.
            dropSublinesExcept(subline);
        } else if (code == tagCode(tagMedia)) {
            findOrImportMediaWithLine(subline, fact);
        } else if (code == tagCode(tagNote)) {
            linkNoteWithLine(subline, fact);
        } else if (code == tagCode(tagCitation)) {
            addSourceWithLine(subline, fact);
        } else if (code == tagCode(tagLabel) && hasContent(subline)) {
            fact->setLabel(findLabelWithLine(subline));
            dropSublinesExcept(subline);
        } else {
            addDroppedLine(&subline);
        }
    }
}

void GedcomImporter::parsePlaceStructureForEvent(Event *event, const GedcomImporterLine &line)
{
    if (!event)
        return;

    // This program's own files name place and country apart as well, so that a place holding a
    // comma comes back whole; other files only have the comma-separated text.
    const GedcomImporterLine *placeLine = nullptr;
    const GedcomImporterLine *countryLine = nullptr;
    // Of repeated name or country lines the last one counts. Map lines pass without a report,
    // because parseMapCoordinateForEvent may read them after the event's other lines.
    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        if (owned->tag() == tagPlaceName)
            placeLine = owned.get();
        else if (owned->tag() == tagCountry)
            countryLine = owned.get();
        else if (owned->tag() != tagMap)
            addDroppedLine(owned.get());
    }

    std::optional<QString> place;
    std::optional<QString> country;
    const QString content = trimmedText(line.content());
    if (!content.contains(u',')) {
        place = content;
    } else {
        // "Leeds, Yorkshire, England" becomes the country "England" and the place "Leeds,
        // Yorkshire". takeLast shortens the list, so the join below no longer holds the country.
        QStringList parts = content.split(u',');
        country = trimmedText(parts.takeLast());
        for (QString &part : parts)
            part = trimmedText(part);
        place = parts.join(QStringLiteral(", "));
    }
    if (placeLine) {
        // Without a country line the writer had no country: the last part belongs to the place.
        place = trimmedText(placeLine->content());
        // Drops the country guessed from the last comma part. With the name line "Springfield,
        // Ohio" and no country line the whole text is the place and the event's country is left
        // alone.
        country.reset();
    }
    if (countryLine)
        country = trimmedText(countryLine->content());

    if (place)
        event->setPlace(*place);
    if (country)
        event->setCountry(*country);
}

// Takes the first map structure that gives both values and returns; one that lacks a value is
// reported and the next is tried.
void GedcomImporter::parseMapCoordinateForEvent(Event *event, const GedcomImporterLine &placeLine)
{
    if (!event)
        return;
    for (const std::unique_ptr<GedcomImporterLine> &map : placeLine.sublines()) {
        if (map->tag() != tagMap)
            continue;
        std::optional<double> latitude;
        std::optional<double> longitude;
        for (const std::unique_ptr<GedcomImporterLine> &part : map->sublines()) {
            if (part->tag() == tagLatitude)
                latitude = latitudeFromMapValue(part->content());
            else if (part->tag() == tagLongitude)
                longitude = longitudeFromMapValue(part->content());
        }
        // Half a position is no position: the whole structure is reported instead.
        if (!latitude || !longitude) {
            addDroppedLine(map.get(), GedcomDroppedLine::Reason::UnknownValue);
            continue;
        }
        // The parts are looked at a second time because by now it is certain that the structure is
        // used: an incomplete one is reported whole above, and reporting its parts too would list
        // them twice.
        for (const std::unique_ptr<GedcomImporterLine> &part : map->sublines()) {
            if (part->tag() == tagLatitude || part->tag() == tagLongitude)
                dropSublinesExcept(*part);
            else
                addDroppedLine(part.get());
        }
        // Whole degrees and minutes, the seconds to a ten-thousandth (under a millionth of a
        // degree): the position comes back as the file gave it.
        const auto split = [](double degrees, QString parts[3]) {
            constexpr qint64 perSecond = 10000;
            // The total is rounded before it is split, so a carry reaches the minutes and the
            // seconds cannot come out as 60. 51.5075 degrees gives 1854270000 units: 51 degrees,
            // 3090 % 60 = 30 minutes, and 270000 units left, which are 27 seconds.
            const qint64 units = qRound64(std::abs(degrees) * 3600 * perSecond);
            const qint64 whole[] = {units / (3600 * perSecond), units / (60 * perSecond) % 60};
            for (int i = 0; i < 2; ++i)
                parts[i] = whole[i] ? QString::number(whole[i]) : QString();
            const qint64 seconds = units % (60 * perSecond);
            if (seconds == 0) {
                parts[2] = QString();
                return;
            }
            QString text = QString::number(seconds / perSecond);
            if (const qint64 fraction = seconds % perSecond; fraction != 0) {
                // The padding restores leading zeros: 40050 units are 4 seconds and a fraction of
                // 50, which becomes "0050" and then "005", so the text is "4.005". Unpadded it
                // would read "4.5".
                QString digits = QString::number(fraction).rightJustified(4, u'0');
                while (digits.endsWith(u'0'))
                    digits.chop(1);
                text += u'.' + digits;
            }
            parts[2] = text;
        };
        QString latitudeParts[3];
        QString longitudeParts[3];
        split(*latitude, latitudeParts);
        split(*longitude, longitudeParts);
        // The texts are filled in by position, longitude before latitude, and a swap would compile
        // unnoticed. split works on the absolute value, so the sign survives in the two flags
        // alone: below zero means west or south.
        setCoordinateOfEvent(event, {longitudeParts[0], longitudeParts[1], longitudeParts[2], *longitude < 0,
                                     latitudeParts[0], latitudeParts[1], latitudeParts[2], *latitude < 0});
        return;
    }
}

void GedcomImporter::parseCoordinateForEvent(Event *event, const GedcomImporterLine &line)
{
    if (!event)
        return;

    // Stay null when a tag is missing, so that setCoordinateOfEvent stores nil for that part. The
    // texts are passed on as the file has them, without a check that they are numbers.
    QString longitudeDegrees, longitudeMinutes, longitudeSeconds;
    QString latitudeDegrees, latitudeMinutes, latitudeSeconds;
    bool longitudeIsWest = false;
    bool latitudeIsSouth = false;
    // The "_LA" tags carry the longitude and the "_LO" tags the latitude.
    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const QString &tag = owned->tag();
        const quint64 code = tagCode(tag);
        const QString &content = owned->content();
        if (code == tagCode(tagLongitudeDegrees))
            longitudeDegrees = content;
        else if (code == tagCode(tagLongitudeMinutes))
            longitudeMinutes = content;
        else if (code == tagCode(tagLongitudeSeconds))
            longitudeSeconds = content;
        else if (code == tagCode(tagLongitudeIsWest))
            longitudeIsWest = leadingInteger(content) != 0;
        else if (code == tagCode(tagLatitudeDegrees))
            latitudeDegrees = content;
        else if (code == tagCode(tagLatitudeMinutes))
            latitudeMinutes = content;
        else if (code == tagCode(tagLatitudeSeconds))
            latitudeSeconds = content;
        else if (code == tagCode(tagLatitudeIsSouth))
            latitudeIsSouth = leadingInteger(content) != 0;
        else
            addDroppedLine(owned.get());
    }

    setCoordinateOfEvent(event, {longitudeDegrees, longitudeMinutes, longitudeSeconds, longitudeIsWest,
                                 latitudeDegrees, latitudeMinutes, latitudeSeconds, latitudeIsSouth});
}

// Both coordinate readers end here, so that a position from a map structure and one from separate
// tags are stored in the same form. A null event, or an event that gives no coordinate object,
// stores nothing.
void GedcomImporter::setCoordinateOfEvent(Event *event, const CoordinateTexts &texts)
{
    ManagedObject *coordinate = event ? event->createCoordinate() : nullptr;
    if (!coordinate)
        return;
    // Keys made once: the store finds a key it was given before by the string's address.
    static const QString keys[] = {
        QStringLiteral("longitudeDegrees"), QStringLiteral("longitudeMinutes"),
        QStringLiteral("longitudeSeconds"), QStringLiteral("longitudeIsWest"),
        QStringLiteral("latitudeDegrees"),  QStringLiteral("latitudeMinutes"),
        QStringLiteral("latitudeSeconds"),  QStringLiteral("latitudeIsSouth"),
    };
    // Runs parallel to keys: the loop pairs the two by index, so an entry added or moved in one
    // has to be added or moved in the other.
    const QVariant values[] = {
        storedText(texts.longitudeDegrees), storedText(texts.longitudeMinutes),
        storedText(texts.longitudeSeconds), texts.longitudeIsWest,
        storedText(texts.latitudeDegrees),  storedText(texts.latitudeMinutes),
        storedText(texts.latitudeSeconds),  texts.latitudeIsSouth,
    };
    for (std::size_t i = 0; i < std::size(values); ++i)
        BaseObject::setStoredValue(coordinate, keys[i], values[i]);
}
