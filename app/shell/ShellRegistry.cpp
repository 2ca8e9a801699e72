/*
 * Keeps the callbacks through which the shell opens views it does not know itself. One shared
 * Entries object holds them: setters move a callback in, getters return a reference to the stored
 * one. An entry not yet set is an empty std::function, which throws when called, so callers must
 * test it first.
 */
#include "app/shell/ShellRegistry.h"

namespace ShellRegistry {
namespace {

struct Entries {
    SheetOpener editLabels;
    SheetOpener findMissingCoordinates;
    MergeSheetBuilder gedcomMerge;
    QList<PreferencePanesAdder> preferencePanes;
    ChartEditorFactory chartEditor;
    ReportEditorFactory reportEditor;
};

// A local static is constructed at the first call, so a setter works even while other static
// objects are still being initialised.
Entries &entries()
{
    static Entries instance;
    return instance;
}

} // namespace

void setEditLabelsSheet(SheetOpener opener)
{
    entries().editLabels = std::move(opener);
}

const SheetOpener &editLabelsSheet()
{
    return entries().editLabels;
}

void setFindMissingCoordinatesSheet(SheetOpener opener)
{
    entries().findMissingCoordinates = std::move(opener);
}

const SheetOpener &findMissingCoordinatesSheet()
{
    return entries().findMissingCoordinates;
}

void setGedcomMergeSheet(MergeSheetBuilder builder)
{
    entries().gedcomMerge = std::move(builder);
}

const MergeSheetBuilder &gedcomMergeSheet()
{
    return entries().gedcomMerge;
}

// Appends where the other setters replace, so adding the same panes twice lists them twice.
void addPreferencePanes(PreferencePanesAdder adder)
{
    entries().preferencePanes.append(std::move(adder));
}

const QList<PreferencePanesAdder> &preferencePanes()
{
    return entries().preferencePanes;
}

void setChartEditorFactory(ChartEditorFactory factory)
{
    entries().chartEditor = std::move(factory);
}

const ChartEditorFactory &chartEditorFactory()
{
    return entries().chartEditor;
}

void setReportEditorFactory(ReportEditorFactory factory)
{
    entries().reportEditor = std::move(factory);
}

const ReportEditorFactory &reportEditorFactory()
{
    return entries().reportEditor;
}

} // namespace ShellRegistry
