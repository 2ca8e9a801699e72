// Sources, citations and notes: the source and note passes and the lookups every record importer
// uses for its SOUR and NOTE lines.

#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"

#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/Note.h"
#include "model/Source.h"
#include "model/SourceContainer.h"
#include "model/SourceRelation.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"

#include <algorithm>
#include <limits>
#include <optional>

using namespace GedcomFormat;

namespace {

bool isContinuation(const GedcomImporterLine &line)
{
    return line.tag() == tagContinued || line.tag() == tagConcatenated;
}

void appendContinuation(QString &text, const GedcomImporterLine &line)
{
    if (line.tag() == tagContinued && !text.isEmpty())
        text.append(u'\n');
    if (!line.content().isEmpty())
        text.append(line.content());
}

// The CONT and CONC sublines of a line joined onto the text; those one level too deep are read as
// if they were in place, deeper ones not at all.
void appendContinuationLines(QString &text, const GedcomImporterLine &line)
{
    for (const auto &subline : line.sublines()) {
        if (!isContinuation(*subline))
            continue;
        appendContinuation(text, *subline);
        for (const auto &nested : subline->sublines()) {
            if (isContinuation(*nested))
                appendContinuation(text, *nested);
        }
    }
}

// The text a NOTE line carries itself: none for a pointer or a bare record, the rest after
// "NOTE " for the record form '0 @N1@ NOTE text', else the whole content.
QString ownTextOfNoteLine(const GedcomImporterLine &line)
{
    const QString &content = line.content();
    if (content.startsWith(u'@') || content == recordNote)
        return {};
    if (content.startsWith(recordNote + u' '))
        return content.mid(recordNote.size() + 1);
    return content;
}

// The leading decimal integer, optional sign first; nullopt when the text does not begin with one.
std::optional<int> leadingIntegerOf(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), qint64(1) << 32);
    if (i == digitsStart)
        return std::nullopt;
    return int(std::clamp<qint64>(negative ? -value : value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// Between the pages of two citations of one source by one object.
const QString pageSeparator = QStringLiteral("; ");

Note *insertNote(ObjectContext &context)
{
    const Result<ManagedObject *> inserted = context.insertNewObject(QStringLiteral("Note"));
    return inserted ? dynamic_cast<Note *>(*inserted) : nullptr;
}

bool isLive(const ManagedObject *object, const ObjectContext &context)
{
    return object && !object->isDeleted() && object->context() == &context;
}

} // namespace

// ---- passes ----

void GedcomImporter::preImportSourceWithLine(const GedcomImporterLine &line)
{
    if (ManagedObject *source = ContextOperations::createNewSource(m_context))
        m_sourceMapping.insert(line.tag(), source);
}

void GedcomImporter::importNoteRecordWithLine(const GedcomImporterLine &line)
{
    Note *note = insertNote(m_context);
    if (!note)
        return;
    note->setChangeAndCreationDateToNull();
    importContentInNote(note, line);
    m_noteMapping.insert(line.tag(), note);
}

void GedcomImporter::importSourceRecordWithLine(const GedcomImporterLine &line)
{
    auto *source = dynamic_cast<Source *>(m_sourceMapping.value(line.tag()));
    if (!isLive(source, m_context))
        return;
    source->setChangeAndCreationDateToNull();
    importContentInSource(source, line);
}

// ---- sources and citations ----

void GedcomImporter::addSourceWithLine(const GedcomImporterLine &line, ManagedObject *sourceContainer)
{
    auto *container = dynamic_cast<SourceContainer *>(sourceContainer);
    if (!isLive(container, m_context))
        return;
    auto *source = dynamic_cast<Source *>(m_sourceMapping.value(line.content()));
    const bool inline_ = !isLive(source, m_context);
    if (inline_) {
        // An inline source; a pointer without a record gives one with an empty title.
        source = dynamic_cast<Source *>(ContextOperations::createNewSource(m_context));
        if (!source)
            return;
        importContentInSource(source, line);
    }
    const Result<SourceRelation *> citation = source->addObjectToSource(container);
    if (!citation || !*citation)
        return;
    SourceRelation *relation = *citation;
    for (const auto &subline : line.sublines()) {
        if (subline->tag() == tagCertainty) {
            const std::optional<int> certainty = leadingIntegerOf(subline->content());
            // A value in the range: the setter does not refuse it.
            if (certainty && *certainty >= minimumCertainty && *certainty <= maximumCertainty)
                (void)relation->setCertainty(*certainty);
            else
                addDroppedLine(subline.get(), GedcomDroppedLine::Reason::UnknownValue);
            dropSublinesExcept(*subline);
        } else if (subline->tag() == tagPage) {
            // One citation per source and object: a second citation of the source adds its page.
            const QString page = continuedText(*subline);
            const QString earlier = relation->page();
            if (earlier.isEmpty())
                relation->setPage(page);
            else if (!page.isEmpty() && !earlier.split(pageSeparator).contains(page))
                relation->setPage(earlier + pageSeparator + page);
            dropSublinesExcept(*subline, {tagContinued, tagConcatenated});
        } else if (!inline_) {
            // The inline source has read the rest (and reported what it does not hold).
            addDroppedLine(subline.get());
        }
    }
}

void GedcomImporter::importContentInSource(ManagedObject *sourceObject, const GedcomImporterLine &line)
{
    auto *source = dynamic_cast<Source *>(sourceObject);
    if (!isLive(source, m_context))
        return;
    const bool isRecordLine = line.tag().startsWith(u'@');
    QString title = source->title();
    if (!line.content().startsWith(u'@') && !isRecordLine && !line.content().isEmpty())
        title.append(line.content());

    for (const auto &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        const QString &content = subline.content();
        const bool hasContent = !content.isEmpty();
        // The texts that may go on in CONT and CONC lines below them.
        const bool continued = tag == tagTitle || tag == tagName || tag == tagAbbreviation ||
                               tag == tagAuthor || tag == tagPublication || tag == tagContinued ||
                               tag == tagConcatenated;
        const QString text = continued ? continuedText(subline) : content;
        // An inline source's text goes on in CONT and CONC lines beside its citation's PAGE and QUAY.
        const bool titlePart = tag == tagTitle || tag == tagName || tag == tagContinued ||
                               (tag == tagConcatenated && !isRecordLine);
        if (!text.isEmpty() && titlePart) {
            title.append(text);
        } else if (!text.isEmpty() && tag == tagAbbreviation) {
            source->setAbbreviation(text);
        } else if (!text.isEmpty() && tag == tagAuthor) {
            source->setAuthor(text);
        } else if (hasContent && tag == tagAgency) {
            source->setAgency(content);
        } else if (!text.isEmpty() && tag == tagPublication) {
            source->setPublication(text);
        } else if (hasContent && tag == tagDate) {
            source->setDate(content);
        } else if (hasContent && tag == tagPlace) {
            source->setPlace(content);
        } else if (hasContent && tag == tagType) {
            source->setReferenceType(content);
        } else if (tag == tagText) {
            source->setText(parseTextTagForSourceFromLine(subline));
        } else if (hasContent && tag == tagLabel) {
            source->setLabel(findLabelWithLine(subline));
        } else if (tag == tagMedia) {
            findOrImportMediaWithLine(subline, source);
            continue;
        } else if (hasContent && tag == tagNote) {
            if (ManagedObject *note = findOrImportNoteWithLine(subline))
                BaseObject::setStoredValue(note, QStringLiteral("object"), KeyValueCoding::toVariant(source));
            continue;
        } else if (tag == tagReferenceNumber) {
            source->setReferenceNumber(content);
            for (const auto &typeLine : subline.sublines()) {
                if (typeLine->tag() == tagType)
                    source->setReferenceType(typeLine->content());
            }
            dropSublinesExcept(subline, {tagType});
            continue;
        } else if (tag == tagChanged || tag == tagCreated) {
            importChangeDateForObject(source, subline);
            continue;
        } else if (isRecordLine || (tag != tagPage && tag != tagCertainty)) {
            // PAGE and QUAY under an inline source belong to its citation.
            addDroppedLine(&subline);
            continue;
        } else {
            continue;
        }
        dropSublinesExcept(subline, {tagContinued, tagConcatenated});
    }
    source->setTitle(title.isNull() ? QStringLiteral("") : title);
}

QString GedcomImporter::parseTextTagForSourceFromLine(const GedcomImporterLine &line) const
{
    QString text = line.content();
    appendContinuationLines(text, line);
    return text;
}

// ---- notes ----

ManagedObject *GedcomImporter::findOrImportNoteWithLine(const GedcomImporterLine &line)
{
    const QString &content = line.content();
    ManagedObject *note = content.isEmpty() ? nullptr : m_noteMapping.value(content);
    bool created = false;
    if (isLive(note, m_context)) {
        // A NOTE record pointed to from several places: the first gets the note, each later one a copy.
        if (note->objectForKey(QStringLiteral("object"))) {
            note = copyOfNote(note);
            created = true;
        }
    } else {
        if (!content.isEmpty())
            m_noteMapping.remove(content);
        note = insertNote(m_context);
        if (note) {
            created = true;
            importContentInNote(note, line);
        }
    }
    if (!note)
        return nullptr;
    if (!note->stringForKey(QStringLiteral("text")).isEmpty())
        return note;
    if (!content.isEmpty())
        m_noteMapping.remove(content);
    if (created) {
        // Taking back a just-inserted object: nothing refers to it that could refuse.
        (void)m_context.deleteObject(note);
    }
    return nullptr;
}

void GedcomImporter::importContentInNote(ManagedObject *noteObject, const GedcomImporterLine &line)
{
    auto *note = dynamic_cast<Note *>(noteObject);
    if (!isLive(note, m_context))
        return;
    QString text = note->text() + ownTextOfNoteLine(line);
    appendContinuationLines(text, line);
    for (const auto &subline : line.sublines()) {
        const QString &tag = subline->tag();
        if (tag == tagChanged || tag == tagCreated)
            importChangeDateForObject(note, *subline);
        else if (tag == tagLabel && !subline->content().isEmpty())
            note->setLabel(findLabelWithLine(*subline));
        else if (!isContinuation(*subline))
            addDroppedLine(subline.get());
    }
    note->setText(text);
}

ManagedObject *GedcomImporter::copyOfNote(ManagedObject *original)
{
    auto *source = dynamic_cast<Note *>(original);
    Note *copy = insertNote(m_context);
    if (!source || !copy)
        return copy;
    copy->setChangeAndCreationDateToNull();
    copy->setText(source->text());
    for (const QString &key : {QStringLiteral("creationDate"), QStringLiteral("changeDate")}) {
        // Dates copied between two notes: the same attribute of the same entity.
        (void)copy->setPrimitiveValueForKey(key, source->primitiveValueForKey(key));
    }
    return copy;
}
