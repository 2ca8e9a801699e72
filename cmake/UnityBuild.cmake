# Unity builds: each library and test program compiles its sources in batches, so that the
# precompiled header is loaded and the common headers are parsed once per batch instead of once
# per file. CI builds so (.ci/run). Off by default for working checkouts: a batch names its files by
# absolute path, so the compiler cache cannot hand one checkout's batches to another, and an edit
# recompiles the whole batch.
option(ARBORLY_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(ARBORLY_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# The targets whose batches were checked to compile. A new target joins once it builds batched; a
# new file in one of them that fails in its batch goes on the list below.
set(ARBORLY_UNITY_TARGETS
    Drawplane DrawplaneViews Tessaline app_panes app_shell app_ui editing gedcom gedcom_views
    gl_engine gl_engine_views model platform_appearance platform_controllers platform_foundation
    platform_media platform_store test_app_main test_app_panes test_app_shell test_app_ui
    test_auxiliary test_drawing test_drawing_views test_editing test_gedcom_reader
    test_gedcom_writer test_gl_engine test_gl_engine_core test_gl_scene test_model
    test_platform_appearance test_platform_controllers test_platform_foundation test_platform_store
    test_support test_support_gl test_support_selftest
)

# Files kept out of the batches: each defines a file-local helper under the same name as another
# file of its target (or a macro), and one batch would see both definitions. Folding such a helper
# into a shared one takes its files off this list.
set(ARBORLY_UNITY_SKIP
    app/panes/ButtonBarButton.cpp
    app/panes/SubViewControllerRegistry.cpp
    app/ui/ProgressWindow.cpp
    auxiliary/VXAutoUpdatePrefPane.cpp
    auxiliary/VXNewsletterSubscription.cpp
    auxiliary/VexAutoUpdate.cpp
    editing/families/EditFamilyPane.cpp
    editing/families/EditFamilyPane_Childs.cpp
    editing/families/EditFamilyPane_FamilyEvents.cpp
    editing/families/EditFamilyPane_PersonView.cpp
    editing/families/FamilyListPane.cpp
    editing/history/HistoryEventsTable.cpp
    editing/history/HistoryEventsWidget.cpp
    editing/history/SharedSubView_History.cpp
    editing/maintenance/DatabaseMaintenanceDateFormats.cpp
    editing/maintenance/DatabaseMaintenanceEmptyEntries.cpp
    editing/maintenance/DatabaseMaintenanceFamilyGenderSwitch.cpp
    editing/maintenance/DatabaseMaintenanceNameFormats.cpp
    editing/maintenance/DatabaseMaintenancePane.cpp
    editing/maintenance/DatabaseMaintenanceTools.cpp
    editing/maintenance/FindMissingCoordinatesForPlacesSheet.cpp
    editing/media/AddMediaController.cpp
    editing/media/EditMediaAudioPane.cpp
    editing/media/EditMediaPane.cpp
    editing/media/EditMediaPicturePane.cpp
    editing/media/EditMediaPlayer.cpp
    editing/media/EditMediaURLPane.cpp
    editing/media/EditMediaVideoPane.cpp
    editing/persons/EditPersonEventPane_StandardInfo.cpp
    editing/persons/EditPersonFactPane.cpp
    editing/persons/EditPersonFactPane_StandardInfo.cpp
    editing/persons/EditPersonPane.cpp
    editing/persons/EditPersonPane_AdditionalNames.cpp
    editing/persons/EditPersonPane_Events.cpp
    editing/persons/EditPersonPane_Facts.cpp
    editing/persons/EditPersonPane_OldestAncestors.cpp
    editing/persons/EditPersonPane_PersonName.cpp
    editing/persons/EditPersonPane_RelatedFamilies.cpp
    editing/persons/PersonListPane.cpp
    editing/search/SearchPane.cpp
    editing/search/SearchPaneSearchOptionsView.cpp
    editing/search/SearchPredicates.cpp
    editing/sources/EditSourcePane.cpp
    editing/sources/EditSourcePane_ObjectsWithSource.cpp
    editing/sources/EditSourcePane_StandardInfo.cpp
    editing/sources/SourcesListPane.cpp
    editing/subviews/EditLabelsSheet.cpp
    editing/subviews/SharedSubView_ChangeDate.cpp
    editing/subviews/SharedSubView_Coordinates.cpp
    editing/subviews/SharedSubView_Label.cpp
    editing/subviews/SharedSubView_Media.cpp
    editing/subviews/SharedSubView_MediaRelations.cpp
    editing/subviews/SharedSubView_Note.cpp
    editing/subviews/SharedSubView_Source.cpp
    gedcom/views/PartialGedcomExport.cpp
    gedcom/writer/GedcomExporter.cpp
    gedcom/writer/GedcomExporter_Output.cpp
    gedcom/writer/GedcomExporter_Reading.cpp
    model/ChildRelation.cpp
    model/Event.cpp
    model/HistoryDatabase.cpp
    model/HistoryEvent.cpp
    model/Label.cpp
    model/MediaVideo.cpp
    model/PersonEvent.cpp
    model/PersonEvent_EventKeys.cpp
    model/PersonFact.cpp
    model/SavedChart.cpp
    model/SavedReport.cpp
    platform/foundation/KeyedUnarchiver.cpp
    platform/foundation/PropertyList.cpp
    platform/foundation/PropertyListWriter.cpp
    platform/foundation/StringTable.cpp
    platform/foundation/UserDefaults.cpp
    tests/app/main/GedcomImportWarningsTest.cpp
    tests/app/shell/ShellRegressionTest.cpp
    tests/app/ui/BaseSheetTest.cpp
    tests/app/ui/SelectionTablesTest.cpp
    tests/app/ui/TableColumnAutosaveTest.cpp
    tests/auxiliary/VexAutoUpdateTest.cpp
    tests/drawing/GraphicsObjectsTest.cpp
    tests/drawing/WrappedTextTest.cpp
    tests/editing/DatabaseMaintenanceToolsTest.cpp
    tests/editing/EditMenuTest.cpp
    tests/editing/EncyclopediaQueryTest.cpp
    tests/editing/FamilyEditorActionsTest.cpp
    tests/editing/FamilyEditorTest.cpp
    tests/editing/HistorySubViewTest.cpp
    tests/editing/HostileMediaEditorsTest.cpp
    tests/editing/MediaBoxTest.cpp
    tests/editing/MediaEditingTest.cpp
    tests/editing/MediaEditorsTest.cpp
    tests/editing/MediaSlidingImageViewTest.cpp
    tests/editing/MissingCoordinatesSheetTest.cpp
    tests/editing/OldestAncestorsSubViewTest.cpp
    tests/editing/PersonEditorActionsTest.cpp
    tests/editing/PersonEditorTest.cpp
    tests/editing/PersonListDuplicateSearchTest.cpp
    tests/editing/PersonListPaneTest.cpp
    tests/editing/SearchPaneTest.cpp
    tests/editing/SearchPredicatesTest.cpp
    tests/editing/TableColumnAutosaveWiringTest.cpp
    tests/gedcom/reader/GedcomImporterSourcesNotesTest.cpp
    tests/gedcom/reader/GedcomImporterTest.cpp
    tests/gedcom/reader/GedcomStreamingTest.cpp
    tests/gedcom/reader/GedcomTextDecodingTest.cpp
    tests/gedcom/reader/StandardStructuresImportTest.cpp
    tests/gedcom/writer/GedcomExporterRecordsTest.cpp
    tests/gedcom/writer/GedcomExporterTest.cpp
    tests/gedcom/writer/RoundTripTest.cpp
    tests/model/BaseObjectTest.cpp
    tests/model/DatabaseConverterTest.cpp
    tests/model/EventTest.cpp
    tests/model/FamilyTest.cpp
    tests/model/HistoryDatabaseTest.cpp
    tests/model/HostileMediaTest.cpp
    tests/model/MediaContainerTest.cpp
    tests/model/MediaItemsTest.cpp
    tests/model/MediaPlaybackTest.cpp
    tests/model/ObjectModelTest.cpp
    tests/model/PersonDatesTest.cpp
    tests/model/PersonNameTest.cpp
    tests/model/PersonTest.cpp
    tests/model/SQLiteDatabasePrepareTest.cpp
    tests/model/SaveReopenTest.cpp
    tests/model/ValueTransformersTest.cpp
    tests/platform/foundation/PropertyListTest.cpp
    tests/platform/store/PartialReadingTest.cpp
    tests/platform/store/PredicateTest.cpp
    tests/platform/store/WholeFetchTest.cpp
)

# arborly_unity(<target> <sources...>): batches a listed target's sources, minus the files listed.
function(arborly_unity target)
    if(NOT ARBORLY_UNITY_BUILD OR NOT target IN_LIST ARBORLY_UNITY_TARGETS)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${ARBORLY_UNITY_BATCH_SIZE})
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
        if(path IN_LIST ARBORLY_UNITY_SKIP)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
