#pragma once
// Qt's own file dialog opens its side bar narrower than its entries ("Compu…"): this keeps the
// side bar at least as wide as its widest entry, so that the user reads every place it lists.

class QFileDialog;

// Call once the dialog's directory is set (the side bar lists the places then).
void fitFileDialogSidebar(QFileDialog &dialog);
