/*
 * Opens the address book import as a sheet on the document's window, returning null without an
 * object context or when opening fails.
 */
#include "app/shell/MyDocument.h"

#include "app/shell/AdressBookImportDialog.h"

std::shared_ptr<AdressBookImportDialog> MyDocument::openAdressBookImport()
{
    ObjectContext *context = managedObjectContext();
    if (!context)
        return nullptr;
    auto dialog = BaseSheet::create<AdressBookImportDialog>(context);
    if (!dialog->openAsSheetModalForWindow(windowForSheet()))
        return nullptr;
    return dialog;
}
