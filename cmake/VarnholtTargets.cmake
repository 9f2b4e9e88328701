# Flags per tree and the helpers that register tests.

if(NOT WIN32)
    if(VARNHOLT_FLAVOR STREQUAL "native")
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                            -fno-omit-frame-pointer -O1 -g)
        add_link_options(-fsanitize=address,undefined)
    elseif(VARNHOLT_FLAVOR STREQUAL "fuzz")
        add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -O1 -g)
        add_link_options(-fsanitize=address,undefined)
    elseif(VARNHOLT_FLAVOR STREQUAL "bench")
        add_compile_options(-O2 -DNDEBUG)
    endif()
endif()

set(VARNHOLT_HARNESS_DIR ${CMAKE_BINARY_DIR}/harness)

if(WIN32 OR VARNHOLT_FLAVOR STREQUAL "native")
    # GoogleTest built from its sources with the tree's own compiler (a prebuilt library would
    # lack the sanitizers, or be a Linux library in the Windows tree). Debian's googletest
    # package puts the sources in /usr/src/googletest.
    set(VARNHOLT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source folder")
    if(NOT EXISTS ${VARNHOLT_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest sources in ${VARNHOLT_GOOGLETEST_SOURCE_DIR}: install "
                            "Debian's googletest package or set VARNHOLT_GOOGLETEST_SOURCE_DIR")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VARNHOLT_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(t gtest gtest_main)
        target_compile_options(${t} PRIVATE -w)
    endforeach()
endif()

# varnholt_native_test(NAME SOURCES... [LIBS...]): a GoogleTest executable over the pure code, run
# natively with the sanitizers. Nothing in the Windows tree.
function(varnholt_native_test name)
    if(WIN32)
        return()
    endif()
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE varnholt_pure gtest_main ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS native TIMEOUT 300
        ENVIRONMENT "VARNHOLT_SOURCE_DIR=${CMAKE_SOURCE_DIR};UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# varnholt_wine_test(NAME SOURCES... [LIBS...] [GUI] [DPI144] [PROPERTIES...]): a GoogleTest
# executable linked with the Windows code, run under Wine in the harness prefix. GUI tests share
# the harness display and take it one at a time; DPI144 runs in the second prefix set to 144 dpi.
function(varnholt_wine_test name)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(T "GUI;DPI144" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE varnholt_win gtest_main ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    varnholt_harness_properties(${name} GUI ${T_GUI} DPI144 ${T_DPI144} TIMEOUT ${T_TIMEOUT})
endfunction()

# varnholt_script_test(NAME COMMAND... [GUI] [DPI144]): a test driven from the Linux side (Python or
# shell) that runs Windows programs through tests/harness/wine-run.
function(varnholt_script_test name)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(T "GUI;DPI144" "TIMEOUT" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    varnholt_harness_properties(${name} GUI ${T_GUI} DPI144 ${T_DPI144} TIMEOUT ${T_TIMEOUT})
endfunction()

function(varnholt_harness_properties name)
    cmake_parse_arguments(H "" "GUI;DPI144;TIMEOUT" "" ${ARGN})
    if(NOT H_TIMEOUT)
        set(H_TIMEOUT 300)
    endif()
    set(prefix main)
    if(H_DPI144)
        set(prefix dpi144)
    endif()
    set(env
        "VARNHOLT_HARNESS=${VARNHOLT_HARNESS_DIR}"
        "VARNHOLT_PREFIX=${prefix}"
        "VARNHOLT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        "VARNHOLT_BINARY_DIR=${CMAKE_BINARY_DIR}"
        "VARNHOLT_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts/${name}")
    set(locks "")
    if(H_GUI)
        list(APPEND locks display)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env}"
        FIXTURES_REQUIRED wine
        LABELS windows
        TIMEOUT ${H_TIMEOUT})
    if(locks)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
endfunction()
