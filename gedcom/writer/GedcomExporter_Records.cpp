// Sources, notes, media and labels: their records, the media files, and the structures every record
// shares (citations, note and media links, the label link, change dates, the date conversion).

#include "gedcom/writer/GedcomExporter.h"

#include "model/BaseMedia.h"
#include "model/DateParser.h"
#include "model/Label.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Note.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/ObjectModel.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <array>

using namespace GedcomFormat;

namespace {

const QString mediaRelationsKey = QStringLiteral("mediaRelations");

// GEDCOM's month names, whatever the user's language: the reader reads them first.
constexpr std::array<const char16_t *, 12> monthNames{u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                                      u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};

// "dd MMM yyyy" with a two-digit day and the English month abbreviation.
QString gedcomDay(const QDate &date)
{
    // 5 March 987 gives "05 MAR 0987", the 11 characters reserved. The date has to be valid: an
    // invalid QDate has month 0, and month - 1 would then lie outside the table.
    QString text;
    text.reserve(11);
    const int day = date.day();
    text += QChar(u'0' + day / 10);
    text += QChar(u'0' + day % 10);
    text += u' ';
    text += QStringView(monthNames.at(std::size_t(date.month() - 1)));
    text += u' ';
    text += QString::number(date.year()).rightJustified(4, u'0');
    return text;
}

QString twoDigits(int value)
{
    // Works for 0 to 99, which covers hours, minutes and seconds: 7 gives "07".
    const QChar digits[] = {QChar(u'0' + value / 10), QChar(u'0' + value % 10)};
    return QString(digits, 2);
}

// The GEDCOM qualifier of a date prefix as the date parser spells it; empty for one GEDCOM has no
// plain counterpart of (ranges, eras and interpretations are written as stored).
QString gedcomQualifierForPrefix(const QString &prefix)
{
    // Upper case makes the comparison independent of how the user typed the prefix. The German
    // words um, vor and nach are mapped like their English counterparts.
    const QString upper = prefix.toUpper();
    if (upper == u"~" || upper == u"CA" || upper == u"CA." || upper == u"ABT" || upper == u"UM")
        return QStringLiteral("ABT");
    // These two are GEDCOM qualifiers already and pass through in upper case.
    if (upper == u"CAL" || upper == u"EST")
        return upper;
    if (upper == u"BEF" || upper == u"VOR")
        return QStringLiteral("BEF");
    if (upper == u"AFT" || upper == u"NACH")
        return QStringLiteral("AFT");
    return {};
}

// The text after the prefix, its abbreviation dot and the blanks that follow.
QString remainderAfterPrefix(const QString &text, const QString &prefix)
{
    // The text has to begin with the prefix, since only its length is used. From "ca. 1850" with
    // the prefix "ca", two characters, the dot and the blank are skipped and "1850" remains. A
    // text that is nothing but the prefix gives an empty string.
    qsizetype start = prefix.size();
    if (start < text.size() && text.at(start) == u'.')
        ++start;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

QString shortestNumber(double value)
{
    // Gives the fewest digits that still read back as the same value, with a decimal point in
    // every locale: 0.25 stays "0.25".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Leaves out relations without a medium, then sorts by their order value. The sort is stable, so
// relations with equal values stay in the sequence in which the object returned them.
QList<MediaRelation *> mediaRelationsInOrder(const ManagedObject *object)
{
    QList<MediaRelation *> relations;
    for (ManagedObject *member : object->objectsForKey(mediaRelationsKey)) {
        if (auto *relation = dynamic_cast<MediaRelation *>(member); relation && relation->baseMedia())
            relations.append(relation);
    }
    std::stable_sort(relations.begin(), relations.end(),
                     [](const MediaRelation *a, const MediaRelation *b) { return a->order() < b->order(); });
    return relations;
}

bool isPngData(const QByteArray &bytes)
{
    // Compares the eight signature bytes of a PNG file. There is no zero byte among them, so the
    // literal is compared in full.
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

// What a medium's file holds and what it is named: nothing for a web link or a medium without
// bytes. Pictures go out as PNG; a PDF keeps its bytes (it has no bitmap to convert).
struct MediaFile {
    QString fileName;
    QString form;
    QByteArray bytes;
    // Set when the picture still has to be converted; bytes is empty then. The conversion waits
    // until writeFileAtomically. The pointer is not owned, so the picture has to outlive this
    // value.
    const MediaPicture *pictureToEncode = nullptr;
};

// Picks the file's name, form and bytes by the kind of medium. An empty optional means that there
// is no file to write, and the medium's record then gets no file line.
std::optional<MediaFile> mediaFileFor(const BaseMedia *media, const QString &baseName)
{
    if (const auto *picture = dynamic_cast<const MediaPicture *>(media)) {
        QByteArray bytes = picture->pictureData();
        if (bytes.isEmpty())
            return std::nullopt;
        // The PDF test comes before everything that treats the data as a bitmap.
        if (MediaPicture::isPDFData(bytes))
            return MediaFile{baseName + QStringLiteral(".pdf"), QStringLiteral("PDF"), bytes};
        const QString fileName =
            picture->fileNameForName(baseName).value_or(baseName + QStringLiteral(".png"));
        if (isPngData(bytes))
            return MediaFile{fileName, QStringLiteral("PNG"), bytes};
        // Data in another bitmap format is marked for conversion and its bytes are left out,
        // because the converted ones replace them.
        return MediaFile{fileName, QStringLiteral("PNG"), {}, picture};
    }
    QByteArray bytes;
    QString suffix;
    if (const auto *audio = dynamic_cast<const MediaAudio *>(media)) {
        bytes = audio->audioData();
        suffix = audio->suffix();
    } else if (const auto *video = dynamic_cast<const MediaVideo *>(media)) {
        bytes = video->videoData();
        suffix = video->suffix();
    }
    // A medium that is neither picture, audio nor video, such as a web link, arrives here with no
    // bytes and ends without a file.
    if (bytes.isEmpty())
        return std::nullopt;
    const std::optional<QString> fileName = media->fileNameForName(baseName);
    if (!fileName)
        return std::nullopt;
    // The form is the suffix in capitals, so "mp3" becomes "MP3". An empty suffix gives an empty
    // form, for which generateMedia writes no form line.
    return MediaFile{*fileName, suffix.toUpper(), bytes};
}

// Converts the picture to PNG if needed and writes the file in one step. The conversion is
// finished in memory before the file is opened, so a picture without a bitmap fails without
// touching the path.
Result<void> writeFileAtomically(const QString &path, const MediaFile &file)
{
    QByteArray bytes = file.bytes;
    if (file.pictureToEncode) {
        const QImage image = file.pictureToEncode->picture();
        if (image.isNull())
            return Error{QStringLiteral("The picture \"%1\" has no bitmap that could be written to \"%2\".")
                             .arg(file.pictureToEncode->title(), path)};
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return Error{QStringLiteral("The picture \"%1\" could not be converted to PNG: %2")
                             .arg(file.pictureToEncode->title(), writer.errorString())};
    }
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and puts it in place on commit. The conditions run from
    // left to right, so a failed open or a short write never reaches commit, and a file already at
    // the path stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Error{
            QStringLiteral("The media file \"%1\" could not be written: %2").arg(path, out.errorString())};
    return success();
}

} // namespace

// ---- shared structures --------------------------------------------------------------------------

void GedcomExporter::generateSourceListForObject(const ManagedObject *object, int level)
{
    // Returns before the list is touched if the document has no citations or the reads found none
    // for this object.
    if (!m_present.citations || !m_cited.mayHave(object))
        return;
    forEachMember(object, sourceRelationsKey, [this, level](ManagedObject *member) {
        const auto *citation = dynamic_cast<const SourceRelation *>(member);
        if (!citation)
            return;
        // A source that is not among the exported ones has no position. The whole citation is left
        // out then, since the certainty and page lines need the pointer line above them.
        const std::optional<qsizetype> link =
            m_sources.position(dynamic_cast<Source *>(storedObject(citation, m_keys.source)));
        if (!link)
            return;
        // For an object at level 1 the pointer is on level 1, and the certainty and page lines
        // below belong to it on level 2.
        appendPointerLine(level, tagCitation, identifierSource, link);
        // QUAY 0 says "unreliable evidence": a certainty never set is not written as one.
        if (citation->hasCertainty())
            appendTagAtLevel(level + 1, tagCertainty, QString::number(citation->certainty()));
        if (const QString page = citation->page(); !page.isEmpty())
            appendTagAtLevel(level + 1, tagPage, page);
    });
}

void GedcomExporter::generateNoteListForObject(const ManagedObject *object, int level)
{
    if (!m_present.notes || !m_annotated.mayHave(object))
        return;
    forEachMember(object, notesKey, [this, level](ManagedObject *member) {
        appendPointerLine(level, tagNote, identifierNote,
                          m_notes.position(dynamic_cast<const Note *>(member)));
    });
}

void GedcomExporter::generateMediaListForObject(const ManagedObject *object, int level)
{
    if (!m_present.mediaLinks)
        return;
    // The links are written in the user's order. One whose medium is not exported is passed over
    // along with its region.
    for (MediaRelation *relation : mediaRelationsInOrder(object)) {
        const std::optional<qsizetype> link = m_medias.position(relation->baseMedia());
        if (!link)
            continue;
        appendPointerLine(level, tagMedia, identifierMedia, link);
        generateMediaRelationTagsForRelation(relation, level + 1);
    }
}

void GedcomExporter::generateMediaRelationTagsForRelation(const ManagedObject *relation, int level)
{
    // Only a picture assignment has a rectangle; a relation without an assignment, or with one of
    // another kind, writes nothing.
    const auto *region = dynamic_cast<const MediaRelationAssignmentPicture *>(
        relation->objectForKey(QStringLiteral("mediaRelationAssignment")));
    if (!region)
        return;
    const QRectF rect = region->rect();
    // A rectangle at 0.1, 0.2 with the size 0.5 by 0.25 is written as "{{0.1, 0.2}, {0.5, 0.25}}".
    appendTagAtLevel(level, tagRegion,
                     u"{{" + shortestNumber(rect.x()) + u", " + shortestNumber(rect.y()) + u"}, {" +
                         shortestNumber(rect.width()) + u", " + shortestNumber(rect.height()) + u"}}");
}

void GedcomExporter::generateLabelLinkForObject(const ManagedObject *object, int level)
{
    appendPointerLine(level, tagLabel, identifierLabel,
                      m_labels.position(storedObject(object, m_keys.label)));
}

void GedcomExporter::generateChangeAndCreationDateForObject(const ManagedObject *object, int level)
{
    // Writes three nested lines for a date: the tag, the day one level deeper and the time below
    // the day. A date that is missing or invalid writes none of them.
    const auto appendDate = [this, level](QLatin1String tag, const QVariant &value) {
        const QDateTime stored = value.toDateTime();
        if (!stored.isValid())
            return;
        // A tree's stamps cluster in few seconds (an import or a generation writes thousands in
        // one), so the texts of the last second are kept. A local-time value is written as it
        // is, so only instants are keyed by their second.
        const bool instant = stored.timeSpec() != Qt::LocalTime;
        const qint64 msecs = instant ? stored.toMSecsSinceEpoch() : 0;
        // Rounds down before 1970 as well: -1 ms gives (-1 - 999) / 1000 = -1. Plain division
        // would give 0 and put it in the same second as +1 ms.
        const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
        if (!instant || !m_lastStamp || m_lastStamp->second != second) {
            const QDateTime local = localWallClock(stored);
            const QTime time = local.time();
            const QDate day = local.date();
            // The day's text is kept by its Julian day, so stamps from different seconds of one
            // day share it.
            auto dayText = m_dayTexts.constFind(day.toJulianDay());
            if (dayText == m_dayTexts.cend())
                dayText = m_dayTexts.insert(day.toJulianDay(), gedcomDay(day));
            StampTexts texts{second, *dayText,
                             twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' +
                                 twoDigits(time.second())};
            // Only an instant may replace the kept stamp. A local-time value has the placeholder
            // second 0, and keeping it would give its text to a real instant in that second, so
            // its lines are written at once.
            if (instant)
                m_lastStamp = std::move(texts);
            else {
                appendTagAtLevel(level, tag);
                appendTagAtLevel(level + 1, tagDate, texts.day);
                appendTagAtLevel(level + 2, tagTime, texts.time);
                return;
            }
        }
        // Only instants come this far, and m_lastStamp now holds the texts of their second,
        // whether just made or kept from before.
        appendTagAtLevel(level, tag);
        appendTagAtLevel(level + 1, tagDate, m_lastStamp->day);
        appendTagAtLevel(level + 2, tagTime, m_lastStamp->time);
    };
    appendDate(tagChanged, m_keys.changeDate.of(object));
    appendDate(tagCreated, m_keys.creationDate.of(object));
}

// Returns a date whose day and time fields show local time. For any other input than a local time
// the result is labelled UTC although it is shifted, so it is good for reading the fields and not
// for comparing instants.
QDateTime GedcomExporter::localWallClock(const QDateTime &date)
{
    if (date.timeSpec() == Qt::LocalTime)
        return date;
    // Asking the system for the local time is slow (it rereads the zone each time), and a tree's
    // dates cluster: the offset is looked up once per quarter hour, the span within which zones
    // change their offsets.
    const qint64 msecs = date.toMSecsSinceEpoch();
    // Rounds down to the quarter hour also for negative values: -1 ms gives -1, the quarter that
    // begins at -900000 ms. The offset is asked for at that beginning.
    const qint64 quarter = msecs >= 0 ? msecs / 900000 : (msecs - 899999) / 900000;
    auto found = m_utcOffsets.constFind(quarter);
    if (found == m_utcOffsets.cend())
        found =
            m_utcOffsets.insert(quarter, QDateTime::fromMSecsSinceEpoch(quarter * 900000).offsetFromUtc());
    // With an offset of 7200 seconds, 12:00 UTC becomes 14:00, still labelled UTC so that Qt does
    // not shift it again.
    return QDateTime::fromMSecsSinceEpoch(msecs + qint64(*found) * 1000, Qt::UTC);
}

// Rewrites a date in GEDCOM's form where that loses nothing, and otherwise returns the text
// exactly as stored, outer blanks included. With the option off every text is returned unchanged.
QString GedcomExporter::convertDateString(const QString &date) const
{
    if (!m_convertDatesToGEDCOMStandard)
        return date;
    const QString text = date.trimmed();
    bool isBC = false;
    const std::optional<QString> prefix = DateParser::getPrefixFromDateString(text, &isBC);
    // Ranges and dates before the common era have no single day to write: they stay as typed.
    if (isBC || (prefix && DateParser::isDateRangePrefix(*prefix)))
        return date;
    QString qualifier;
    if (prefix && !prefix->isEmpty()) {
        qualifier = gedcomQualifierForPrefix(*prefix);
        // A prefix without a GEDCOM qualifier keeps the whole text as typed, so its meaning is not
        // dropped. AD is the exception: it adds nothing to a year above 0, so the date goes on
        // without a qualifier.
        if (qualifier.isEmpty() && prefix->compare(u"AD", Qt::CaseInsensitive) != 0)
            return date;
    }
    // Three outcomes follow. A full date is rewritten, with its qualifier if there is one. An
    // incomplete one with a qualifier keeps its own wording, so "ca. 1850" becomes "ABT 1850". An
    // incomplete one without a qualifier, like "1850", is returned as stored.
    const QDateTime parsed = DateParser::dateFromStringOnlyParseFullDates(text, true);
    QString written;
    if (parsed.isValid() && parsed.date().year() > 0)
        written = gedcomDay(parsed.date());
    else if (!qualifier.isEmpty())
        written = remainderAfterPrefix(text, *prefix);
    else
        return date;
    return qualifier.isEmpty() ? written : qualifier + u' ' + written;
}

// ---- sources ------------------------------------------------------------------------------------

void GedcomExporter::addDependenciesToExportForSource(ManagedObject *source)
{
    // Notes and media can hang only on an object that is a MediaContainer here; any other
    // contributes nothing.
    const auto *container = dynamic_cast<const MediaContainer *>(source);
    if (!container)
        return;
    for (Note *note : notesOf(container))
        addNoteToDependencies(note);
    for (BaseMedia *media : mediaOf(container))
        addMediaToDependencies(media);
}

Result<void> GedcomExporter::generateSources()
{
    // The notes' first part is queued as soon as nothing else is left to be read before it: here
    // without sources and media, through the last callback below when there are sources but no
    // media, and otherwise by generateMedia.
    if (m_medias.items.isEmpty() && m_sources.items.isEmpty())
        queueNotes();
    return recordsInParts(
        m_sources.items, 0, m_partKeys.source,
        [this](qsizetype i) {
            generateSource(m_sources.items.at(i));
            setProgressText(QStringLiteral("_GedcomExport_ProgressText_Sources"), i, m_sources.items.size(),
                            100);
        },
        [this] {
            if (m_medias.items.isEmpty())
                queueNotes();
        });
}

void GedcomExporter::queueNotes()
{
    queueFirstPart(m_notes.items, recordsPerPart, true, [this](qsizetype from, qsizetype to) {
        return planRecordsPart(m_notes.items, from, to, m_partKeys.note);
    });
}

void GedcomExporter::generateSource(ManagedObject *object)
{
    // The source's notes and media need their positions before the lists further down write
    // pointers to them; a medium without a position would be left out.
    addDependenciesToExportForSource(object);
    appendRecordLine(identifierSource, m_sources.position(object), recordSource);
    // An object that is not a Source still gets its record line, so pointers to it have a target,
    // but no content.
    const auto *source = dynamic_cast<const Source *>(object);
    if (!source)
        return;
    const auto appendIfPresent = [this](QLatin1String tag, const QString &value) {
        if (!value.isEmpty())
            appendTagAtLevel(1, tag, value);
    };
    appendIfPresent(tagTitle, source->title());
    appendIfPresent(tagAbbreviation, source->abbreviation());
    appendIfPresent(tagAuthor, source->author());
    appendIfPresent(tagAgency, source->agency());
    appendIfPresent(tagPublication, source->publication());
    if (const QString date = source->date(); !date.isEmpty())
        appendDateAtLevel(1, convertDateString(date));
    const QString referenceNumber = source->referenceNumber();
    const QString referenceType = source->referenceType();
    // A type alone is enough for the reference line, even with an empty number, because the type
    // has to stand one level below it.
    if (!referenceNumber.isEmpty() || !referenceType.isEmpty()) {
        appendTagAtLevel(1, tagReferenceNumber, referenceNumber);
        if (!referenceType.isEmpty())
            appendTagAtLevel(2, tagType, referenceType);
    }
    if (const QString text = source->text(); !text.isEmpty()) {
        // The text tag carries no value itself; the whole text follows in lines one level deeper.
        appendTagAtLevel(1, tagText);
        appendContinuationLinesAtLevel(2, text);
    }
    generateNoteListForObject(source, 1);
    generateMediaListForObject(source, 1);
    generateChangeAndCreationDateForObject(source, 1);
    generateLabelLinkForObject(source, 1);
}

// ---- media --------------------------------------------------------------------------------------

void GedcomExporter::addDependenciesToExportForMedia(BaseMedia *media)
{
    for (ManagedObject *source : sourcesCitedBy(media))
        addSourceToDependencies(source);
    for (Note *note : notesOf(media))
        addNoteToDependencies(note);
}

// The files are written before the records, because each record looks up its path in m_mediaFiles.
// Without media no folder is created.
Result<void> GedcomExporter::generateMedia()
{
    if (!m_medias.items.isEmpty()) {
        if (Result<void> written = writeMediaToFile(); !written)
            return written;
    }
    return recordsInParts(
        m_medias.items, 0, m_partKeys.media, [this](qsizetype i) { generateMedia(m_medias.items.at(i)); },
        [this] { queueNotes(); });
}

// Writes each medium's file, named by its position in m_medias, and notes path and form for the
// record. Since positions are unique, two media with the same title cannot overwrite each other's
// files.
Result<void> GedcomExporter::writeMediaToFile()
{
    const QString folder = exportFolder() + u'/' + mediaFolderName;
    if (!QDir().mkpath(folder))
        return Error{QStringLiteral("The media folder \"%1\" could not be created.").arg(folder)};
    m_mediaFiles.clear();
    const auto part = [this](qsizetype from, qsizetype to) {
        return std::vector<const ManagedObject *>(m_medias.items.begin() + from, m_medias.items.begin() + to);
    };
    // Only the media themselves are read here, without their links: the file needs nothing else.
    // generateMedia reads the links later, in its own walk.
    const auto read = [&](qsizetype from, qsizetype to) {
        return readObjects(m_partKeys.media, part(from, to));
    };
    const auto plan = [&](qsizetype from, qsizetype to) {
        std::vector<KeyRangeRead> reads;
        planObjects(reads, m_partKeys.media, part(from, to));
        return reads;
    };
    // The function called for each medium returns nothing, so the first failure is kept here and
    // every later medium is skipped.
    Result<void> written = success();
    const Result<void> walked = inParts(m_medias.items, 0, read, plan, [&](qsizetype i) {
        const BaseMedia *media = m_medias.items.at(i);
        if (!written)
            return;
        if (std::optional<MediaFile> file = mediaFileFor(media, QString::number(i))) {
            written = writeFileAtomically(folder + u'/' + file->fileName, *file);
            if (!written)
                return;
            // Entered only after the file is in place, so a record never names a file that was not
            // written. The path is relative to the export folder.
            m_mediaFiles.insert(media, {mediaFolderName + u'/' + file->fileName, file->form});
        }
        setProgressText(QStringLiteral("_GedcomExport_ProgressText_Medias"), i, m_medias.items.size(), 5);
    });
    // An error of the walk itself comes first; otherwise the outcome of the writing is returned.
    return walked ? written : walked;
}

void GedcomExporter::generateMedia(BaseMedia *media)
{
    addDependenciesToExportForMedia(media);
    appendRecordLine(identifierMedia, m_medias.position(media), recordMedia);
    // A web link writes its address in place of a path. A medium that is neither a link nor in
    // m_mediaFiles had no bytes and gets no file line.
    if (const auto *link = dynamic_cast<const MediaURL *>(media)) {
        appendTagAtLevel(1, tagFile, link->url());
        appendTagAtLevel(1, tagForm, QStringLiteral("URL"));
    } else if (const auto it = m_mediaFiles.constFind(media); it != m_mediaFiles.cend()) {
        appendTagAtLevel(1, tagFile, it->path);
        if (!it->form.isEmpty())
            appendTagAtLevel(1, tagForm, it->form);
    }
    // The test is for null and not for empty, so a title that is set but empty still writes its
    // line.
    if (const QString title = media->title(); !title.isNull())
        appendTagAtLevel(1, tagTitle, title);
    generateChangeAndCreationDateForObject(media, 1);
    generateLabelLinkForObject(media, 1);
    generateSourceListForObject(media, 1);
    generateNoteListForObject(media, 1);
}

// ---- notes --------------------------------------------------------------------------------------

Result<void> GedcomExporter::generateNotes()
{
    return recordsInParts(m_notes.items, 0, m_partKeys.note, [this](qsizetype i) {
        generateNote(m_notes.items.at(i));
        setProgressText(QStringLiteral("_GedcomExport_ProgressText_Notes"), i, m_notes.items.size(), 100);
    });
}

void GedcomExporter::generateNote(Note *note)
{
    // The note's text follows directly below the record line, before the dates and the label.
    appendRecordLine(identifierNote, m_notes.position(note), recordNote);
    appendContinuationLinesAtLevel(1, note->text());
    generateChangeAndCreationDateForObject(note, 1);
    generateLabelLinkForObject(note, 1);
}

// ---- labels -------------------------------------------------------------------------------------

void GedcomExporter::generateLabels()
{
    // Labels are walked in one go, without the reading in parts that sources, media and notes use.
    for (const ManagedObject *label : std::as_const(m_labels.items))
        generateLabel(label);
}

void GedcomExporter::generateLabel(const ManagedObject *object)
{
    appendRecordLine(identifierLabel, m_labels.position(object), recordLabel);
    const auto *label = dynamic_cast<const Label *>(object);
    if (!label)
        return;
    if (const QString title = label->title(); !title.isEmpty())
        appendTagAtLevel(1, tagTitle, title);
    const QColor color = label->color();
    // A label without a valid colour gets no colour line.
    if (color.isValid()) {
        // Brings a colour kept in another model, such as HSV, to RGB, with components from 0 to 1:
        // pure red gives 1, 0 and 0.
        const QColor rgb = color.toRgb();
        // A decimal point whatever the user's locale.
        appendTagAtLevel(
            1, tagColor,
            formatString(QString::fromLatin1(colorFormat), rgb.redF(), rgb.greenF(), rgb.blueF()));
    }
}
