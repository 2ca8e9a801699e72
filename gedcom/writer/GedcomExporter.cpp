#include "gedcom/writer/GedcomExporter.h"

#include "model/BaseMedia.h"
#include "model/Family.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

using namespace Qt::StringLiterals;

// The export's setup, its run from group to group, and the collections of what it writes; the part-wise
// reading is in GedcomExporter_Reading.cpp, the lines and the file in GedcomExporter_Output.cpp.

namespace {

const QString exporterStringTable = QStringLiteral("GedcomStrings");

QString exporterText(const QString &key)
{
    return localizedString(key, exporterStringTable);
}

// A run stopped on the progress's request: the output is dropped with the run, so the target file
// stays as it was.
Error cancelledRun()
{
    return Error{QStringLiteral("The GEDCOM export was cancelled.")};
}

} // namespace

namespace {

Result<QList<ManagedObject *>> fetchAll(ObjectContext &context, const QString &entityName)
{
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(entityName));
    if (!fetched)
        return Error{QStringLiteral("The objects of the kind \"%1\" could not be read: %2")
                         .arg(entityName, fetched.error())};
    return fetched;
}

} // namespace

GedcomExporter::GedcomExporter(const QString &filePath, ObjectContext &context)
    : m_context(context), m_exportPath(filePath)
{
}

GedcomExporter::~GedcomExporter() = default;

Result<void> GedcomExporter::exportDocument(ObjectContext &context, const QString &filePath,
                                            const GedcomExportOptions &options, Progress *progress)
{
    GedcomExporter exporter(filePath, context);
    exporter.setProgressWindow(progress);
    exporter.setOptions(options);
    if (options.useAllSources) {
        if (Result<void> fetched = exporter.useAllSources(); !fetched)
            return fetched;
    }
    return exporter.runExport();
}

void GedcomExporter::setOptions(const GedcomExportOptions &options)
{
    m_documentStringEncoding = options.encoding;
    m_convertDatesToGEDCOMStandard = options.convertDatesToGEDCOMStandard;
    m_privacy = options.privacyFilter();
    if (options.persons)
        setPersonsArray(*options.persons);
}

void GedcomExporter::setPersonsArray(const QList<Person *> &persons)
{
    m_persons.assign(persons);
    m_personsGiven = true;
}

Result<void> GedcomExporter::useAllSources()
{
    return fetchAllSources();
}

void GedcomExporter::setSourcesArray(const QList<ManagedObject *> &sources)
{
    m_sources.assign(sources);
    m_sourcesCollected = 0;
}

// ---- the run ------------------------------------------------------------------------------------

