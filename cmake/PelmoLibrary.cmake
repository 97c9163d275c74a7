# pelmo_library(NAME DEPENDS dep...): one static library per folder, made of every .cpp in it.
# The project root is on the include path, so code includes "device/console.h".
function(pelmo_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE pelmo_warnings)
endfunction()

# g++ 12's optimiser reports an overlapping copy in "text" + std::string that cannot happen (a
# false positive of that compiler), and the tests build their command lines and expected texts
# that way: their targets leave -Wrestrict out, so that an optimised build of the tests builds.
# The program's own code keeps it.
function(pelmo_quiet_test_restrict target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# pelmo_test_folder(NAME DEPENDS dep... SOURCES extra...): one GoogleTest executable per test
# folder, made of every *_test.cpp in it (plus SOURCES), registered with CTest case by case.
function(pelmo_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} test_support GTest::gtest_main GTest::gmock
                                        pelmo_warnings)
  pelmo_quiet_test_restrict(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Every test gets the build and the source tree in its environment, and LeakSanitizer the
  # libraries' leaks it is to pass over (tests/lsan-suppressions.txt). A list of variables does
  # not survive gtest_discover_tests' PROPERTIES (its ";" splits the value), so a file that CTest
  # reads after the discovered tests sets them on all of them. The program's sound goes to SDL's
  # silent driver, as on a machine without a sound card: tests run at a desk with speakers stay
  # quiet and find the same bell for a beep as in CI; a test of the sound names its own driver.
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(CONFIGURE OUTPUT ${environment_file} CONTENT [=[
if(DEFINED @name@_TESTS)
  set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT
    "PELMO_BUILD_DIR=@PROJECT_BINARY_DIR@;PELMO_SOURCE_DIR=@PROJECT_SOURCE_DIR@;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=@PROJECT_SOURCE_DIR@/tests/lsan-suppressions.txt:print_suppressions=0")
  # No test finds the desktop's display: the window tests start a display server of their own,
  # and the others must not open windows on it (--ui auto would).
  set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION
    "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
endif()
]=] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()
