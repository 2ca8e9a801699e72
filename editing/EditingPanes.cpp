/*
 * Fills two registries that map names to classes: FunctionPaneRegistry for whole panes and
 * SubViewControllerRegistry for the parts placed inside them. A single function does it all,
 * partly by calling the registration functions of the shared sub views and of the history view. It
 * has to run before a description or a layout is resolved by name. It passes types and names, no
 * objects, and reports no result.
 */
#include "editing/EditingPanes.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "editing/families/EditFamilyEventPane.h"
#include "editing/families/EditFamilyEventPane_StandardInfo.h"
#include "editing/families/EditFamilyPane.h"
#include "editing/families/EditFamilyPane_Childs.h"
#include "editing/families/EditFamilyPane_FamilyEvents.h"
#include "editing/families/EditFamilyPane_PersonView.h"
#include "editing/families/FamilyListPane.h"
#include "editing/history/SharedSubView_History.h"
#include "editing/maintenance/DatabaseMaintenancePane.h"
#include "editing/media/EditMediaAudioPane.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/EditMediaURLPane.h"
#include "editing/media/EditMediaVideoPane.h"
#include "editing/media/MediaBrowserPane.h"
#include "editing/persons/EditPersonEventPane.h"
#include "editing/persons/EditPersonEventPane_StandardInfo.h"
#include "editing/persons/EditPersonFactPane.h"
#include "editing/persons/EditPersonFactPane_StandardInfo.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonPane_AdditionalNames.h"
#include "editing/persons/EditPersonPane_Events.h"
#include "editing/persons/EditPersonPane_Facts.h"
#include "editing/persons/EditPersonPane_OldestAncestors.h"
#include "editing/persons/EditPersonPane_PersonName.h"
#include "editing/persons/EditPersonPane_RelatedFamilies.h"
#include "editing/persons/PersonListPane.h"
#include "editing/search/SearchPane.h"
#include "editing/subviews/SharedSubView_Coordinates.h"
#include "editing/subviews/SharedSubView_Media.h"
#include "editing/subviews/SharedSubView_MediaRelations.h"
#include "editing/subviews/SharedSubViews.h"

