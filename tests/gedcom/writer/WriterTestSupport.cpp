/*
 * Builds small genealogy documents through the model's own operations, exports them, and turns
 * both the written file and a whole document into text that tests can compare. The fixture methods
 * create objects in the test's context, and exportText writes that context to a file and reads it
 * back as one string. The text helpers then work on that string in stages: it is cut into lines,
 * and the other helpers pick records, identifiers or unresolved pointers out of the line list.
 * canonicalDump goes straight to the object context instead, printing links as the linked object's
 * text and sorting the result so that storage order does not count.
 */
#include "tests/gedcom/writer/WriterTestSupport.h"

#include "gedcom/writer/GedcomExporter.h"
#include "model/AdditionalName.h"
#include "model/BaseMedia.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Coordinate.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Label.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

// A fatal assertion in the base SetUp only returns from that function, so the failure has to be
// asked for here before anything else is prepared.
void GedcomWriterFixture::SetUp()
{
    DocumentTestFixture::SetUp();
    if (HasFatalFailure())
        return;
    DateParser::setStandardDateFormatsIfNecessary();
}

// A null string leaves the attribute untouched, while an empty but non-null one is set, so a test
// can tell an absent name from an empty one. The check is an EXPECT because gtest's ASSERT macros
// need a void function; on failure the caller gets nullptr.
Person *GedcomWriterFixture::person(const QString &firstName, const QString &lastName, bool female)
{
    Person *created = ContextOperations::createNewPerson(context());
    EXPECT_NE(created, nullptr);
    if (!created)
        return nullptr;
    if (!firstName.isNull())
        created->setFirstName(firstName);
    if (!lastName.isNull())
        created->setLastName(lastName);
    created->setIsFemale(female);
    return created;
}

// Either parent is passed on as given. When the operation reports an error the test is marked as
// failed with its text and nullptr comes back, so the Result is not dereferenced in that case.
Family *GedcomWriterFixture::family(Person *man, Person *woman, const QList<Person *> &children)
{
    const Result<Family *> created =
        ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(context(), man, woman, children);
    EXPECT_TRUE(created.ok()) << qPrintable(created.error());
    return created ? *created : nullptr;
}

// The owner is dereferenced at once and must not be null. The type is set on every event, whereas
// a null date or place is left unset.
PersonEvent *GedcomWriterFixture::personEvent(Person *owner, int type, const QString &date,
                                              const QString &place)
{
    auto *event = dynamic_cast<PersonEvent *>(owner->createNewPersonEvent());
    EXPECT_NE(event, nullptr);
    if (!event)
        return nullptr;
    event->setType(type);
    if (!date.isNull())
        event->setDate(date);
    if (!place.isNull())
        event->setPlace(place);
    return event;
}

// Hands the source out as a plain ManagedObject; cite casts it back to Source.
ManagedObject *GedcomWriterFixture::source(const QString &title)
{
    Source *created = ContextOperations::createNewSource(context());
    EXPECT_NE(created, nullptr);
    if (created && !title.isNull())
        created->setTitle(title);
    return created;
}

// Being void, this can use ASSERT, but a failure only leaves this function: a caller that must not
// go on has to check HasFatalFailure itself. The cited object must really be a Source. The
// certainty is written on each call, also when the caller leaves it at the default 0, while a null
// page is skipped.
void GedcomWriterFixture::cite(SourceContainer *object, ManagedObject *cited, const QString &page,
                               int certainty)
{
    auto *typed = dynamic_cast<Source *>(cited);
    ASSERT_NE(typed, nullptr);
    const Result<SourceRelation *> citation = typed->addObjectToSource(object);
    ASSERT_TRUE(citation.ok()) << qPrintable(citation.error());
    if (!page.isNull())
        (*citation)->setPage(page);
    ASSERT_TRUE((*citation)->setCertainty(certainty).ok());
}

Note *GedcomWriterFixture::note(NoteContainer *owner, const QString &text)
{
    Note *created = owner->createNote();
    EXPECT_NE(created, nullptr);
    if (created)
        created->setText(text);
    return created;
}

// setColor can refuse a value, so its result is checked; the label is returned even then, with the
// test already marked as failed.
Label *GedcomWriterFixture::label(const QString &title, const QColor &color)
{
    Label *created = ContextOperations::createNewLabel(context());
    EXPECT_NE(created, nullptr);
    if (!created)
        return nullptr;
    created->setTitle(title);
    EXPECT_TRUE(created->setColor(color).ok());
    return created;
}

Result<void> GedcomWriterFixture::exportTo(const QString &path, const GedcomExportOptions &options)
{
    return GedcomExporter::exportDocument(context(), path, options);
}

