# arborly_folder(<folder>): adds one of the top list's folders; a folder without its
# CMakeLists.txt fails the configure instead of leaving its targets out without a word.
function(arborly_folder dir)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
        message(FATAL_ERROR "${dir}/ is listed among the folders but has no CMakeLists.txt")
    endif()
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
endfunction()

# arborly_views_folder(<subfolder>): a subsystem's views (its widgets), added with ARBORLY_GUI.
function(arborly_views_folder dir)
    if(ARBORLY_GUI)
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/ has no CMakeLists.txt")
        endif()
        add_subdirectory(${dir})
    endif()
endfunction()

# arborly_library(<target> [GUI|WIDGETS] [REGISTERED] SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# One library per folder; Qt headers precompiled: Core by default, Gui for GUI targets, Gui and
# Widgets for WIDGETS targets (which must link Qt6::Widgets). A REGISTERED library exports a
# registration function that the program (app/main) calls; the program links every one of them.
function(arborly_library target)
    cmake_parse_arguments(ARG "SHARED;GUI;WIDGETS;WIDGETS_PCH;REGISTERED" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    if(ARG_REGISTERED)
        set_property(GLOBAL APPEND PROPERTY ARBORLY_REGISTERED_TARGETS ${target})
    endif()
    # Every library is shared, so that a singleton (the notification center, the user
    # defaults) exists once even when the two shared deliverables and the program all use it.
    add_library(${target} SHARED ${ARG_SOURCES})
    target_link_libraries(${target} PUBLIC arborly_common ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    if(ARBORLY_NO_UNDEFINED)
        target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
    if(ARG_WIDGETS_PCH)
        arborly_pch(${target} widgets)
    elseif(ARG_GUI OR ARG_WIDGETS)
        arborly_pch(${target} gui)
    else()
        arborly_pch(${target} core)
    endif()
    arborly_unity(${target} ${ARG_SOURCES})
endfunction()

# arborly_test(<name> LABEL <label> [KIND core|gui|widgets|gl] [WRAPPER <program>] SOURCES ... LIBS ...)
# One GoogleTest executable per folder, registered with ctest under its label.
# core: QCoreApplication; gui: QGuiApplication and widgets: QApplication, both on the offscreen
# platform; gl: QApplication on xcb, on an Xvfb display of its own (tests/support/run-with-xvfb)
# with Mesa. Without ARBORLY_GUI, widgets and gl tests are left out. A gui or widgets test with a WRAPPER runs as its argument (a secret
# store of its own: tests/support/run-with-keyring).
function(arborly_test name)
    cmake_parse_arguments(ARG "" "LABEL;KIND;WRAPPER" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_KIND)
        set(ARG_KIND core)
    endif()
    if(NOT ARBORLY_GUI AND (ARG_KIND STREQUAL "widgets" OR ARG_KIND STREQUAL "gl"))
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE arborly_common test_support_${ARG_KIND} ${ARG_LIBS})
    arborly_pch(${name} test)
    arborly_unity(${name} ${ARG_SOURCES})
    set(_data "ARBORLY_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;ARBORLY_SCREENS_DIR=${CMAKE_BINARY_DIR}/screens")
    set(_env "QT_QPA_PLATFORM=offscreen;${_data}")
    if(ARG_KIND STREQUAL "gl")
        add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/run-with-xvfb $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL}
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;${_data}")
    elseif(ARG_KIND STREQUAL "widgets" OR ARG_KIND STREQUAL "gui")
        # One process for the whole executable: a GUI application's start (fonts) costs seconds.
        if(ARG_WRAPPER)
            add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
        else()
            add_test(NAME ${name} COMMAND ${name})
        endif()
        set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${_env}")
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${_env}")
    endif()
endfunction()

# arborly_bench(<name> SOURCES ... LIBS ...): one Google Benchmark program (bench/), built with
# ARBORLY_BUILD_BENCH and run by scripts/bench.
function(arborly_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE arborly_common ${ARG_LIBS} benchmark::benchmark)
endfunction()
