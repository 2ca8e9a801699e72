/*
 * Runs the opener registered for the label sheet; without one, or without an object context,
 * nothing happens.
 */
#include "app/shell/MyDocument.h"

#include "app/shell/ShellRegistry.h"

void MyDocument::openEditLabelsSheet()
{
    const ShellRegistry::SheetOpener &open = ShellRegistry::editLabelsSheet();
    if (open && managedObjectContext())
        open(*managedObjectContext(), windowForSheet());
}
