# Registers a GoogleTest executable's tests with CTest, one CTest test per test suite: the
# cases of a suite share one process, which saves the start of a sanitized executable per
# case. A suite whose cases each need a fresh process says so in its source
# (QV_FRESH_PROCESS_SUITE in support/fresh_process.h) and keeps one test per case.
#
# The executable is listed when CTest runs (as gtest_discover_tests' PRE_TEST mode does), so
# building never runs a test executable and an X test executable lists under the X server.

set(QV_SUITE_DISCOVERY_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/discover_suites.cmake")

# qv_add_suite_tests(<target> PREFIX <prefix> LABEL <label> [ENVIRONMENT <var=value>]
#                    [RESOURCE_GROUPS <groups>])
function(qv_add_suite_tests target)
    cmake_parse_arguments(arg "" "PREFIX;LABEL;ENVIRONMENT;RESOURCE_GROUPS" "" ${ARGN})
    set(tag "${target}")
    if(arg_ENVIRONMENT)
        string(MAKE_C_IDENTIFIER "${target}_${arg_PREFIX}" tag)
    endif()
    set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${tag}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${tag}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QV_EXE [==[$<TARGET_FILE:${target}>]==])
set(QV_PREFIX [==[${arg_PREFIX}]==])
set(QV_LABEL [==[${arg_LABEL}]==])
set(QV_ENVIRONMENT [==[${arg_ENVIRONMENT}]==])
set(QV_RESOURCE_GROUPS [==[${arg_RESOURCE_GROUPS}]==])
set(QV_TESTS_FILE [==[${tests_file}]==])
include([==[${QV_SUITE_DISCOVERY_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
