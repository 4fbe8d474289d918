# Run by CTest before the tests (see scrutor_area_tests): lists the test program's
# suites and adds one test per suite, so a suite's cases share one process start (a
# program with the sanitizers and Qt takes about a second to start, nearly a thousand
# cases in all). A single case still runs alone with the program's --gtest_filter.
# Expects: exe, prefix, environment (a list), out (the file to write).
if(NOT EXISTS "${exe}")
  file(WRITE "${out}" "add_test([==[${prefix}:NOT_BUILT]==] [==[${prefix}:NOT_BUILT]==])\n")
  return()
endif()
execute_process(COMMAND "${exe}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 600)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${exe} failed (${rc}):\n${listing}\n${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines start at the first column and end in a dot (a type comment may follow).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${prefix}:${suite}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${prefix}:${suite}]==] PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
  endif()
endforeach()
file(WRITE "${out}" "${script}")
