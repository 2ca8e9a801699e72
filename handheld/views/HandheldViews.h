#pragma once
// The handheld panes: the device list "WayfarerPane" and the device panes "WayfarerDevicePane"
// (first generation) and "Wayfarer2DevicePane" (second) with their change sheets. The panes sit
// below the shell and reach the document's file, its unsaved state and its save through the
// functions the program installs here.

#include <QString>

#include <functional>

class PaneDocument;
class QObject;

namespace HandheldViews {

struct DocumentAccess {
    // The document's file; empty for a document never saved.
    std::function<QString(PaneDocument *document)> fileName;
    std::function<bool(PaneDocument *document)> isDocumentEdited;
    // The document's save command; false when it did not save (cancelled or failed, reported).
    std::function<bool(PaneDocument *document, const QObject *sender)> saveDocument;
};

// Registers the panes by class name and keeps the document access.
void registerPanes(DocumentAccess access);
const DocumentAccess &documentAccess();

} // namespace HandheldViews
