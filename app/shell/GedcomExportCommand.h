#pragma once
// The step both GEDCOM exports share once their save panel was answered: write the file the panel
// names in its format and date treatment behind a progress window, and tell the user when it
// failed, with the reason.

#include "platform/foundation/Result.h"

#include <QList>

#include <optional>

class GedcomSavePanel;
class MyDocumentController;
class ObjectContext;
class Person;
class QWidget;

namespace GedcomExportCommand {

// persons: the partial export's list (only the sources they reach are written); nullopt writes
// the whole tree with every source. The controller shows the failure; it may be nullptr.
Result<void> exportWithPanel(const GedcomSavePanel &panel, ObjectContext &context, QWidget *windowForSheet,
                             const std::optional<QList<Person *>> &persons, MyDocumentController *controller);

} // namespace GedcomExportCommand
