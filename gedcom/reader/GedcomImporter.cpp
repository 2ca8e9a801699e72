#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"
#include "gedcom/GedcomProgress.h"
#include "gedcom/reader/GedcomImportWarnings.h"
#include "gedcom/reader/GedcomTextDecoding.h"

#include "model/ChangeDateManager.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"

#include <QFile>
#include <QFileInfo>

using namespace GedcomFormat;

namespace {

const QString stringTable = QStringLiteral("GedcomStrings");

QString localized(const QString &key)
{
    return localizedString(key, stringTable);
}

constexpr qsizetype progressTextInterval = 250;
constexpr qsizetype sourceSaveInterval = 5000;
constexpr qsizetype recordSaveInterval = 25000;
// Saving while importing also saves once the records since the last save made this many objects:
// a person or family record makes several (events, coordinates, citations, child relations), and
// the objects, not the records, are what a batch holds in memory until it is saved.
constexpr qsizetype objectSaveInterval = 25000;

bool isPersonRecord(const GedcomImporterLine &line)
{
    return line.content() == recordPerson || line.content() == recordPersonLong;
}

bool isFamilyRecord(const GedcomImporterLine &line)
{
    return line.content() == recordFamily || line.content() == recordFamilyLong;
}

bool isSourceRecord(const GedcomImporterLine &line)
{
    return line.content() == recordSource;
}

bool isNoteRecord(const GedcomImporterLine &line)
{
    return line.content().startsWith(recordNote);
}

} // namespace

GedcomImporter::GedcomImporter(ObjectContext &context, ChangeDateManager *changeDateManager)
    : m_context(context), m_changeDateManager(changeDateManager),
      m_rootLine(std::make_unique<GedcomImporterLine>())
{
}

GedcomImporter::~GedcomImporter() = default;

void GedcomImporter::importFileAtPath(const QString &path)
{
    const bool wasTracking = m_changeDateManager && m_changeDateManager->isTracking();
    if (m_changeDateManager)
        m_changeDateManager->suspendTrackingChangeDates();
    m_filePath = path;
    m_objectsAtLastSave = m_context.registeredObjectCount();

    if (m_progressWindow) {
        m_progressWindow->setHeadline(localized(QStringLiteral("_GedcomImportProgressWindowHeadline")));
        m_progressWindow->setInformativeText(localized(QStringLiteral("_GedcomImportProgressWindowInfo_Parsing")));
        m_progressWindow->setIconName(QStringLiteral("DocIcon.icns"));
        m_progressWindow->setProgress(-1);
        m_progressWindow->open();
    }

    // Parsing: decode, then split and build the tree in one sweep; the text goes right after.
    generateDocumentStringWithPath(path);
    if (m_progressWindow)
        m_progressWindow->setProgress(10);
    GedcomImporterLine::TreeProgress treeProgress;
    if (m_progressWindow) {
        const QString format = localized(QStringLiteral("_GedcomImporter_ProgressText_GEDCOMLines"));
        treeProgress = [this, format](qsizetype index) {
            m_progressWindow->setProgressText(formatString(format, qint64(index)));
        };
    }
    m_rootLine = GedcomImporterLine::buildTree(m_documentString, m_tags, treeProgress);
    m_documentString = QString();

    UndoManager *undoManager = m_context.undoManager();
    if (undoManager)
        undoManager->disableUndoRegistration();
    // The batches are large saves one after the other: the store builds its indexes once, after them.
    PersistentStore *store = m_saveWhileImporting ? m_context.store() : nullptr;
    if (store)
        store->beginBulkSaves();

    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_PrepareDependencies"), 5);
    preImportSources();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Labels"), 20);
    importLabels();
    importMedia();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Notes"), 25);
    importNotes();
    // Media records come before the notes; their NOTE pointers resolve now.
    linkPendingMediaNotes();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Sources"), 35);
    importSources();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Persons"), 40);
    importPersons();
    showPassInformation(QStringLiteral("_GedcomImportProgressWindowInfo_Families"), 70);
    importFamilies();
    if (store) {
        if (const Result<void> ended = store->endBulkSaves(); !ended)
            qWarning("GEDCOM import: %s", qUtf8Printable(ended.error()));
    }

    if (m_progressWindow) {
        m_progressWindow->setInformativeText(localized(QStringLiteral("_GedcomImportProgressWindowInfo_Finished")));
        m_progressWindow->setProgressText(QString());
        m_progressWindow->setProgress(-1);
    }
    if (m_warningSheet)
        m_warningSheet->prepareOpen(*this);
    if (m_progressWindow)
        m_progressWindow->close();

    m_context.processPendingChanges();
    if (undoManager && m_context.undoManager() == undoManager)
        undoManager->enableUndoRegistration();
    // A manager the caller had suspended stays suspended.
    if (m_changeDateManager && wasTracking)
        m_changeDateManager->resumeTrackingChangeDates();

    if (m_warningSheet && m_openWarningSheetAfterImport)
        m_warningSheet->openSheetIfNeccessary();
}

