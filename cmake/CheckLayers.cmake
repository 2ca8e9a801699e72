# Checks the layers against the targets' own dependencies:
#     cmake -DSOURCE_DIR=<project> -DLAYER_TABLE=<build>/LayerTable.cmake -P cmake/CheckLayers.cmake
# The table is written by the configure from the targets (cmake/LayerTable.cmake). Fails with the
# file, what it includes and what its target lists when
# - a file of a library includes a header of one of our targets that its target does not list
#   itself (a dependency that only arrives through another one is a missing one);
# - a file of a test or a test-support target includes a header of a target it does not link,
#   directly or through what it links;
# - a test under tests/<folder> links a target that neither <folder>'s targets nor what they link
#   are: tests link their folder's targets, what those link, and the test-support targets.
# The model spins no event loop of its own either: a getter that waited on one would run any
# timer or event of the program in the middle of the caller's work.
cmake_policy(VERSION 3.25)
set(_forbidden "model=QEventLoop")

if(NOT SOURCE_DIR OR NOT LAYER_TABLE)
    message(FATAL_ERROR "CheckLayers: SOURCE_DIR and LAYER_TABLE must be set")
endif()
if(NOT EXISTS "${LAYER_TABLE}")
    message(FATAL_ERROR "CheckLayers: ${LAYER_TABLE} is missing; configure the build first")
endif()
include("${LAYER_TABLE}")

# Which target a project-rooted path belongs to: the target listing the file, else the library
# whose folder holds it most closely.
set(_owners "")
foreach(_target IN LISTS LAYER_TARGETS)
    foreach(_file IN LISTS LAYER_${_target}_FILES)
        set(_owner_of_${_file} ${_target})
    endforeach()
endforeach()
function(_owner_of path out)
    if(DEFINED _owner_of_${path})
        set(${out} ${_owner_of_${path}} PARENT_SCOPE)
        return()
    endif()
    set(_best "")
    set(_bestLength 0)
    foreach(_target IN LISTS LAYER_TARGETS)
        if(NOT LAYER_${_target}_KIND STREQUAL "library" OR LAYER_${_target}_DIR STREQUAL "")
            continue()
        endif()
        set(_dir "${LAYER_${_target}_DIR}/")
        string(LENGTH "${_dir}" _n)
        string(SUBSTRING "${path}" 0 ${_n} _start)
        if(_start STREQUAL _dir AND _n GREATER _bestLength)
            set(_best ${_target})
            set(_bestLength ${_n})
        endif()
    endforeach()
    set(${out} "${_best}" PARENT_SCOPE)
endfunction()

# Everything a target links, directly or through what it links.
function(_closure target out)
    set(_seen "")
    set(_queue ${LAYER_${target}_DEPS})
    while(_queue)
        list(POP_FRONT _queue _next)
        if(NOT _next IN_LIST _seen)
            list(APPEND _seen ${_next})
            list(APPEND _queue ${LAYER_${_next}_DEPS})
        endif()
    endwhile()
    set(${out} ${_seen} PARENT_SCOPE)
endfunction()

set(_failures 0)
foreach(_target IN LISTS LAYER_TARGETS)
    set(_kind ${LAYER_${_target}_KIND})
    if(_kind STREQUAL "library")
        set(_allowed ${_target} ${LAYER_${_target}_DEPS})
    else()
        _closure(${_target} _allowed)
        list(APPEND _allowed ${_target})
    endif()

    foreach(_file IN LISTS LAYER_${_target}_FILES)
        if(NOT EXISTS "${SOURCE_DIR}/${_file}")
            continue()
        endif()
        foreach(_rule IN LISTS _forbidden)
            string(REGEX REPLACE "=.*" "" _ruleTarget "${_rule}")
            string(REGEX REPLACE "^[^=]*=" "" _header "${_rule}")
            if(_ruleTarget STREQUAL _target)
                file(STRINGS "${SOURCE_DIR}/${_file}" _hits REGEX "^[ \t]*#[ \t]*include[ \t]*<${_header}>")
                if(_hits)
                    message("${_file}: includes <${_header}>, which ${_target} does not use")
                    math(EXPR _failures "${_failures} + 1")
                endif()
            endif()
        endforeach()
        file(STRINGS "${SOURCE_DIR}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(_line IN LISTS _lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" _included "${_line}")
            _owner_of("${_included}" _owner)
            if(_owner STREQUAL "" OR _owner IN_LIST _allowed)
                continue() # not a header of ours (beside the file, a library's), or allowed
            endif()
            string(REPLACE ";" " " _lists "${LAYER_${_target}_DEPS}")
            message("${_file}: includes \"${_included}\" of ${_owner}, which ${_target} does not list "
                    "(${_target} links: ${_lists})")
            math(EXPR _failures "${_failures} + 1")
        endforeach()
    endforeach()

    # A test links its folder's targets, what they link, and test support.
    if(_kind STREQUAL "test")
        string(REGEX REPLACE "^tests/?" "" _folder "${LAYER_${_target}_DIR}")
        set(_reach "")
        foreach(_subject IN LISTS LAYER_TARGETS)
            set(_dir "${LAYER_${_subject}_DIR}")
            if(LAYER_${_subject}_KIND STREQUAL "library" AND NOT _folder STREQUAL ""
               AND (_dir STREQUAL _folder OR _dir MATCHES "^${_folder}/"))
                _closure(${_subject} _below)
                list(APPEND _reach ${_subject} ${_below})
            endif()
        endforeach()
        foreach(_link IN LISTS LAYER_${_target}_DEPS)
            if(LAYER_${_link}_KIND STREQUAL "library" AND NOT _link IN_LIST _reach)
                message("${_target} (tests/${_folder}): links ${_link}, which lies above ${_folder}/ "
                        "(a test links its folder's targets, what they link, and test support)")
                math(EXPR _failures "${_failures} + 1")
            endif()
        endforeach()
    endif()
endforeach()

if(_failures GREATER 0)
    message(FATAL_ERROR "CheckLayers: ${_failures} include(s) or link(s) break the layers")
endif()
list(LENGTH LAYER_TARGETS _count)
message(STATUS "CheckLayers: the ${_count} targets include and link only what they list")
