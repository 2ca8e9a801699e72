// The sidebar's table: five categories and thirty-one functions, each with the pane at the root of
// its path, the attributes that pane reads, its title, icon and count.

#include "app/panes/TopLevelPaneListCategory.h"
#include "app/panes/TopLevelPaneListController.h"
#include "app/panes/TopLevelPaneListItem.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <initializer_list>
#include <vector>

namespace {

// A text attribute is localised; "hideAddRemoveButtons" is a flag; "iconForPathPane" names an image;
// "followUpPaneClassName" names a pane class.
struct Attribute {
    // The name under which the value goes into the pane's attributes; three names get special
    // treatment in the fill lambda, and the rest are taken as localisation keys.
    const char *key;
    // Ignored for "hideAddRemoveButtons", whose presence alone sets the flag, so an empty string
    // does there.
    const char *value;
};

// One sidebar row, built only from string literals, so the pointers stay valid however the rows
// are copied into and out of the initializer lists. Members are filled by position: title key,
// icon, root pane, attributes, and last the optional count.
struct ItemRow {
    const char *titleKey;
    const char *icon;
    const char *rootPane;
    std::vector<Attribute> attributes;
    // Stays null for a row that leaves it out, and such a row is not bound to a count.
    const char *count = nullptr;
};

// The literals in the table are plain ASCII, so Latin-1 conversion keeps them exact. Text with
// other characters belongs in the localised strings, not here.
QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// A list pane used as a chooser in front of a chart or report: no add and remove buttons, and the
// chart's or report's own name, empty-list text and help text.
std::vector<Attribute> chooser(const char *followUpPane, const char *nameForPathPane, const char *emptyList,
                               const char *topBarHelp)
{
    // These names have to match the ones the fill lambda compares against: a misspelt
    // "followUpPaneClassName" would fall to the last branch there and be looked up as a text.
    return {{"followUpPaneClassName", followUpPane},
            {"hideAddRemoveButtons", ""},
            {"nameForPathPane", nameForPathPane},
            {"emptyListInformativeString", emptyList},
            {"topBarHelpString", topBarHelp}};
}

} // namespace

// Appends the category, so the order of calls is the order in items(). The returned pointer is not
// owning; it stays good when later calls make the vector grow, because only the unique_ptrs move
// and not the categories they point to.
TopLevelPaneListCategory *TopLevelPaneListController::addCategory(const QString &titleKey,
                                                                  const QString &identifier)
{
    auto category = std::make_unique<TopLevelPaneListCategory>(localizedString(titleKey), this);
    // The identifier goes in unlocalised, so unlike the title it is the same in every language.
    category->setIdentifier(identifier);
    m_items.push_back(std::move(category));
    // The local pointer is empty after the move, so the address has to come from the vector.
    return m_items.back().get();
}

