# Shared build rules: every folder of the tree is one library target made with quelta_library,
# every test executable with quelta_test.

set(QUELTA_PCH_HEADERS
    <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDateTime> <QObject>
    <memory> <vector> <string> <functional> <stdexcept>)

# One precompiled header for the libraries and one for the tests, each built once and reused by every
# target: a header per target would cost a compile and over 100 MB of disk each.
add_library(quelta_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(quelta_pch PRIVATE Qt6::Core)
target_precompile_headers(quelta_pch PRIVATE ${QUELTA_PCH_HEADERS})
add_library(quelta_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(quelta_test_pch PRIVATE Qt6::Core GTest::gtest)
target_precompile_headers(quelta_test_pch PRIVATE ${QUELTA_PCH_HEADERS} <gtest/gtest.h>)

# Seconds each test program may run; the sanitizer build raises it.
set(QUELTA_TEST_TIMEOUT 600 CACHE STRING "Time limit of each test program in seconds")

function(quelta_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(QUELTA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # In a batch every source reads as a header to the compiler, which then warns of each test
    # fixture kept in an anonymous namespace; there it is the file's own, as meant.
    if(QUELTA_UNITY_BUILD)
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# An import makes and frees some hundred thousand small blocks per file (texts, values, controls);
# tcmalloc serves them from per-size caches at a fraction of the C library allocator's cost. It takes
# the place of malloc and free only from the program's own list of libraries, from which a linker
# that drops unreferenced libraries would leave it out.
function(quelta_allocator target)
    if(QUELTA_TCMALLOC)
        target_link_libraries(${target} PRIVATE
            "-Wl,--push-state,--no-as-needed" PkgConfig::TCMALLOC "-Wl,--pop-state")
    endif()
endfunction()

# quelta_library(<name> [STATIC|SHARED|MODULE] SOURCES ... LIBS ...)
function(quelta_library name)
    cmake_parse_arguments(ARG "STATIC;SHARED;MODULE" "" "SOURCES;LIBS" ${ARGN})
    set(kind SHARED)
    if(ARG_STATIC)
        set(kind STATIC)
    elseif(ARG_MODULE)
        set(kind MODULE)
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_precompile_headers(${name} REUSE_FROM quelta_pch)
    quelta_warnings(${name})
endfunction()

# quelta_test(<name> [QT_APP] SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
# QT_APP gives the program one QApplication for the whole run (tests/support/qtmain).
function(quelta_test name)
    cmake_parse_arguments(ARG "QT_APP" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_QT_APP)
        set(test_main test_qt_main)
    else()
        set(test_main test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ${test_main})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_precompile_headers(${name} REUSE_FROM quelta_test_pch)
    quelta_warnings(${name})
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUELTA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        TIMEOUT ${QUELTA_TEST_TIMEOUT})
endfunction()
