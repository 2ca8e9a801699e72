#pragma once
// The four preference panes without a class of their own: general options, the name order, PDF
// output and auto-save. Each is a form whose controls are bound to their user settings in both
// directions; a control is named after its setting's key.

#include <QString>

namespace StandardPreferencePanes {

inline const QString generalNib = QStringLiteral("PreferencePaneGeneral.nib");
inline const QString nameFormatNib = QStringLiteral("PreferencePaneNameFormat.nib");
inline const QString pdfNib = QStringLiteral("PreferencePanePDF.nib");
inline const QString autoSaveNib = QStringLiteral("PreferencePaneAutoSave.nib");

} // namespace StandardPreferencePanes

class VexPreferenceWindowController;

// Registers the builders of the four panes' interfaces under their interface-file names, so that
// preference panes added with these names build their forms. Call before adding the panes;
// calling again is harmless.
void registerStandardPreferencePaneNibs();

// Registers the pane classes with logic of their own (colours, event icons, date formats, history)
// and the builders of their interfaces; calling again is harmless.
void registerProgramPreferencePaneClasses();

// The program's preference panes, in the window's order: General, Colors, Event Icons, Date
// Formats, Names, PDF, Auto-Save, History; those whose interface the program has, each once.
// Registers every one of them first.
void addProgramPreferencePanes(VexPreferenceWindowController &controller);
