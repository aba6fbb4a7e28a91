# kestrova_module(NAME SOURCES file... [PUBLIC target...] [PRIVATE target...])
# One static library per engine concern, so a module and its tests build on
# their own. PUBLIC: the modules the module's headers include; PRIVATE: those
# only its sources include. A file tests/NAME_test.cpp beside the calling CMakeLists becomes
# the module's GoogleTest executable, registered with CTest.
function(kestrova_module name)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(kestrova_${name} STATIC ${M_SOURCES})
  # A module with a src/ folder is included by bare name; core's stage folders
  # are included from the project root, as "core/<stage>/x.h".
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_include_directories(kestrova_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  else()
    target_include_directories(kestrova_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  target_link_libraries(kestrova_${name} PUBLIC ${M_PUBLIC} PRIVATE ${M_PRIVATE})
  set(test_file ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}_test.cpp)
  if(KESTROVA_TESTS AND EXISTS ${test_file})
    kestrova_test(${name}_test ${test_file} kestrova_${name})
  endif()
endfunction()

# kestrova_test(NAME source lib...): a GoogleTest executable registered with
# CTest: each of its tests on its own (KESTROVA_TEST_DISCOVERY, for picking one
# test with -R), or the executable as one entry, which saves starting a process
# per test (the test command's choice).
function(kestrova_test name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} kestrova_test_support GTest::gtest GTest::gtest_main)
  # Under the sanitizers a test's own source is compiled unoptimised: it
  # compiles in half the time, which on two cores is minutes of the test
  # command, and the code under test keeps the tree's optimisation.
  if(KESTROVA_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(KESTROVA_TEST_DISCOVERY)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
endfunction()

# kestrova_tests(NAME... LIBS lib...): the GoogleTest executables
# tests/NAME.cpp beside the calling CMakeLists (an engine stage's tests), each
# linked with the libraries given; one that kestrova_module already made (the
# library's own NAME_test) gets the libraries added.
function(kestrova_tests)
  if(NOT KESTROVA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  foreach(t ${T_UNPARSED_ARGUMENTS})
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE ${T_LIBS})
    else()
      kestrova_test(${t} ${CMAKE_CURRENT_SOURCE_DIR}/tests/${t}.cpp ${T_LIBS})
    endif()
  endforeach()
endfunction()

# kestrova_test_cost(COST test...): the tests that run longest start first, so a
# parallel run does not end waiting on one of them. Only whole-executable
# entries have the names given here.
function(kestrova_test_cost cost)
  foreach(t ${ARGN})
    if(TEST ${t})
      set_tests_properties(${t} PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()
