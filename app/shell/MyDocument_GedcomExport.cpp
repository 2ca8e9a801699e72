// The document's GEDCOM exports: the whole tree through the save panel, or the partial export sheet.

#include "app/shell/GedcomExportCommand.h"
#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "gedcom/views/GedcomSavePanel.h"
#include "gedcom/views/PartialGedcomExport.h"
#include "gedcom/writer/GedcomExporter.h"

// Writes to the path chosen in the panel, with the panel's encoding and date settings. A failure
// is returned to the caller and, when there is a controller, also shown to the user.
Result<void> GedcomExportCommand::exportWithPanel(const GedcomSavePanel &panel, ObjectContext &context,
                                                  QWidget *windowForSheet,
                                                  const std::optional<QList<Person *>> &persons,
                                                  MyDocumentController *controller)
{
    const QString path = panel.chosenPath();
    ProgressWindowAdapter progress(windowForSheet);
    GedcomExporter exporter(path, context);
    exporter.setProgressWindow(&progress);
    Result<void> result = success();
    // Tests whether a list was given, not whether it has entries: an empty list still goes to
    // setPersonsArray(), and only nullopt takes all sources.
    if (persons)
        exporter.setPersonsArray(*persons);
    else
        result = exporter.useAllSources();
    exporter.setEncoding(panel.encoding());
    exporter.setConvertDatesToGEDCOMStandard(panel.convertDatesToGEDCOMStandard());
    // If useAllSources() failed, the export does not run and that first error is the one reported.
    if (result)
        result = exporter.runExport();
    // Closed before the alert, so that the progress is not still showing while the user reads the
    // error.
    progress.close();
    if (!result && controller) {
        controller->runAlert({QStringLiteral("_MyDocument_GedcomExportFailedMessageText"),
                              QStringLiteral("_MyDocument_GedcomExportFailedInformativeText"),
                              {QStringLiteral("_Common_OKButton")},
                              result.error()});
    }
    return result;
}

Result<void> MyDocument::exportGedcomFile()
{
    GedcomSavePanel panel(windowForSheet());
    // Cancelling counts as success, so the caller sees no error when the user changes their mind.
    if (!panel.run() || panel.chosenPath().isEmpty())
        return success();
    return GedcomExportCommand::exportWithPanel(panel, *managedObjectContext(), windowForSheet(),
                                                std::nullopt, m_controller);
}

std::shared_ptr<PartialGedcomExport> MyDocument::openPartialGedcomExportSheet()
{
    ObjectContext &context = *managedObjectContext();
    MyDocumentController *controller = m_controller;
    // The context is held by reference and the controller as a plain pointer, so both have to
    // outlive the sheet's use of this function. The persons passed in become the optional list,
    // which limits the export to them.
    auto write = [&context, controller](const GedcomSavePanel &panel, QWidget *window,
                                        const QList<Person *> &persons) {
        return GedcomExportCommand::exportWithPanel(panel, context, window, persons, controller);
    };
    auto sheet = BaseSheet::create<PartialGedcomExport>(context, write);
    sheet->openAsSheetModalForWindow(windowForSheet());
    return sheet;
}
