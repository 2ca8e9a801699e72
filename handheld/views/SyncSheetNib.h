#pragma once
// The interface both sync sheets are built from: the list of the device's changes
// ("changeDictionariesTableView"), a red line for a failure ("errorText"), and a bottom bar with a
// spinner ("progressIndicationForSync"), the button that leaves and the default button that applies.

#include <QString>

class QWidget;

namespace SyncSheetNib {

QWidget *build(const QString &leaveText, const QString &leaveName, const QString &applyText,
               const QString &applyName);

} // namespace SyncSheetNib
