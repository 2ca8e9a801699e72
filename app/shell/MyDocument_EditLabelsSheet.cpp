#include "app/shell/MyDocument.h"

#include "editing/subviews/EditLabelsSheet.h"

void MyDocument::openEditLabelsSheet()
{
    // The open sheet keeps itself alive until it closes.
    EditLabelsSheet::openEditLabelsSheet(managedObjectContext(), windowForSheet());
}
