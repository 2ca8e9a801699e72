# arborly_library(<target> [SHARED] SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# One library per folder; Qt headers precompiled.
function(arborly_library target)
    cmake_parse_arguments(ARG "SHARED;WIDGETS" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    if(ARG_SHARED)
        add_library(${target} SHARED ${ARG_SOURCES})
    else()
        add_library(${target} STATIC ${ARG_SOURCES})
    endif()
    target_link_libraries(${target} PUBLIC arborly_common ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    if(ARG_WIDGETS)
        target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h)
    else()
        target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)
    endif()
endfunction()

# arborly_test(<name> LABEL <label> [KIND core|widgets|gl] SOURCES ... LIBS ...)
# One GoogleTest executable per folder, registered with ctest under its label.
# core: QCoreApplication; widgets: QApplication on the offscreen platform;
# gl: QApplication on xcb, run under xvfb-run with Mesa.
function(arborly_test name)
    cmake_parse_arguments(ARG "" "LABEL;KIND" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_KIND)
        set(ARG_KIND core)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE arborly_common test_support_${ARG_KIND} ${ARG_LIBS})
    target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_test.h)
    set(_env "QT_QPA_PLATFORM=offscreen;ARBORLY_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
    if(ARG_KIND STREQUAL "gl")
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL}
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;ARBORLY_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${_env}")
    endif()
endfunction()