// A new pane or sub view needs its header above and an entry here in the registry that fits its
// kind.
void EditingPanes::registerPanes()
{
    // The string is the lookup key and the template argument the class behind it. The compiler
    // checks only the class, so a misspelt key shows up no earlier than the first lookup.
    FunctionPaneRegistry::registerClass<PersonListPane>(QStringLiteral("PersonListPane"));
    FunctionPaneRegistry::registerClass<EditPersonPane>(QStringLiteral("EditPersonPane"));
    FunctionPaneRegistry::registerClass<EditPersonEventPane>(QStringLiteral("EditPersonEventPane"));
    FunctionPaneRegistry::registerClass<EditPersonFactPane>(QStringLiteral("EditPersonFactPane"));
    FunctionPaneRegistry::registerClass<FamilyListPane>(QStringLiteral("FamilyListPane"));
    FunctionPaneRegistry::registerClass<EditFamilyPane>(QStringLiteral("EditFamilyPane"));
    FunctionPaneRegistry::registerClass<EditFamilyEventPane>(QStringLiteral("EditFamilyEventPane"));

    // Sub views go into their own registry, so a pane's name is not found among them, nor the
    // other way round.
    SubViewControllerRegistry::registerClass<EditPersonPane_PersonName>(
        QStringLiteral("EditPersonPane_PersonName"));
    SubViewControllerRegistry::registerClass<EditPersonPane_AdditionalNames>(
        QStringLiteral("EditPersonPane_AdditionalNames"));
    SubViewControllerRegistry::registerClass<EditPersonPane_Events>(QStringLiteral("EditPersonPane_Events"));
    SubViewControllerRegistry::registerClass<EditPersonPane_Facts>(QStringLiteral("EditPersonPane_Facts"));
    // Event editors ask for their standard info by name in subViewPlaces(), so this key and the
    // string in the layout have to change together.
    SubViewControllerRegistry::registerClass<EditPersonEventPane_StandardInfo>(
        QStringLiteral("EditPersonEventPane_StandardInfo"));
    SubViewControllerRegistry::registerClass<EditPersonFactPane_StandardInfo>(
        QStringLiteral("EditPersonFactPane_StandardInfo"));
    // A shared sub view is registered once and serves several editors: the event panes place it by
    // this same name.
    SubViewControllerRegistry::registerClass<SharedSubView_Coordinates>(
        QStringLiteral("SharedSubView_Coordinates"));
    SubViewControllerRegistry::registerClass<EditPersonPane_RelatedFamilies>(
        QStringLiteral("EditPersonPane_RelatedFamilies"));
    // A name is registered with a class and no further argument, so the man's and the woman's view
    // need a class and a name each.
    SubViewControllerRegistry::registerClass<EditFamilyPane_ManPersonView>(
        QStringLiteral("EditFamilyPane_ManPersonView"));
    SubViewControllerRegistry::registerClass<EditFamilyPane_WomanPersonView>(
        QStringLiteral("EditFamilyPane_WomanPersonView"));
    SubViewControllerRegistry::registerClass<EditFamilyPane_Childs>(QStringLiteral("EditFamilyPane_Childs"));
    SubViewControllerRegistry::registerClass<EditFamilyPane_FamilyEvents>(
        QStringLiteral("EditFamilyPane_FamilyEvents"));
    // The family event editor has a standard info of its own, under a name that differs from the
    // person event's, so the two can't replace each other.
    SubViewControllerRegistry::registerClass<EditFamilyEventPane_StandardInfo>(
        QStringLiteral("EditFamilyEventPane_StandardInfo"));
    // The names registered by this call are kept in SharedSubViews, so look there too before
    // adding a shared sub view to this list.
    SharedSubViews::registerPanes();
    // Search, history and maintenance.
    FunctionPaneRegistry::registerClass<SearchPane>(QStringLiteral("SearchPane"));
    FunctionPaneRegistry::registerClass<DatabaseMaintenancePane>(QStringLiteral("DatabaseMaintenancePane"));
    // Belongs to the person editor by its name prefix, though it is listed apart from the other
    // EditPersonPane sub views above.
    SubViewControllerRegistry::registerClass<EditPersonPane_OldestAncestors>(
        QStringLiteral("EditPersonPane_OldestAncestors"));
    // The class registers itself, so its key isn't spelled out here. The event editors' layouts
    // ask for "SharedSubView_History".
    SharedSubView_History::registerClass();

    // The media box and the media editors.
    SubViewControllerRegistry::registerClass<SharedSubView_Media>(QStringLiteral("SharedSubView_Media"));
    // Registered apart from SharedSubView_Media: the two names differ only in their ending, and a
    // layout gets exactly the one it spells.
    SubViewControllerRegistry::registerClass<SharedSubView_MediaRelations>(
        QStringLiteral("SharedSubView_MediaRelations"));
    // Each of the four media kinds takes three entries: the pane here, and below a standard info
    // and a sub view for the content. For audio these are EditMediaAudioPane,
    // EditMediaAudioPane_StandardInfo and EditMediaAudioPane_Audio. A further kind needs all
    // three.
    FunctionPaneRegistry::registerClass<EditMediaPicturePane>(QStringLiteral("EditMediaPicturePane"));
    FunctionPaneRegistry::registerClass<EditMediaAudioPane>(QStringLiteral("EditMediaAudioPane"));
    FunctionPaneRegistry::registerClass<EditMediaVideoPane>(QStringLiteral("EditMediaVideoPane"));
    FunctionPaneRegistry::registerClass<EditMediaURLPane>(QStringLiteral("EditMediaURLPane"));
    SubViewControllerRegistry::registerClass<EditMediaPicturePane_StandardInfo>(
        QStringLiteral("EditMediaPicturePane_StandardInfo"));
    SubViewControllerRegistry::registerClass<EditMediaPicturePane_Picture>(
        QStringLiteral("EditMediaPicturePane_Picture"));
    SubViewControllerRegistry::registerClass<EditMediaAudioPane_StandardInfo>(
        QStringLiteral("EditMediaAudioPane_StandardInfo"));
    SubViewControllerRegistry::registerClass<EditMediaAudioPane_Audio>(
        QStringLiteral("EditMediaAudioPane_Audio"));
    SubViewControllerRegistry::registerClass<EditMediaVideoPane_StandardInfo>(
        QStringLiteral("EditMediaVideoPane_StandardInfo"));
    SubViewControllerRegistry::registerClass<EditMediaVideoPane_Video>(
        QStringLiteral("EditMediaVideoPane_Video"));
    SubViewControllerRegistry::registerClass<EditMediaURLPane_StandardInfo>(
        QStringLiteral("EditMediaURLPane_StandardInfo"));
    // The content view of the URL pane ends in WebView, not in the media kind as with picture,
    // audio and video, so its key can't be derived from the pane's name.
    SubViewControllerRegistry::registerClass<EditMediaURLPane_WebView>(
        QStringLiteral("EditMediaURLPane_WebView"));

    // The media browser.
    FunctionPaneRegistry::registerClass<MediaBrowserPane>(QStringLiteral("MediaBrowserPane"));
}