Result<void> GedcomExporter::runExport()
{
    if (m_progressWindow) {
        m_progressWindow->setHeadline(exporterText(QStringLiteral("_GedcomExportProgressWindowHeadline")));
        m_progressWindow->setInformativeText(
            exporterText(QStringLiteral("_GedcomExportProgressWindowInfo_Fetching")));
        m_progressWindow->setIconName(QStringLiteral("DocIcon.icns"));
        m_progressWindow->setProgress(0);
        m_progressWindow->open();
    }
    // The window closes on every way out, failures included.
    struct Closer {
        Progress *progress;
        ~Closer()
        {
            if (progress)
                progress->close();
        }
    } closer{m_progressWindow};
    // The rows read ahead and the reader's thread go with the run, on every way out.
    struct ReadAheadEnd {
        ObjectContext &context;
        ~ReadAheadEnd() { context.readAhead({}); }
    } readAheadEnd{m_context};

    m_readsInParts = !m_personsGiven || m_persons.items.size() >= prefetchThreshold;
    m_cited = {};
    m_annotated = {};
    m_queuedPart = {};
    if (m_readsInParts) {
        if (Result<void> prepared = prepareReadingInParts(); !prepared)
            return prepared;
        // The first persons are read while the labels and the header are.
        queueFirstPart(m_persons.items, recordsPerPart, true,
                       [this](qsizetype from, qsizetype to) { return planPersonsPart(from, to); });
        // Unsaved changes may add links the store does not hold.
        m_cited.known = m_annotated.known = !m_context.hasChanges();
    }
    if (m_labels.items.isEmpty()) {
        if (Result<void> fetched = fetchAllLabels(); !fetched)
            return fetched;
    }
    // The sources and labels the export holds whole stay loaded; everything after is let go again.
    m_loadedMark = m_context.loadedObjectsMark();

    m_text.clear();
    m_convertedSize = -1;
    // UTF-8 and UTF-16 files are written as the text grows, a part at a time, so the text is never
    // in memory whole. A Mac OS Roman file's header depends on all of its text: it is built whole,
    // about 420 bytes per person of a typical tree (with its share of families, sources and notes).
    if (Result<void> opened = openOutput(); !opened)
        return opened;
    m_text.reserve(m_output ? outputPartBytes + outputPartBytes / 4 : m_persons.items.size() * 448 + 4096);
    generateHeader();

    // Before each group of records a cancel request ends the run, the earlier file untouched.
    const auto nextGroup = [this](const QString &informativeTextKey, double value) {
        if (isCancelled(m_progressWindow))
            return false;
        setProgress(informativeTextKey, value);
        return true;
    };
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Persons"), 30))
        return cancelledRun();
    if (Result<void> written = generatePersons(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Families"), 50))
        return cancelledRun();
    if (Result<void> written = generateFamilies(); !written)
        return written;

    // Everything the sources and media point to is collected before their records, so the source
    // group writes the sources that only media cite too.
    if (Result<void> collected = collectDependenciesOfSourcesAndMedia(); !collected)
        return collected;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Sources"), 70))
        return cancelledRun();
    if (Result<void> written = generateSources(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Medias"), 85))
        return cancelledRun();
    if (Result<void> written = generateMedia(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Notes"), 75))
        return cancelledRun();
    if (Result<void> written = generateNotes(); !written)
        return written;
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Labels"), 85))
        return cancelledRun();
    generateLabels();

    generateFooter();
    if (!nextGroup(QStringLiteral("_GedcomExportProgressWindowInfo_Finished"), 100))
        return cancelledRun();
    if (isCancelled(m_progressWindow))
        return cancelledRun();
    return writeToFile();
}

void GedcomExporter::setProgress(const QString &informativeTextKey, double value)
{
    if (!m_progressWindow)
        return;
    m_progressWindow->setInformativeText(exporterText(informativeTextKey));
    m_progressWindow->setProgress(value);
}

void GedcomExporter::setProgressText(const QString &formatKey, qsizetype position, qsizetype count,
                                     qsizetype every)
{
    if (!m_progressWindow || (position != 0 && position % every != 0))
        return;
    m_progressWindow->setProgressText(formatString(exporterText(formatKey), qint64(position), qint64(count)));
}

// ---- collections --------------------------------------------------------------------------------

Result<void> GedcomExporter::fetchAllPersons()
{
    Result<QList<ManagedObject *>> fetched = fetchAll(m_context, QStringLiteral("Person"));
    if (!fetched)
        return Error{fetched.error()};
    QList<Person *> persons;
    persons.reserve(fetched->size());
    for (ManagedObject *object : *fetched) {
        if (auto *person = dynamic_cast<Person *>(object))
            persons.append(person);
    }
    m_persons.assign(persons);
    return success();
}

Result<void> GedcomExporter::fetchAllSources()
{
    Result<QList<ManagedObject *>> fetched = fetchAll(m_context, QStringLiteral("Source"));
    if (!fetched)
        return Error{fetched.error()};
    setSourcesArray(*fetched);
    return success();
}

Result<void> GedcomExporter::fetchAllLabels()
{
    Result<QList<ManagedObject *>> fetched = fetchAll(m_context, QStringLiteral("Label"));
    if (!fetched)
        return Error{fetched.error()};
    m_labels.assign(*fetched);
    return success();
}

void GedcomExporter::addFamilyToDependencies(Family *family)
{
    m_families.add(family);
}

void GedcomExporter::addSourceToDependencies(ManagedObject *source)
{
    m_sources.add(source);
}

void GedcomExporter::addNoteToDependencies(Note *note)
{
    m_notes.add(note);
}

void GedcomExporter::addMediaToDependencies(BaseMedia *media)
{
    m_medias.add(media);
}

std::optional<QString> GedcomExporter::identifierAt(char16_t kind, std::optional<qsizetype> position) const
{
    if (!position)
        return std::nullopt;
    return GedcomFormat::identifier(kind, *position);
}

std::optional<QString> GedcomExporter::linkStringForPerson(const Person *person) const
{
    return identifierAt(GedcomFormat::identifierPerson, m_persons.position(person));
}

std::optional<QString> GedcomExporter::linkStringForFamily(const Family *family) const
{
    return identifierAt(GedcomFormat::identifierFamily, m_families.position(family));
}

std::optional<QString> GedcomExporter::linkStringForSource(const ManagedObject *source) const
{
    return identifierAt(GedcomFormat::identifierSource, m_sources.position(source));
}

std::optional<QString> GedcomExporter::linkStringForNote(const Note *note) const
{
    return identifierAt(GedcomFormat::identifierNote, m_notes.position(note));
}

std::optional<QString> GedcomExporter::identifierForMedia(const BaseMedia *media) const
{
    return identifierAt(GedcomFormat::identifierMedia, m_medias.position(media));
}

std::optional<QString> GedcomExporter::linkStringForLabel(const ManagedObject *label) const
{
    return identifierAt(GedcomFormat::identifierLabel, m_labels.position(label));
}

std::optional<QString> GedcomExporter::fileNameForMedia(const BaseMedia *media) const
{
    const std::optional<qsizetype> position = m_medias.position(media);
    if (!position)
        return std::nullopt;
    return QString::number(*position);
}
