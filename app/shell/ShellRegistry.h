#pragma once
// What the shell opens of the feature views above it. The program (app/main) fills these entries
// when it starts; the shell names none of those views. An empty entry leaves its command without
// effect.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class BaseSheet;
class Drawplane;
class ObjectContext;
class PaneDocument;
class SavedChart;
class SavedReport;
class Person;
class QWidget;
class VexPreferenceWindowController;

namespace ShellRegistry {

// A sheet opened on a document's window over the document's context.
using SheetOpener = std::function<void(ObjectContext &context, QWidget *window)>;

// The labels sheet ("Edit Labels…").
void setEditLabelsSheet(SheetOpener opener);
const SheetOpener &editLabelsSheet();

// The sheet that looks up the coordinates of places that have none.
void setFindMissingCoordinatesSheet(SheetOpener opener);
const SheetOpener &findMissingCoordinatesSheet();

// The sheet that merges the persons a GEDCOM file brought into a document with those there
// before. Built before it opens: the shell shows the import's warnings first, then calls open.
struct MergeSheet {
    std::shared_ptr<BaseSheet> sheet;
    std::function<void()> open;
};
using MergeSheetBuilder =
    std::function<MergeSheet(ObjectContext &context, QWidget *window, const QList<Person *> &imported,
                             const QList<Person *> &earlier)>;
void setGedcomMergeSheet(MergeSheetBuilder builder);
const MergeSheetBuilder &gedcomMergeSheet();

// Preference panes of the subsystems, added after the program's own, in the order added here.
using PreferencePanesAdder = std::function<void(VexPreferenceWindowController &controller)>;
void addPreferencePanes(PreferencePanesAdder adder);
const QList<PreferencePanesAdder> &preferencePanes();

// The editor windows of saved charts and reports, which the document owns once made: the chart
// editor for a layer (which it takes over) and its saved chart, the report editor for an HTML text
// and its saved report.
using ChartEditorFactory = std::function<std::unique_ptr<QWidget>(
    PaneDocument &document, std::unique_ptr<Drawplane> layer, SavedChart *savedChart)>;
void setChartEditorFactory(ChartEditorFactory factory);
const ChartEditorFactory &chartEditorFactory();
using ReportEditorFactory = std::function<std::unique_ptr<QWidget>(
    PaneDocument &document, const QString &html, SavedReport *savedReport)>;
void setReportEditorFactory(ReportEditorFactory factory);
const ReportEditorFactory &reportEditorFactory();

} // namespace ShellRegistry