// Works on a copy of the options and forces UTF-8, because the bytes are decoded as UTF-8 below;
// any other encoding asked for by the caller is overridden. To test another encoding, use exportTo
// and read the bytes directly. A failed export does not stop the function, it still returns
// whatever can be read at the path.
QString GedcomWriterFixture::exportText(const GedcomExportOptions &options)
{
    const QString path = filePath(QStringLiteral("Tree.uged"));
    GedcomExportOptions utf8 = options;
    utf8.encoding = GedcomFormat::TextEncoding::Utf8;
    const Result<void> exported = exportTo(path, utf8);
    EXPECT_TRUE(exported.ok()) << qPrintable(exported.error());
    return QString::fromUtf8(GedcomTestText::readFile(path));
}

// ---- text helpers -------------------------------------------------------------------------------

namespace GedcomTestText {

QByteArray pngBytes()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVQI12P4z8AAAAMBAQAY3Y2wAAAAAElF"
        "TkSuQmCC");
}

// A file that cannot be opened gives the same empty array as an empty file, so callers that care
// must check for existence separately.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// "0 HEAD\r0 TRLR\r" splits into three parts, the last one empty, and gives two lines. Only one
// empty part is dropped, so a blank line before the end stays visible, and a text without a final
// carriage return keeps its last line. Empty text gives an empty list.
QStringList lines(const QString &text)
{
    QStringList result = text.split(u'\r');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Each level-0 line decides anew whether the following lines belong to the record, so the record
// ends at the next one. The space after the identifier means that "0 @I1@ INDI" matches "@I1@",
// but a level-0 line that ends right after the identifier does not. If two records carry the same
// identifier, the lines of both are returned.
QStringList record(const QStringList &lines, const QString &identifier)
{
    QStringList result;
    const QString start = QStringLiteral("0 ") + identifier + u' ';
    bool inside = false;
    for (const QString &line : lines) {
        if (line.startsWith(u"0 "))
            inside = line.startsWith(start);
        if (inside)
            result.append(line);
    }
    return result;
}

QStringList recordIdentifiers(const QStringList &lines, const QString &kind)
{
    QStringList result;
    // The pattern is anchored at both ends: a record line with a value after its tag, such as "0
    // @N1@ NOTE text", is not listed.
    static const QRegularExpression recordLine(QStringLiteral("^0 (@[^@]+@) (\\S+)$"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = recordLine.match(line);
        if (match.hasMatch() && match.captured(2) == kind)
            result.append(match.captured(1));
    }
    return result;
}

// Takes two passes because a pointer may stand before the record it names. With "1 FAMS @F2@" and
// no line starting "0 @F2@ ", the whole pointer line is returned, not just the identifier, so a
// failure shows where it came from. A line is reported each time it occurs.
QStringList danglingPointers(const QStringList &lines)
{
    static const QRegularExpression recordLine(QStringLiteral("^0 (@[^@]+@) "));
    // Accepts only a level of 1 or more, one tag, and a content that is nothing but a capital
    // letter and digits between at signs. An at sign inside ordinary text is therefore not taken
    // for a pointer.
    static const QRegularExpression pointerLine(QStringLiteral("^[1-9][0-9]* \\S+ (@[A-Z][0-9]+@)$"));
    QSet<QString> records;
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch match = recordLine.match(line); match.hasMatch())
            records.insert(match.captured(1));
    }
    QStringList dangling;
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch match = pointerLine.match(line);
            match.hasMatch() && !records.contains(match.captured(1)))
            dangling.append(line);
    }
    return dangling;
}

} // namespace GedcomTestText

// ---- canonical dump -----------------------------------------------------------------------------

