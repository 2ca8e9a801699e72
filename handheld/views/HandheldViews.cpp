/*
 * Connects the handheld panes and sheets to the program: one call at start-up stores the document
 * functions and registers the pane classes and the sheets' interfaces by name.
 */
#include "handheld/views/HandheldViews.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "handheld/views/Wayfarer2DatabaseSyncSheet.h"
#include "handheld/views/Wayfarer2DevicePane.h"
#include "handheld/views/WayfarerDatabaseSyncSheet.h"
#include "handheld/views/WayfarerDevicePane.h"
#include "handheld/views/WayfarerPane.h"

namespace HandheldViews {

namespace {

// The single shared copy, built on first use. Until registerPanes() fills it, its functions are
// empty and calling one throws.
DocumentAccess &access()
{
    static DocumentAccess documentAccess;
    return documentAccess;
}

} // namespace

void registerPanes(DocumentAccess documentAccess)
{
    access() = std::move(documentAccess);
    FunctionPaneRegistry::registerClass<WayfarerPane>(QStringLiteral("WayfarerPane"));
    FunctionPaneRegistry::registerClass<WayfarerDevicePane>(QStringLiteral("WayfarerDevicePane"));
    FunctionPaneRegistry::registerClass<Wayfarer2DevicePane>(QStringLiteral("Wayfarer2DevicePane"));
    WayfarerDatabaseSyncSheet::registerNib();
    Wayfarer2DatabaseSyncSheet::registerNib();
}

const DocumentAccess &documentAccess()
{
    return access();
}

} // namespace HandheldViews