// Builds the categories one after the other, each by addCategory and then a fill of its rows. It
// appends without clearing what is there, so it is meant to run once per controller: a second run
// would add all the categories again and point the five category members at the new ones.
void TopLevelPaneListController::addStandardTopLevelListItems()
{
    // Turns table rows into items: description first, then its attributes, then the item with its
    // texts and icon, then the category takes it, and last the badge is bound. The rows live only
    // for the duration of the call, so whatever an item keeps is converted to its own strings and
    // images here.
    const auto fill = [this](TopLevelPaneListCategory *category, std::initializer_list<ItemRow> rows) {
        for (const ItemRow &row : rows) {
            // Each row asks for a description of its own, because rows share root panes:
            // FamilyListPane stands behind the family list as well as the ancestor chart, with
            // different attributes for each.
            auto description = FunctionPaneDescription::create(latin1(row.rootPane), managedObjectContext());
            // Must be a reference: the inserts below have to land in the description itself, and a
            // copy of the map would be thrown away at the end of the round.
            QVariantMap &attributes = description->localFunctionPaneAttributes();
            for (const Attribute &attribute : row.attributes) {
                const QString key = latin1(attribute.key);
                // The kind of an attribute is decided by its name alone. A new attribute that is
                // not a text needs a branch of its own, or its value would be sent through
                // localizedString by the last one.
                if (key == QLatin1String("hideAddRemoveButtons"))
                    attributes.insert(key, true);
                else if (key == QLatin1String("iconForPathPane"))
                    attributes.insert(key, Images::imageNamed(latin1(attribute.value)));
                else if (key == QLatin1String("followUpPaneClassName"))
                    attributes.insert(key, latin1(attribute.value)); // a class name, not a text
                else
                    attributes.insert(key, localizedString(latin1(attribute.value)));
            }
            // The item gets the shared description as the first pane of its path.
            auto item = std::make_unique<TopLevelPaneListItem>(description, this);
            item->setDisplayName(localizedString(latin1(row.titleKey)));
            // The title names the function; its tip says what it does there.
            const QString toolTipKey = latin1(row.titleKey) + QStringLiteral("_ToolTip");
            // A lookup that gives back the key itself is taken as "no text", and the item then
            // gets no tip instead of showing a raw key. For the search row the key tried is
            // "_TopLevelList_SearchPaneName_ToolTip".
            if (const QString toolTip = localizedString(toolTipKey); toolTip != toolTipKey)
                item->setToolTip(toolTip);
            // Asked for at 16 by 16, the size of the rectangle in which
            // TopLevelPaneListItem::drawInRect paints it.
            item->setIcon(Images::imageNamed(latin1(row.icon), QSize(16, 16)));
            // Taken before the move below, after which item is null; the category owns the object
            // from then on.
            TopLevelPaneListItem *added = item.get();
            category->addItem(std::move(item));
            // The key has to be spelt as in the controller's count getters, since count() answers
            // -1 for a key it does not know and an item draws no badge for a negative number.
            if (row.count)
                bindDisplayNumber(added, latin1(row.count));
        }
    };

    // Kept in a member as well as in m_items, so that editCategory() can hand it out without a
    // search.
    m_editCategory = addCategory(QStringLiteral("_EditCategory"), QStringLiteral("edit"));
    // The list rows here leave out "hideAddRemoveButtons", unlike the chooser rows of the charts
    // and reports, although the root panes are the same PersonListPane and FamilyListPane. Their
    // follow-up panes are the editing panes, and four of the rows carry a count.
    fill(m_editCategory,
         {
             {"_TopLevelList_FamilyWizardPaneName", "FamilyWizardListIcon.png", "FamilyWizardPane", {}},
             {"_TopLevelList_PersonListPaneName",
              "EditPersonListIcon.png",
              "PersonListPane",
              {{"followUpPaneClassName", "EditPersonPane"},
               {"emptyListInformativeString", "_PersonListPane_EmptyListInformativeString"},
               {"editButtonToolTip", "_PersonListPane_EditButtonToolTip"},
               {"topBarHelpString", "_PersonListPane_TopBarHelpString"}},
              "personsCount"},
             {"_TopLevelList_FamilyListPaneName",
              "EditFamilyListIcon.png",
              "FamilyListPane",
              {{"followUpPaneClassName", "EditFamilyPane"},
               {"emptyListInformativeString", "_FamilyListPane_EmptyListInformativeString"},
               {"editButtonToolTip", "_FamilyListPane_EditButtonToolTip"},
               {"topBarHelpString", "_FamilyListPane_TopBarHelpString"}},
              "familiesCount"},
             {"_TopLevelList_SourceListPaneName",
              "EditSourceListIcon.png",
              "SourcesListPane",
              {{"followUpPaneClassName", "EditSourcePane"},
               {"emptyListInformativeString", "_SourceListPane_EmptyListInformativeString"},
               {"editButtonToolTip", "_SourcesListPane_EditButtonToolTip"},
               {"topBarHelpString", "_SourcesListPane_TopBarHelpString"}},
              "sourcesCount"},
             {"_TopLevelList_MediaBrowserPaneName",
              "MediaBrowserListIcon.png",
              "MediaBrowserPane",
              {},
              "mediaCount"},
             {"_TopLevelList_SearchPaneName", "SearchListIcon.png", "SearchPane", {}},
             {"_TopLevelList_DatabaseMaintenancePaneName",
              "DatabaseMaintenanceListIcon.png",
              "DatabaseMaintenancePane",
              {}},
         });

    // Two kinds of rows follow: those with a chart pane as root open it directly, while those
    // built by chooser() start with a list and name the chart as follow-up pane.
    m_viewCategory = addCategory(QStringLiteral("_ViewCategory"), QStringLiteral("view"));
    // The root pane settles what the user picks first: the fan chart starts from a person, while
    // the ancestor, descendant, family and genogram charts start from a family.
    fill(
        m_viewCategory,
        {
            {"_TopLevelList_VirtualTreeChartPaneName",
             "VirtualTreeChartListIcon.png",
             "VirtualTreeChartPane",
             {}},
            {"_TopLevelList_AncestorChartPaneName", "AncestorChartListIcon.png", "FamilyListPane",
             chooser("AncestorChartPane", "_AncestorChartPane_NameForPathPane",
                     "_AncestorChartPane_EmptyListInformativeString",
                     "_AncestorChartPane_FamilyListTopBarHelpString")},
            {"_TopLevelList_FanChartPaneName", "FanChartListIcon.png", "PersonListPane",
             chooser("FanChartPane", "_FanChartPane_NameForPathPane",
                     "_FanChartPane_EmptyListInformativeString", "_FanChartPane_FamilyListTopBarHelpString")},
            {"_TopLevelList_DescendantChartPaneName", "DescendantChartListIcon.png", "FamilyListPane",
             chooser("DescendantChartPane", "_DescendantChartPane_NameForPathPane",
                     "_DescendantChartPane_EmptyListInformativeString",
                     "_DescendantChartPane_FamilyListTopBarHelpString")},
            {"_TopLevelList_TimeLineChartPaneName", "TimeLineChartListIcon.png", "TimeLineChartPane", {}},
            {"_TopLevelList_MapChartPaneName", "MapChartListIcon.png", "MapChartPane", {}},
            {"_TopLevelList_FamilyChartPaneName", "FamilyChartListIcon.png", "FamilyListPane",
             chooser("FamilyChartPane", "_FamilyChartPane_NameForPathPane",
                     "_FamilyChartPane_EmptyListInformativeString",
                     "_FamilyChartPane_FamilyListTopBarHelpString")},
            {"_TopLevelList_StatisticsChartPaneName",
             "StatisticsChartListIcon.png",
             "StatisticsChartPane",
             {}},
            {"_TopLevelList_GenogramChartPaneName", "GenogramChartListIcon.png", "FamilyListPane",
             chooser("GenogramChartPane", "_GenogramChartPane_NameForPathPane",
                     "_GenogramChartPane_EmptyListInformativeString",
                     "_GenogramChartPane_FamilyListTopBarHelpString")},
            {"_TopLevelList_SavedChartsPaneName",
             "SavedChartsListIcon.png",
             "SavedChartsPane",
             {{"topBarHelpString", "_SavedChartsPane_TopBarHelpString"}},
             "savedChartsCount"},
        });

    // Same pattern as the charts: the person and kinship reports start from the person list and
    // the family group report from the family list, while the other rows open their pane at once.
    m_reportCategory = addCategory(QStringLiteral("_ReportCategory"), QStringLiteral("report"));
    fill(
        m_reportCategory,
        {
            {"_TopLevelList_ReportPersonPaneName", "PersonReportIcon.png", "PersonListPane",
             chooser("PersonReportPane", "_PersonReportPane_NameForPathPane",
                     "_PersonReportPane_EmptyListInformativeString", "_PersonReportPane_TopBarHelpString")},
            {"_TopLevelList_FamilyGroupReportPaneName", "FamilyGroupReportIcon.png", "FamilyListPane",
             chooser("FamilyGroupReportPane", "_FamilyGroupReportPane_NameForPathPane",
                     "_FamilyGroupReportPane_EmptyListInformativeString",
                     "_FamilyGroupReportPane_FamilyListTopBarHelpString")},
            {"_TopLevelList_ReportKinshipPaneName", "KinshipReportListIcon.png", "PersonListPane",
             chooser("KinshipReportPane", "_KinshipReportPane_NameForPathPane",
                     "_KinshipReportPane_EmptyListInformativeString", "_KinshipReportPane_TopBarHelpString")},
            {"_TopLevelList_ReportPlacesPaneName", "PlacesReportListIcon.png", "PlacesReportPane", {}},
            {"_TopLevelList_ReportEventsPaneName", "EventsReportListIcon.png", "EventsReportPane", {}},
            {"_TopLevelList_ReportDistinctivePersonsName",
             "DistinctivePersonsReportIcon.png",
             "DistinctivePersonReportPane",
             {}},
            {"_TopLevelList_ReportBirthdaysName", "BirthdaysReportIcon.png", "BirthdaysReportPane", {}},
            {"_TopLevelList_ReportPersonListPaneName",
             "PersonsReportListIcon.png",
             "PersonListReportPane",
             {}},
            {"_TopLevelList_SavedReportsPaneName",
             "SavedReportsListIcon.png",
             "SavedReportsPane",
             {{"topBarHelpString", "_SavedReportsPane_TopBarHelpString"}},
             "savedReportsCount"},
        });

    // Three of these rows share WebSitePane as root and differ only in attributes: follow-up pane,
    // name and icon. Their icon is therefore named twice, once for the sidebar row and once as
    // "iconForPathPane"; change both together.
    m_webSiteCategory = addCategory(QStringLiteral("_WebSiteCategory"), QStringLiteral("website"));
    fill(m_webSiteCategory,
         {
             {"_TopLevelList_HardDiskWebSitePaneName",
              "HardDiskWebSiteListIcon.png",
              "WebSitePane",
              {{"nameForPathPane", "_HardDiskWebSitePane_WebSitePaneName"},
               {"iconForPathPane", "HardDiskWebSiteListIcon.png"},
               {"followUpPaneClassName", "HardDiskWebSitePane"}}},
             {"_TopLevelList_ARBWebSitePaneName", "ARBWebSiteListIcon.png", "ARBLoginWebSitePane", {}},
             {"_TopLevelList_DotMacWebSitePaneName",
              "MobileMeWebSiteListIcon.png",
              "WebSitePane",
              {{"followUpPaneClassName", "DotMacWebSitePane"},
               {"nameForPathPane", "_DotMacWebSitePane_WebSitePaneName"},
               {"iconForPathPane", "MobileMeWebSiteListIcon.png"}}},
             {"_TopLevelList_BurnWebSitePaneName",
              "BurnListIcon.png",
              "WebSitePane",
              {{"followUpPaneClassName", "BurnWebSitePane"},
               {"nameForPathPane", "_BurnWebSitePane_WebSitePaneName"},
               {"iconForPathPane", "BurnListIcon.png"}}},
         });

    // Comes last in m_items, and so does its single row, which has neither attributes nor a count.
    m_mobileDevicesCategory = addCategory(QStringLiteral("_MobileDevicesCategory"), QStringLiteral("mobile"));
    fill(m_mobileDevicesCategory,
         {{"_TopLevelList_WayfarerPaneName", "WayfarerListIcon.png", "WayfarerPane", {}}});
}
