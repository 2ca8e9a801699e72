// Reading a GEDCOM file into the open document, and merging its persons with those already there.

#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "app/shell/ProgressWindowAdapter.h"
#include "app/shell/ShellRegistry.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/views/GedcomImporterWarningSheet.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QSet>

namespace {

QList<Person *> allPersons(ObjectContext &context)
{
    QList<Person *> persons;
    const Result<QList<ManagedObject *>> fetched =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (fetched) {
        for (ManagedObject *object : *fetched) {
            if (auto *person = dynamic_cast<Person *>(object))
                persons.append(person);
        }
    }
    return persons;
}

// The report of the import, filled and ready to be shown on the document's window; null when the
// file could not be read, which the user has been told and which left the tree as it was.
std::shared_ptr<GedcomImporterWarningSheet> importInto(MyDocument &document, MyDocumentController &controller,
                                                       const QString &path)
{
    ProgressWindowAdapter progress(document.windowForSheet());
    auto warnings = BaseSheet::create<GedcomImporterWarningSheet>(document.windowForSheet());
    GedcomImporter importer(*document.managedObjectContext(), document.changeDateManager());
    importer.setProgressWindow(&progress);
    importer.setWarningSheet(warnings.get());
    importer.setOpenWarningSheetAfterImport(false);
    const Result<void> imported = importer.importFileAtPath(path);
    progress.close();
    if (!imported) {
        controller.runAlert({QStringLiteral("_MyDocument_GedcomImportFailedMessageText"),
                             QStringLiteral("_MyDocument_GedcomAddFailedInformativeText"),
                             {QStringLiteral("_Common_OKButton")},
                             imported.error()});
        return nullptr;
    }
    document.managedObjectContext()->processPendingChanges();
    // The import runs without undo: the document must still ask before the file's data is lost.
    document.noteChangeOutsideUndo();
    return warnings;
}

} // namespace

void MyDocument::addGedcomFile()
{
    if (!m_controller)
        return;
    const QString path = m_controller->chooseFile({MyDocumentController::FileDialogKind::AddGedcom, {}});
    if (path.isEmpty())
        return;
    if (std::shared_ptr<GedcomImporterWarningSheet> warnings = importInto(*this, *m_controller, path))
        m_controller->presentImportWarnings(std::move(warnings));
}

std::shared_ptr<BaseSheet> MyDocument::mergeGedcomFile()
{
    const ShellRegistry::MergeSheetBuilder &buildMergeSheet = ShellRegistry::gedcomMergeSheet();
    if (!m_controller || !buildMergeSheet)
        return nullptr;
    const QString path = m_controller->chooseFile({MyDocumentController::FileDialogKind::MergeGedcom, {}});
    if (path.isEmpty())
        return nullptr;
    const QList<Person *> earlier = allPersons(*m_context);
    const std::shared_ptr<GedcomImporterWarningSheet> warnings = importInto(*this, *m_controller, path);
    if (!warnings)
        return nullptr;
    // The persons the file brought: every person now that was not there before.
    const QSet<Person *> before(earlier.begin(), earlier.end());
    QList<Person *> imported;
    for (Person *person : allPersons(*m_context)) {
        if (!before.contains(person))
            imported.append(person);
    }
    ShellRegistry::MergeSheet merge = buildMergeSheet(*m_context, windowForSheet(), imported, earlier);
    // What the file did not bring comes first; the duplicates once that report is closed.
    m_controller->presentImportWarnings(warnings, std::move(merge.open));
    return merge.sheet;
}
