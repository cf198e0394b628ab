# Run by CTest (see test_suites.cmake): lists the executable's tests when it is newer than
# the last listing and writes one add_test per suite, or per case for a fresh-process suite.
# The variables QV_EXE, QV_PREFIX, QV_LABEL, QV_ENVIRONMENT, QV_RESOURCE_GROUPS and
# QV_TESTS_FILE are set by the include file that calls this script.

function(qv_write_suite_tests)
    if(NOT EXISTS "${QV_EXE}")
        file(WRITE "${QV_TESTS_FILE}"
            "add_test([==[${QV_PREFIX}.NOT_BUILT]==] [==[${QV_EXE}]==])\n")
        return()
    endif()
    execute_process(COMMAND "${QV_EXE}" --gtest_list_tests
        OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
    execute_process(COMMAND "${QV_EXE}" --qv_fresh_process_suites
        OUTPUT_VARIABLE fresh RESULT_VARIABLE fresh_listed TIMEOUT 120)
    if(NOT listed EQUAL 0 OR NOT fresh_listed EQUAL 0)
        # A test that cannot be listed fails visibly instead of vanishing from the run.
        file(WRITE "${QV_TESTS_FILE}"
            "add_test([==[${QV_PREFIX}.LISTING_FAILED]==] [==[${QV_EXE}]==] --gtest_list_tests)\n"
            "set_tests_properties([==[${QV_PREFIX}.LISTING_FAILED]==] PROPERTIES "
            "WILL_FAIL FALSE LABELS [==[${QV_LABEL}]==] PASS_REGULAR_EXPRESSION NEVER)\n")
        return()
    endif()
    string(REPLACE "\n" ";" fresh_suites "${fresh}")
    # Drop the parameter comments ("  # GetParam() = ..."): they may hold any character,
    # and a bracket or semicolon would split CMake's list of lines wrongly.
    string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
    string(REGEX REPLACE "[][;]" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")

    set(properties LABELS "[==[${QV_LABEL}]==]" TIMEOUT 900)
    if(QV_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "[==[${QV_ENVIRONMENT}]==]")
    endif()
    if(QV_RESOURCE_GROUPS)
        list(APPEND properties RESOURCE_GROUPS "[==[${QV_RESOURCE_GROUPS}]==]")
    endif()
    string(JOIN " " properties ${properties})

    set(out "")
    set(suite "")
    set(suite_cases 0)
    set(total_cases 0)
    foreach(line IN LISTS lines)
        # "Suite." starts a suite; "  Case" is one of its cases.
        if(line MATCHES "^([^ ]+)\\. *$")
            set(suite "${CMAKE_MATCH_1}")
            list(FIND fresh_suites "${suite}" fresh_index)
            if(fresh_index EQUAL -1)
                string(APPEND out
                    "add_test([==[${QV_PREFIX}.${suite}]==] [==[${QV_EXE}]==] "
                    "[==[--gtest_filter=${suite}.*]==])\n"
                    "set_tests_properties([==[${QV_PREFIX}.${suite}]==] PROPERTIES ${properties})\n")
            endif()
        elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
            set(case "${CMAKE_MATCH_1}")
            math(EXPR total_cases "${total_cases} + 1")
            if(NOT fresh_index EQUAL -1)
                string(APPEND out
                    "add_test([==[${QV_PREFIX}.${suite}.${case}]==] [==[${QV_EXE}]==] "
                    "[==[--gtest_filter=${suite}.${case}]==])\n"
                    "set_tests_properties([==[${QV_PREFIX}.${suite}.${case}]==] PROPERTIES "
                    "${properties})\n")
            endif()
        endif()
    endforeach()
    file(WRITE "${QV_TESTS_FILE}" "# cases: ${total_cases}\n${out}")
endfunction()

if(NOT EXISTS "${QV_TESTS_FILE}" OR "${QV_EXE}" IS_NEWER_THAN "${QV_TESTS_FILE}")
    qv_write_suite_tests()
endif()
include("${QV_TESTS_FILE}")
