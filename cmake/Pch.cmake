# Precompiled headers: one of each kind for the whole build, which every target of that kind reuses.
# A precompiled header is about 140 MB and costs a compile of its own; one per target made a build
# hold nearly 10 GB of them. The donor of a kind is made by its first user: an object library for
# the libraries (position-independent, as they are), a program for the tests (position-independent
# executables), so that each reuser compiles with the donor's code-generation flags.
function(arborly_pch target kind)
    set(donor arborly_pch_${kind})
    if(NOT TARGET ${donor})
        set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
        if(NOT EXISTS ${source})
            file(WRITE ${source} "int main() { return 0; }\n")
        endif()
        if(kind STREQUAL "test")
            add_executable(${donor} ${source})
            target_link_libraries(${donor} PRIVATE arborly_common Qt6::Core GTest::gtest)
        else()
            add_library(${donor} OBJECT ${source})
            if(kind STREQUAL "core")
                target_link_libraries(${donor} PRIVATE arborly_common Qt6::Core)
            elseif(kind STREQUAL "gui")
                target_link_libraries(${donor} PRIVATE arborly_common Qt6::Gui)
            else()
                target_link_libraries(${donor} PRIVATE arborly_common Qt6::Widgets)
            endif()
        endif()
        target_precompile_headers(${donor} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_${kind}.h)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()
