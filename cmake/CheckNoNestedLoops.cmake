# Checks that no layer under the views spins an event loop of its own:
#     cmake -DSOURCE_DIR=<project> -P cmake/CheckNoNestedLoops.cmake
# A nested loop inside the core (a getter waiting for a decoder, a writer waiting for a reply) runs
# every timer and posted event of the program in the middle of its caller's work: auto-save, the
# undo manager's end of turn, a repaint of the list being painted. Core code answers later instead
# (a callback, a signal) or blocks its thread on another one's result.
#
# Checked: every .h and .cpp of ours except the view folders (app/, editing/, auxiliary/, and any
# folder named "views" or "panes", where the modal dialogs live) and the tests, benchmarks and
# build trees. Forbidden outside comments: QEventLoop, and processEvents (one turn of the same).

cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckNoNestedLoops: SOURCE_DIR is not set")
endif()

set(_viewFolders app editing auxiliary)
set(_skippedFolders tests bench scripts resources cmake build)
set(_forbidden "QEventLoop" "processEvents")

file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(_checked 0)
set(_failures 0)
foreach(_file IN LISTS _files)
    string(REGEX MATCH "^[^/]*" _top "${_file}")
    if(_top IN_LIST _viewFolders OR _top IN_LIST _skippedFolders OR _top MATCHES "^build" OR _top MATCHES "^\\.")
        continue()
    endif()
    if(_file MATCHES "(^|/)(views|panes)/")
        continue()
    endif()
    math(EXPR _checked "${_checked} + 1")
    file(STRINGS "${SOURCE_DIR}/${_file}" _lines)
    set(_number 0)
    foreach(_line IN LISTS _lines)
        math(EXPR _number "${_number} + 1")
        string(REGEX REPLACE "//.*" "" _code "${_line}")
        foreach(_word IN LISTS _forbidden)
            if(_code MATCHES "(^|[^A-Za-z0-9_])${_word}([^A-Za-z0-9_]|$)")
                message("${_file}:${_number}: ${_word} below the views; answer later instead of waiting "
                        "in a loop of its own")
                math(EXPR _failures "${_failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(_checked EQUAL 0)
    message(FATAL_ERROR "CheckNoNestedLoops: no file checked under ${SOURCE_DIR}")
endif()
if(_failures GREATER 0)
    message(FATAL_ERROR "CheckNoNestedLoops: ${_failures} nested event loop(s) under the views")
endif()
message(STATUS "CheckNoNestedLoops: ${_checked} files under the views spin no event loop of their own")
