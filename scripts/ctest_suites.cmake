# Hands CTest one test per GoogleTest suite of a test program, so that a suite's tests share one
# start-up of the program and of its sanitizer runtime. Run after each link of the program:
#   cmake -D PROGRAM=<test program> -D OUT=<CTest file> -D TIMEOUT=<s> -D LONG=<regex> -P ctest_suites.cmake
# A suite with a test whose name matches LONG is given a high COST, so that CTest starts it first.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.(  #.*)?$")   # a suite, maybe with its type parameter
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)" AND CMAKE_MATCH_1 MATCHES "${LONG}")
    set(long_${suite} ON)
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
set(text "")
foreach(suite IN LISTS suites)
  string(APPEND text "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
                     "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
  if(long_${suite})
    string(APPEND text "set_tests_properties([==[${suite}]==] PROPERTIES COST 1000)\n")
  endif()
endforeach()
file(WRITE ${OUT} "${text}")
