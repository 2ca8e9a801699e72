# Checks that every folder includes only what lies below it:
#     cmake -DSOURCE_DIR=<project> -P cmake/CheckLayers.cmake
# The folders from the bottom up, each with the folders it may include besides itself (a folder
# may always include the folders listed before it on the same line of the order: "app/panes" may
# include "app/ui"). A project-rooted include ("model/Person.h") of any other folder of ours fails
# the check with the file, its line and what it may include. Tests, benchmarks and system headers
# are not checked. The model also spins no event loop of its own: a getter that waited on one would
# run any timer or event of the program in the middle of the caller's work.
set(_forbidden "model=QEventLoop")

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

# <folder>=<allowed folders, comma-separated>; "platform" stands for every platform folder.
set(_platform platform/foundation,platform/store,platform/images,platform/media,platform/appearance,platform/controllers)
# The drawing library (Drawplane) is shared by the model and every subsystem above it, so it sits
# on the platform alone, whatever its number in the order of subsystems.
set(_core ${_platform},drawing,model)
set(_app ${_core},auxiliary,app/ui,app/panes,app/preferences,app/shell)
set(_layers
    "platform/foundation="
    "platform/store=platform/foundation"
    "platform/images=platform/foundation"
    "platform/media=platform/foundation"
    "platform/appearance=platform/foundation"
    "platform/controllers=platform/foundation,platform/store"
    "drawing=${_platform}"
    "model=${_platform},drawing"
    "auxiliary=${_core}"
    "app/ui=${_core},auxiliary"
    "app/panes=${_core},auxiliary,app/ui"
    "app/preferences=${_core},auxiliary,app/ui,app/panes"
    # The shell imports GEDCOM files into new documents and registers the editing panes.
    "app/shell=${_core},auxiliary,app/ui,app/panes,app/preferences,gedcom,editing"
    "editing=${_core},auxiliary,app/ui,app/panes"
    "gedcom=${_app},editing"
    "charts=${_app},editing,gedcom"
    "publishing/reports=${_app},editing,gedcom,charts"
    "publishing/website=${_app},editing,gedcom,charts,publishing/reports"
    "gl=${_app},editing,gedcom,charts,publishing"
    "handheld=${_app},editing,gedcom,charts,publishing,gl"
    "testsupport=${_core}"
)

# The folders, longest first, so that a file or an include belongs to its innermost folder.
set(_folders "")
foreach(_layer IN LISTS _layers)
    string(REGEX REPLACE "=.*" "" _folder "${_layer}")
    list(APPEND _folders "${_folder}")
endforeach()
list(APPEND _folders publishing)
set(_sorted "")
foreach(_length RANGE 40 1 -1)
    foreach(_folder IN LISTS _folders)
        string(LENGTH "${_folder}" _n)
        if(_n EQUAL _length)
            list(APPEND _sorted "${_folder}")
        endif()
    endforeach()
endforeach()

function(_folder_of path out)
    foreach(_folder IN LISTS _sorted)
        string(LENGTH "${_folder}/" _n)
        string(SUBSTRING "${path}" 0 ${_n} _start)
        if(_start STREQUAL "${_folder}/")
            set(${out} "${_folder}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

set(_failures 0)
foreach(_layer IN LISTS _layers)
    string(REGEX REPLACE "=.*" "" _folder "${_layer}")
    string(REGEX REPLACE "^[^=]*=" "" _allowed "${_layer}")
    string(REPLACE "," ";" _allowed "${_allowed}")
    file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${_folder}/*.h" "${SOURCE_DIR}/${_folder}/*.cpp")
    foreach(_file IN LISTS _files)
        _folder_of("${_file}" _owner)
        if(NOT _owner STREQUAL _folder)
            continue() # a folder of its own inside this one, checked as that
        endif()
        foreach(_rule IN LISTS _forbidden)
            string(REGEX REPLACE "=.*" "" _ruleFolder "${_rule}")
            string(REGEX REPLACE "^[^=]*=" "" _header "${_rule}")
            if(_ruleFolder STREQUAL _folder)
                file(STRINGS "${SOURCE_DIR}/${_file}" _hits REGEX "^[ \t]*#[ \t]*include[ \t]*<${_header}>")
                if(_hits)
                    message("${_file}: includes <${_header}>, which ${_folder}/ does not use")
                    math(EXPR _failures "${_failures} + 1")
                endif()
            endif()
        endforeach()
        file(STRINGS "${SOURCE_DIR}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(_line IN LISTS _lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" _included "${_line}")
            _folder_of("${_included}" _target)
            if(_target STREQUAL "" OR _target STREQUAL _folder)
                continue() # not one of our folders (a header beside the file, a library's), or its own
            endif()
            set(_ok FALSE)
            foreach(_entry IN LISTS _allowed)
                if(_entry STREQUAL _included OR _entry STREQUAL _target)
                    set(_ok TRUE)
                endif()
                # "publishing" allows both of its folders.
                string(LENGTH "${_entry}/" _n)
                string(SUBSTRING "${_target}/" 0 ${_n} _start)
                if(_start STREQUAL "${_entry}/")
                    set(_ok TRUE)
                endif()
            endforeach()
            if(NOT _ok)
                message("${_file}: includes \"${_included}\" of ${_target}/, above ${_folder}/ "
                        "(it may include: ${_allowed})")
                math(EXPR _failures "${_failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(_failures GREATER 0)
    message(FATAL_ERROR "CheckLayers: ${_failures} include(s) break the layers")
endif()
message(STATUS "CheckLayers: every folder includes only what lies below it")
