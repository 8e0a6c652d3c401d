# Shared build rules: every folder of the tree is one library target made with quelta_library,
# every test executable with quelta_test.

# Every function of our libraries is exported; GCC would let each be replaced at load time, so a call
# between two functions of one library went through the PLT and could not be inlined. Neither binds
# data, and the executables are position independent (the compiler's default), so a function's
# address stays the same seen from every library, as Qt's connections compare them.
add_compile_options(-fno-semantic-interposition)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:-Wl,-Bsymbolic-functions>)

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

# quelta_test_on_firebird(<name> [EXCLUDE <gtest patterns>]): runs the test program <name> a second
# time, as <name>_firebird, with every test database on a private Firebird server the program starts
# itself (tests/support/TestDatabase.h); a server that cannot start fails the tests. EXCLUDE names the
# few cases that test the embedded engine itself ("Suite.Case:Suite.*"); each call says why. Call it
# after the program's own test properties are set: the run takes the same environment.
function(quelta_test_on_firebird name)
    cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
    get_test_property(${name} ENVIRONMENT environment)
    list(APPEND environment "QUELTA_TESTE_FIREBIRD=1")
    if(ARG_EXCLUDE)
        list(APPEND environment "GTEST_FILTER=-${ARG_EXCLUDE}")
    endif()
    add_test(NAME ${name}_firebird COMMAND ${name} WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${name}_firebird PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${QUELTA_TEST_TIMEOUT})
endfunction()

# A target whose sources declare no Qt meta-object would still get a moc unit of its own: an empty
# file that costs a compiler run with the precompiled header. moc runs only where it has work.
function(quelta_automoc_where_needed dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "LIBRARY|EXECUTABLE" OR type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(needed OFF)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE file)
            cmake_path(REPLACE_EXTENSION file LAST_ONLY .h OUTPUT_VARIABLE header)
            foreach(candidate IN ITEMS ${file} ${header})
                if(EXISTS ${candidate})
                    file(STRINGS ${candidate} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
                    if(hits)
                        set(needed ON)
                    endif()
                endif()
            endforeach()
        endforeach()
        if(NOT needed)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        quelta_automoc_where_needed(${subdir})
    endforeach()
endfunction()
