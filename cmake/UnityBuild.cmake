# Unity builds: each library and test program compiles its sources in batches, so that the
# precompiled header is loaded and the common headers are parsed once per batch instead of once
# per file. CI builds so (.ci/run). Off by default for working checkouts: a batch names its files by
# absolute path, so the compiler cache cannot hand one checkout's batches to another, and an edit
# recompiles the whole batch.
option(ARBORLY_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(ARBORLY_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Every library and test program is batched. A file-local helper must not share its name with one
# of another file of its target: one batch would see both definitions. Fold such helpers into a
# shared one where they are the same logic, rename them where only the name is the same.
# Files kept out of the batches, each for a file-local name it shares with another file of its
# target, in folders whose owners fold or rename them:
set(ARBORLY_UNITY_SKIP
    charts/views/GenogramChartConnection.cpp
    gl/exploration/views/FamilyWizardPane_PersonInfo.cpp
    gl/exploration/views/FamilyWizardPane_StartSheet.cpp
    handheld/Wayfarer2DatabaseSync.cpp
    handheld/WayfarerDatabaseSync.cpp
    handheld/views/Wayfarer2DatabaseSyncSheet.cpp
    handheld/views/WayfarerDatabaseSyncSheet.cpp
    handheld/views/WayfarerDevicePaneBase.cpp
    publishing/website/OnlineDiskUpload.cpp
    publishing/website/views/ARBLoginWebSitePane.cpp
    publishing/website/views/ARBManageWebSitePane.cpp
    publishing/website/views/ARBRegisterWebSitePane.cpp
    publishing/website/views/ARBWebSitePane.cpp
    publishing/website/views/BurnWebSitePane.cpp
    publishing/website/views/DotMacWebSitePane.cpp
    publishing/website/views/HardDiskWebSitePane.cpp
    tests/charts/DescendantLayoutTest.cpp
    tests/charts/views/GenogramChartPaneTest.cpp
    tests/gedcom/reader/ForeignFileImportTest.cpp
    tests/handheld/WayfarerDatabaseSyncTest.cpp
    tests/publishing/website/DiscBurnerTest.cpp
    tests/publishing/website/views/BurnWebSitePaneInWindowTest.cpp
    tests/publishing/website/views/PublishingServicePanesInWindowTest.cpp
)

# arborly_unity(<target> <sources...>): batches the target's sources, minus the files listed.
function(arborly_unity target)
    if(NOT ARBORLY_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${ARBORLY_UNITY_BATCH_SIZE})
    # GCC takes a batched source for a header and warns of every class of its own that holds a type
    # from the source's anonymous namespace; compiled alone, the same source gives no warning.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
        if(path IN_LIST ARBORLY_UNITY_SKIP)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
