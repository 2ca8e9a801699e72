#pragma once
// The import warnings sheet as the reader sees it: told to prepare itself from the importer's
// results at the end of a run, and asked to open when it has anything to show.

class GedcomImporter;

class GedcomImportWarnings {
public:
    virtual ~GedcomImportWarnings() = default;

    virtual void prepareOpen(const GedcomImporter &importer) = 0;
    // True when it showed anything.
    virtual bool openSheetIfNeccessary() = 0;
};
