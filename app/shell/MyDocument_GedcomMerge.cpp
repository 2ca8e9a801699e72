// Reading a GEDCOM file into the open document, and merging its persons with those already there.

#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "app/shell/ProgressWindowAdapter.h"
#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"
#include "gedcom/reader/GedcomImporter.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QSet>

namespace {

QList<Person *> allPersons(ObjectContext &context)
{
    QList<Person *> persons;
    const Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (fetched) {
        for (ManagedObject *object : *fetched) {
            if (auto *person = dynamic_cast<Person *>(object))
                persons.append(person);
        }
    }
    return persons;
}

void importInto(MyDocument &document, const QString &path)
{
    ProgressWindowAdapter progress(document.windowForSheet());
    GedcomImporter importer(*document.managedObjectContext(), document.changeDateManager());
    importer.setProgressWindow(&progress);
    importer.importFileAtPath(path);
    progress.close();
    document.managedObjectContext()->processPendingChanges();
}

} // namespace

void MyDocument::addGedcomFile()
{
    if (!m_controller)
        return;
    const QString path = m_controller->chooseFile({MyDocumentController::FileDialogKind::AddGedcom, {}});
    if (!path.isEmpty())
        importInto(*this, path);
}

std::shared_ptr<FoundSimilarPersonsMergeSheet> MyDocument::mergeGedcomFile()
{
    if (!m_controller)
        return nullptr;
    const QString path = m_controller->chooseFile({MyDocumentController::FileDialogKind::MergeGedcom, {}});
    if (path.isEmpty())
        return nullptr;
    const QList<Person *> earlier = allPersons(*m_context);
    importInto(*this, path);
    // The persons the file brought: every person now that was not there before.
    const QSet<Person *> before(earlier.begin(), earlier.end());
    QList<Person *> imported;
    for (Person *person : allPersons(*m_context)) {
        if (!before.contains(person))
            imported.append(person);
    }
    auto search = std::make_unique<DuplicateSearch>(*m_context);
    search->setDropPracticallyEmptyMatches(true);
    search->setFuzziness(0.1f);
    search->setPersonsArrayToSearchForDuplicates(imported);
    search->setPersonsToMatchAgainst(earlier);
    auto sheet = BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), windowForSheet());
    sheet->open();
    return sheet;
}
