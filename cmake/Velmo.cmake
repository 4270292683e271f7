# Jumbo builds: CMake concatenates each target's sources in batches of
# VELMO_UNITY_BATCH_SIZE (sized by measuring a cold two-core build). A file
# whose file-local names clash with another's stays out of its batch with
# SKIP_UNITY_BUILD_INCLUSION (see velmo_unity_skip).
set(CMAKE_UNITY_BUILD ${VELMO_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VELMO_UNITY_BATCH_SIZE})

# Precompiled headers: two donor targets compile them once, every library
# reuses the first and every test executable the second (same flags as theirs).
set(VELMO_PCH_STD
  <algorithm> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <limits> <map> <memory> <mutex> <new> <set> <string>
  <string_view> <thread> <type_traits> <utility> <vector>)
if(VELMO_PCH)
  add_library(VelmoPchStd OBJECT ${PROJECT_SOURCE_DIR}/cmake/PchDonor.cpp)
  target_precompile_headers(VelmoPchStd PRIVATE ${VELMO_PCH_STD})
  if(VELMO_BUILD_TESTS)
    add_library(VelmoPchTests OBJECT ${PROJECT_SOURCE_DIR}/cmake/PchDonor.cpp)
    target_compile_options(VelmoPchTests PRIVATE -g1 ${VELMO_TEST_OPT})
    target_link_libraries(VelmoPchTests PRIVATE GTest::gtest)
    target_precompile_headers(VelmoPchTests PRIVATE ${VELMO_PCH_STD} <gtest/gtest.h>)
  endif()
endif()

# velmo_use_pch(TARGET Std|Tests): TARGET reuses that precompiled header.
function(velmo_use_pch target kind)
  if(VELMO_PCH)
    target_precompile_headers(${target} REUSE_FROM VelmoPch${kind})
  endif()
endfunction()

# velmo_unity_skip(FILE...): compile these files on their own, outside the
# jumbo batches (paths relative to the calling folder).
function(velmo_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# One static library per folder, its sources found by glob so that adding a
# file needs no edit here; tests beside the code, one executable per library.
# EXCLUDE names subfolders (a regex alternative) that are libraries of their own.
function(velmo_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  if(NOT ARG_EXCLUDE)
    set(ARG_EXCLUDE "Tests")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/(Tests|Fuzz|GlobalNew|${ARG_EXCLUDE})/")
  if(NOT srcs)
    # A folder whose first sources are still to come links like any other.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}-empty.cpp "")
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}-empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  velmo_use_pch(${name} Std)
endfunction()

# Test executable from <folder>/Tests/*.cpp. A Tests/TestMain.cpp, when present,
# supplies main(); otherwise GoogleTest's own main is linked.
# velmo_test_fixtures(FOLDER SRC...): VELMO_TEST_FIXTURES names FOLDER in the
# sources that use it. The absolute path goes only to those files: it differs
# in every clone, and the other files then hit the shared cache. (Editing a
# test file re-runs this scan.)
function(velmo_test_fixtures folder)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  foreach(src ${ARGN})
    file(STRINGS ${src} uses REGEX "VELMO_TEST_FIXTURES" LIMIT_COUNT 1)
    if(uses)
      set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS VELMO_TEST_FIXTURES="${folder}")
    endif()
  endforeach()
endfunction()

function(velmo_tests name)
  if(NOT VELMO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Line tables suffice for test failures and cut the test files' build cost.
  target_compile_options(${name} PRIVATE -g1 ${VELMO_TEST_OPT})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock Threads::Threads)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/TestMain.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  velmo_test_fixtures(${CMAKE_CURRENT_SOURCE_DIR}/Tests/Fixtures ${srcs})
  velmo_use_pch(${name} Tests)
  add_dependencies(velmo-tests ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# libFuzzer targets from <folder>/Fuzz/*.cpp (clang only, VELMO_FUZZ=ON).
function(velmo_fuzzers)
  if(NOT VELMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/*.cpp)
  foreach(src ${srcs})
    get_filename_component(fuzz_name ${src} NAME_WE)
    add_executable(${fuzz_name} ${src})
    target_link_libraries(${fuzz_name} PRIVATE ${ARG_DEPS})
    target_link_options(${fuzz_name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