void GedcomImporter::generateDocumentStringWithPath(const QString &path)
{
    m_documentString = QString();
    // A GEDCOM path is outside input: only a regular file is read, never a device or a FIFO.
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    file.close();
    m_documentString = GedcomTextDecoding::decodeGedcomBytes(bytes).text;
}

void GedcomImporter::addDroppedLine(const GedcomImporterLine *line)
{
    if (!line)
        return;
    const QString &tag = line->tag();
    if (tag == tagUid || tag == tagFamilyAsSpouse || tag == tagReferenceNumber || tag == tagFamilyAsChild)
        return;
    m_droppedLines.append(line);
}

void GedcomImporter::refreshAllRegisteredObjects()
{
    m_context.refreshAllRegisteredObjects();
}

void GedcomImporter::showPassInformation(const QString &informativeTextKey, double progress)
{
    if (!m_progressWindow)
        return;
    m_progressWindow->setInformativeText(localized(informativeTextKey));
    m_progressWindow->setProgress(progress);
}

void GedcomImporter::saveAndTurnIntoFaults()
{
    // A failed save is no reason to stop: the objects stay in memory and the next save retries.
    if (const Result<void> saved = m_context.save(); !saved)
        qWarning("GEDCOM import: saving while importing failed: %s", qUtf8Printable(saved.error()));
    refreshAllRegisteredObjects();
    m_objectsAtLastSave = m_context.registeredObjectCount();
}

void GedcomImporter::runRecordPass(RecordTest isRecord,
                                   void (GedcomImporter::*import)(const GedcomImporterLine &line),
                                   const QString &progressTextKey, qsizetype saveInterval)
{
    const GedcomImporterLine::Sublines &records = m_rootLine->sublines();
    const qsizetype count = qsizetype(records.size());
    const QString format = m_progressWindow && !progressTextKey.isEmpty() ? localized(progressTextKey) : QString();
    qsizetype handled = 0;
    for (qsizetype index = 0; index < count; ++index) {
        const GedcomImporterLine &line = *records[size_t(index)];
        const bool selected = isRecord(line);
        if (selected) {
            ++handled;
            (this->*import)(line);
        }
        const bool isLast = index == count - 1;
        if (!format.isEmpty() && ((selected && handled % progressTextInterval == 0) || index == 0 || isLast))
            m_progressWindow->setProgressText(formatString(format, qint64(handled)));
        const bool batchFull =
            selected && (handled % saveInterval == 0 ||
                         m_context.registeredObjectCount() - m_objectsAtLastSave >= objectSaveInterval);
        if (m_saveWhileImporting && handled > 0 && (batchFull || isLast))
            saveAndTurnIntoFaults();
        // The batches of temporary objects of the persons and families passes need no release here:
        // nothing of a record outlives its importer call but the objects in the context.
    }
}

// ---- passes ----

void GedcomImporter::preImportSources()
{
    runRecordPass(isSourceRecord, &GedcomImporter::preImportSourceWithLine, QString(), sourceSaveInterval);
}

void GedcomImporter::importNotes()
{
    runRecordPass(isNoteRecord, &GedcomImporter::importNoteRecordWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Notes"), recordSaveInterval);
}

void GedcomImporter::importSources()
{
    runRecordPass(isSourceRecord, &GedcomImporter::importSourceRecordWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Sources"), sourceSaveInterval);
}

void GedcomImporter::importPersons()
{
    runRecordPass(isPersonRecord, &GedcomImporter::parsePersonWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Persons"), recordSaveInterval);
}

void GedcomImporter::importFamilies()
{
    runRecordPass(isFamilyRecord, &GedcomImporter::parseFamilyWithLine,
                  QStringLiteral("_GedcomImporter_ProgressText_Families"), recordSaveInterval);
}