namespace {

QString text(const QString &value)
{
    // Absent and empty read the same: the file format does not tell them apart.
    return value.isEmpty() ? QStringLiteral("-") : value;
}

// Converting to local time makes the same instant read alike whatever time zone the value is held
// in. Fractions of a second are dropped, so they do not make two dumps differ.
QString seconds(const QDateTime &date)
{
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("-");
}

// Reads the parts by key, so it serves both persons and additional names. With only a first name
// Anna and a last name Berg it gives "-|Anna|-|Berg|-"; a missing object gives a single "-", which
// stays distinct from a person without any name.
QString nameOf(const ManagedObject *object)
{
    if (!object)
        return QStringLiteral("-");
    QStringList parts;
    for (const char *key : {"namePrefix", "firstName", "nameMiddle", "lastName", "nameSuffix"})
        parts.append(text(object->stringForKey(QString::fromLatin1(key))));
    return parts.join(u'|');
}

QString labelOf(const ManagedObject *object)
{
    const auto *label = dynamic_cast<const Label *>(object->objectForKey(QStringLiteral("label")));
    return label ? u"label=" + label->title() : QStringLiteral("label=-");
}

QString datesOf(const ManagedObject *object)
{
    return u"changed=" + seconds(object->dateForKey(QStringLiteral("changeDate"))) + u" created=" +
           seconds(object->dateForKey(QStringLiteral("creationDate")));
}

// An object of none of the four classes keeps an empty kind. A link has no bytes, so its address
// goes into the kind and its hash reads "-", as it does for media whose data is empty.
QString mediumOf(const BaseMedia *media)
{
    QString kind;
    QByteArray bytes;
    if (const auto *picture = dynamic_cast<const MediaPicture *>(media)) {
        kind = QStringLiteral("picture");
        bytes = picture->pictureData();
    } else if (const auto *audio = dynamic_cast<const MediaAudio *>(media)) {
        kind = u"audio ." + audio->suffix();
        bytes = audio->audioData();
    } else if (const auto *video = dynamic_cast<const MediaVideo *>(media)) {
        kind = u"video ." + video->suffix();
        bytes = video->videoData();
    } else if (const auto *link = dynamic_cast<const MediaURL *>(media)) {
        kind = u"link " + link->url();
    }
    // A hash stands in for the data: dumps stay readable, yet a changed byte still shows up as a
    // difference.
    const QString hash =
        bytes.isEmpty()
            ? QStringLiteral("-")
            : QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    return kind + u' ' + text(media->title()) + u' ' + hash;
}

// The parts of an object every kind shares: citations, notes, media links with regions, label.
QStringList attachmentsOf(const MediaContainer *object)
{
    QStringList lines;
    // Containers that cannot hold citations fail this cast and simply contribute none. A relation
    // without a source is skipped as well.
    if (const auto *citing = dynamic_cast<const SourceContainer *>(object)) {
        for (ManagedObject *member : citing->sourceRelations()) {
            const auto *citation = dynamic_cast<const SourceRelation *>(member);
            if (citation && citation->source())
                lines.append(
                    u"  cites " + text(citation->source()->title()) + u" page=" + text(citation->page()) +
                    u" certainty=" +
                    (citation->hasCertainty() ? QString::number(citation->certainty()) : u"none"_qs));
        }
    }
    for (const Note *note : object->notes())
        lines.append(u"  note " + text(note->text()));
    // Media links keep their order.
    QStringList media;
    QList<MediaRelation *> relations;
    for (ManagedObject *member : object->mediaRelations()) {
        if (auto *relation = dynamic_cast<MediaRelation *>(member); relation && relation->baseMedia())
            relations.append(relation);
    }
    // Sorts by the stored order value; relations with equal values keep the sequence in which they
    // were read.
    std::stable_sort(relations.begin(), relations.end(),
                     [](const MediaRelation *a, const MediaRelation *b) { return a->order() < b->order(); });
    for (const MediaRelation *relation : relations) {
        QString region = QStringLiteral("-");
        if (const auto *picture =
                dynamic_cast<const MediaRelationAssignmentPicture *>(relation->mediaRelationAssignment())) {
            const QRectF rect = picture->rect();
            region = QStringLiteral("%1,%2,%3,%4")
                         .arg(rect.x())
                         .arg(rect.y())
                         .arg(rect.width())
                         .arg(rect.height());
        }
        media.append(u"media " + mediumOf(relation->baseMedia()) + u" region=" + region);
    }
    // All media go into one line because the sort below would otherwise destroy the order just
    // established. Citations and notes are separate lines, so their order does not count.
    if (!media.isEmpty())
        lines.append(u"  " + media.join(QStringLiteral(" ; ")));
    lines.sort();
    return lines;
}

// Returns the event and its attachments as one string with embedded line breaks, so that sorting a
// person's items moves them together. Attachment lines already start with two spaces and get two
// more here, which sets them below their event.
QString eventOf(const Event *event)
{
    QStringList parts{event->eventKey(),     text(event->date()),    text(event->userDescription()),
                      text(event->agency()), text(event->address()), text(event->cause()),
                      text(event->place()),  text(event->country())};
    if (const auto *coordinate = dynamic_cast<const Coordinate *>(event->coordinate())) {
        parts.append(QStringLiteral("coordinate %1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(text(coordinate->latitudeDegrees()), text(coordinate->latitudeMinutes()),
                              text(coordinate->latitudeSeconds()),
                              coordinate->latitudeIsSouth() ? QStringLiteral("S") : QStringLiteral("N"),
                              text(coordinate->longitudeDegrees()), text(coordinate->longitudeMinutes()),
                              text(coordinate->longitudeSeconds()),
                              coordinate->longitudeIsWest() ? QStringLiteral("W") : QStringLiteral("E")));
    }
    parts.append(labelOf(event));
    parts.append(datesOf(event));
    QString result = u"  event " + parts.join(u'|');
    for (const QString &line : attachmentsOf(event))
        result += u"\n  " + line;
    return result;
}

// A failed fetch marks the test as failed and yields an empty list, so the dump still completes.
// Objects of another class and objects already deleted in the context are left out.
template <typename T> QList<T *> fetchAll(ObjectContext &context, const QString &entity)
{
    QList<T *> result;
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(entity));
    EXPECT_TRUE(fetched.ok()) << qPrintable(fetched.error());
    if (!fetched)
        return result;
    for (ManagedObject *object : *fetched) {
        if (auto *typed = dynamic_cast<T *>(object); typed && !object->isDeleted())
            result.append(typed);
    }
    return result;
}

// The items come by value, so sorting leaves the caller's list alone. The head stays first and is
// not part of the sort.
QString block(const QString &head, QStringList items)
{
    items.sort();
    return items.isEmpty() ? head : head + u'\n' + items.join(u'\n');
}

} // namespace

// Each entry is one object with all its lines, so an entry may contain line breaks. Two identical
// objects give two identical entries, which means a lost or doubled object changes the dump. A new
// attribute has to be added here or in the helpers before a comparison can notice it.
QStringList canonicalDump(ObjectContext &context)
{
    QStringList dump;
    for (Person *person : fetchAll<Person>(context, QStringLiteral("Person"))) {
        QStringList items;
        for (AdditionalName *name : person->additionalNames())
            items.append(u"  also " + QString::number(name->type()) + u' ' + nameOf(name));
        // The static cast relies on this collection holding nothing but events; the same holds for
        // the facts below and for a family's events.
        for (ManagedObject *object : person->events())
            items.append(eventOf(static_cast<Event *>(object)));
        for (ManagedObject *object : person->facts()) {
            const auto *fact = static_cast<PersonFact *>(object);
            QString line = u"  fact " + fact->factKey() + u' ' + text(fact->value()) + u' ' + labelOf(fact);
            for (const QString &attachment : attachmentsOf(fact))
                line += u"\n  " + attachment;
            items.append(line);
        }
        items += attachmentsOf(person);
        // A family is named by its two partners, with "-" for a missing one, since an identifier
        // would differ between documents of equal content.
        QStringList families;
        for (Family *family : person->familiesWithPersonAsParent())
            families.append(u"  partner in " + nameOf(family->man()) + u" + " + nameOf(family->woman()));
        items += families;
        dump.append(block(u"person " + nameOf(person) + (person->isFemale() ? u" F" : u" M") +
                              (person->isBookmarked() ? u" bookmarked " : u" ") + labelOf(person) + u' ' +
                              datesOf(person),
                          items));
    }
    for (Family *family : fetchAll<Family>(context, QStringLiteral("Family"))) {
        QStringList items;
        for (ChildRelation *relation : family->childRelations())
            items.append(u"  child " + nameOf(relation->child()) + u" type=" +
                         QString::number(relation->relationType()));
        for (ManagedObject *object : family->events())
            items.append(eventOf(static_cast<Event *>(object)));
        items += attachmentsOf(family);
        dump.append(block(u"family " + nameOf(family->man()) + u" + " + nameOf(family->woman()) + u' ' +
                              labelOf(family) + u' ' + datesOf(family),
                          items));
    }
    for (Source *source : fetchAll<Source>(context, QStringLiteral("Source"))) {
        QStringList items = attachmentsOf(source);
        QStringList fields{source->title(),           source->abbreviation(),  source->author(),
                           source->agency(),          source->publication(),   source->date(),
                           source->referenceNumber(), source->referenceType(), source->text()};
        // Replaces empty fields in place, so each keeps its position between the separators.
        for (QString &field : fields)
            field = text(field);
        dump.append(
            block(u"source " + fields.join(u'|') + u' ' + labelOf(source) + u' ' + datesOf(source), items));
    }
    // Under its owner a note shows only its text; its label and dates come out here, as does a
    // note that no object holds.
    for (Note *note : fetchAll<Note>(context, QStringLiteral("Note")))
        dump.append(u"note " + text(note->text()) + u' ' + labelOf(note) + u' ' + datesOf(note));
    for (Label *label : fetchAll<Label>(context, QStringLiteral("Label"))) {
        // Two decimals absorb small rounding differences between colour formats: 127 and 128 of
        // 255 both print as 0.50.
        const QColor color = label->color().toRgb();
        dump.append(QStringLiteral("label %1 %2;%3;%4")
                        .arg(text(label->title()))
                        .arg(color.redF(), 0, 'f', 2)
                        .arg(color.greenF(), 0, 'f', 2)
                        .arg(color.blueF(), 0, 'f', 2));
    }
    for (BaseMedia *media : fetchAll<BaseMedia>(context, QStringLiteral("BaseMedia"))) {
        QStringList items = attachmentsOf(media);
        dump.append(
            block(u"medium " + mediumOf(media) + u' ' + labelOf(media) + u' ' + datesOf(media), items));
    }
    // Sorts whole entries, so the fetch order of the store has no influence.
    dump.sort();
    return dump;
}
