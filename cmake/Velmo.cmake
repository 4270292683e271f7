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
# EXCLUDE names subfolders (a regex alternative) that are libraries of their own;
# SOURCE_DIR is the folder (default: the calling one). LAYER, in a library of
# its own inside a module's folder (a sub-library), is the folder's row of the
# include check, read by Tools/check-includes as a module's is; here it only
# documents. Other folders keep their rows in Tools/layers.txt.
function(velmo_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE;SOURCE_DIR" "DEPS;LAYER" ${ARGN})
  if(NOT ARG_EXCLUDE)
    set(ARG_EXCLUDE "Tests")
  endif()
  if(NOT ARG_SOURCE_DIR)
    set(ARG_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*.cpp ${ARG_SOURCE_DIR}/*.c)
  # Matched below the folder only: a test module's own path holds a Tests/.
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${ARG_SOURCE_DIR} ${src})
    if("/${rel}" MATCHES "/(Tests|Fuzz|Bench|GlobalNew|${ARG_EXCLUDE})/")
      list(REMOVE_ITEM srcs ${src})
    endif()
  endforeach()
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

# velmo_compile_fail_test(NAME FILE EXPECTED): a declaration that must not compile. The compiler checks
# Tests/CompileFail/FILE of the calling folder alone; the test passes when its output matches EXPECTED (the
# static assertion's text).
function(velmo_compile_fail_test name file expected)
  if(NOT VELMO_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${PROJECT_SOURCE_DIR}
                   ${CMAKE_CURRENT_SOURCE_DIR}/Tests/CompileFail/${file})
  # The C locale keeps the diagnostics' quotes plain: under a UTF-8 one GCC prints
  # curly quotes of three bytes each, which the expected texts do not match.
  set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}" ENVIRONMENT "LC_ALL=C")
endfunction()

function(velmo_tests name)
  if(NOT VELMO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SOURCE_DIR" "DEPS" ${ARGN})
  if(NOT ARG_SOURCE_DIR)
    set(ARG_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/Tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Line tables suffice for test failures and cut the test files' build cost.
  target_compile_options(${name} PRIVATE -g1 ${VELMO_TEST_OPT})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock Threads::Threads)
  if(NOT EXISTS ${ARG_SOURCE_DIR}/Tests/TestMain.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  velmo_test_fixtures(${ARG_SOURCE_DIR}/Tests/Fixtures ${srcs})
  velmo_use_pch(${name} Tests)
  add_dependencies(velmo-tests ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# velmo_bench(SOURCE [DEPS <libs>]): the benchmark named after SOURCE (a *Bench.cpp) over the shared main, in
# <build>/Bench with the others (Tools/bench.sh runs them all). Only with VELMO_BUILD_BENCH.
function(velmo_bench src)
  if(NOT VELMO_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE VelmoBenchMain VelmoMono VelmoScriptApi VelmoScene VelmoSerialize VelmoCore
                        VelmoManaged benchmark::benchmark ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/Bench)
  velmo_use_pch(${name} Std)
endfunction()

# velmo_module(NAME <Name> LAYER <lower folders...> [ORDER <n>] [DEPS <libs>] [BINDINGS_DEPS <libs>]
#              [BENCH_DEPS <libs>] [TEST]):
# the engine module in the calling folder. Library Velmo<Name> (the folder but Tests/, Bindings/ and Content/)
# with its tests <Name>Tests; when Bindings/ exists, library Velmo<Name>Bindings over the module and the bridge
# with its tests <Name>BindingsTests; when Content/ exists, library Velmo<Name>Content (the module's classes in
# the content builder) over the module and the builder's code with its tests <Name>ContentTests. Each
# Bench/*Bench.cpp is a benchmark (velmo_bench) over the module and BENCH_DEPS. LAYER is read by
# Tools/check-includes (without a build); here it only documents. The module joins the build's module list
# (velmo_module_lists) in ORDER, unordered ones after the ordered by name; a TEST module joins the test list only.
function(velmo_module)
  cmake_parse_arguments(ARG "TEST" "NAME;ORDER" "LAYER;DEPS;BINDINGS_DEPS;BENCH_DEPS" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_LAYER)
    message(FATAL_ERROR "velmo_module: NAME and LAYER are required (${CMAKE_CURRENT_SOURCE_DIR})")
  endif()
  set(lib Velmo${ARG_NAME})
  velmo_library(${lib} EXCLUDE "Tests|Bindings|Content" DEPS ${ARG_DEPS})
  velmo_tests(${ARG_NAME}Tests DEPS ${lib})
  set(libs ${lib})
  set(bindings 0)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/Bindings)
    velmo_library(${lib}Bindings SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/Bindings
                  DEPS ${lib} VelmoMono ${ARG_BINDINGS_DEPS})
    velmo_tests(${ARG_NAME}BindingsTests SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/Bindings DEPS ${lib}Bindings)
    list(PREPEND libs ${lib}Bindings)
    set(bindings 1)
  endif()
  # The content classes stay out of the module's list of libraries: only the content lists link them.
  set(content 0)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/Content)
    velmo_library(${lib}Content SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/Content DEPS ${lib} VelmoContentBuilderCode)
    velmo_tests(${ARG_NAME}ContentTests SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/Content DEPS ${lib}Content)
    set(content 1)
  endif()
  file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Bench/*Bench.cpp)
  foreach(src ${bench_srcs})
    velmo_bench(${src} DEPS ${lib} ${ARG_BENCH_DEPS})
  endforeach()
  # The sort key: the order zero-padded, so that 10 sorts after 9.
  if(NOT DEFINED ARG_ORDER)
    set(ARG_ORDER 9999)
  endif()
  if(NOT ARG_ORDER MATCHES "^[0-9]+$" OR ARG_ORDER GREATER 9999)
    message(FATAL_ERROR "velmo_module: ORDER must be 0 to 9999, not '${ARG_ORDER}' (${CMAKE_CURRENT_SOURCE_DIR})")
  endif()
  math(EXPR ARG_ORDER "${ARG_ORDER}")
  string(LENGTH "${ARG_ORDER}" digits)
  math(EXPR pad "4 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(record "${zeros}${ARG_ORDER}|${ARG_NAME}|${folder}|${bindings}|${content}")
  if(ARG_TEST)
    set_property(GLOBAL APPEND PROPERTY VELMO_TEST_MODULE_LIBRARIES ${libs})
    set_property(GLOBAL APPEND PROPERTY VELMO_TEST_MODULES ${record})
  else()
    set_property(GLOBAL APPEND PROPERTY VELMO_MODULE_LIBRARIES ${libs})
    set_property(GLOBAL APPEND PROPERTY VELMO_MODULES ${record})
  endif()
endfunction()

# velmo_module_list(TARGET RECORDS LIBRARIES): library TARGET holding a generated
# ${PROJECT_BINARY_DIR}/Generated/<TARGET>.cpp that defines GetBuiltModules
# (Runtime/Core/Misc/ModuleRegistry.h) over the modules' records, and linking
# their libraries. By convention a module declares Declare<Name>Classes in
# <folder>/<Name>Registration.h and, with bindings, its start hook
# Register<Name>ScriptBindings in <folder>/Bindings/<Name>ScriptBindings.h
# (the module cannot name its bindings: they stand above it).
function(velmo_module_list target records libraries)
  list(SORT records)
  set(includes "")
  set(entries "")
  foreach(record ${records})
    string(REPLACE "|" ";" fields "${record}")
    list(GET fields 1 name)
    list(GET fields 2 folder)
    list(GET fields 3 bindings)
    string(APPEND includes "#include \"${folder}/${name}Registration.h\"\n")
    set(hook nullptr)
    if(bindings)
      string(APPEND includes "#include \"${folder}/Bindings/${name}ScriptBindings.h\"\n")
      set(hook "&Register${name}ScriptBindings")
    endif()
    string(APPEND entries "    {\"${name}\", &Declare${name}Classes, ${hook}},\n")
  endforeach()
  set(out ${PROJECT_BINARY_DIR}/Generated/${target}.cpp)
  # Written only when the text changes, so a configure rebuilds nothing.
  file(GENERATE OUTPUT ${out} CONTENT "// Generated from the modules' velmo_module calls (cmake/Velmo.cmake).
#include \"Runtime/Core/Misc/ModuleRegistry.h\"
${includes}
// The last, empty entry keeps the array valid in a build without modules.
namespace
{
constexpr ModuleEntry kModules[] = {
${entries}    {nullptr, nullptr, nullptr},
};
}

BuiltModuleList GetBuiltModules() { return {kModules, int(sizeof(kModules) / sizeof(kModules[0])) - 1}; }
")
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${libraries} VelmoCore)
  velmo_use_pch(${target} Std)
endfunction()

# velmo_content_module_list(TARGET RECORDS MODULE_LIST): library TARGET holding a
# generated ${PROJECT_BINARY_DIR}/Generated/<TARGET>.cpp that defines
# RegisterModuleContentClasses (Tools/ContentBuilder/ContentClass.h): each
# module's content hook in module order. By convention a module with a Content/
# folder declares Register<Name>ContentClasses in
# <folder>/Content/<Name>ContentClasses.h. It links the module list MODULE_LIST
# (the builder declares the listed modules' classes) and the content libraries.
function(velmo_content_module_list target records module_list)
  list(SORT records)
  set(includes "")
  set(calls "")
  set(libraries "")
  foreach(record ${records})
    string(REPLACE "|" ";" fields "${record}")
    list(GET fields 1 name)
    list(GET fields 2 folder)
    list(GET fields 4 content)
    if(content)
      string(APPEND includes "#include \"${folder}/Content/${name}ContentClasses.h\"\n")
      string(APPEND calls "    Register${name}ContentClasses();\n")
      list(APPEND libraries Velmo${name}Content)
    endif()
  endforeach()
  set(out ${PROJECT_BINARY_DIR}/Generated/${target}.cpp)
  file(GENERATE OUTPUT ${out} CONTENT "// Generated from the modules' velmo_module calls (cmake/Velmo.cmake).
#include \"Tools/ContentBuilder/ContentClass.h\"
${includes}
void RegisterModuleContentClasses()
{
${calls}}
")
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${libraries} ${module_list} VelmoContentBuilderCode)
  velmo_use_pch(${target} Std)
endfunction()

# The program's lists (VelmoModules; the content builder's VelmoContentModules)
# and, with tests, the test lists (VelmoTestModules, VelmoTestContentModules:
# the program's modules and the test modules). VelmoModuleLibraries links the
# program's module libraries without a list. Once every folder is added.
function(velmo_module_lists)
  get_property(records GLOBAL PROPERTY VELMO_MODULES)
  get_property(libraries GLOBAL PROPERTY VELMO_MODULE_LIBRARIES)
  velmo_module_list(VelmoModules "${records}" "${libraries}")
  velmo_content_module_list(VelmoContentModules "${records}" VelmoModules)
  add_library(VelmoModuleLibraries INTERFACE)
  target_link_libraries(VelmoModuleLibraries INTERFACE ${libraries})
  if(VELMO_BUILD_TESTS)
    get_property(test_records GLOBAL PROPERTY VELMO_TEST_MODULES)
    get_property(test_libraries GLOBAL PROPERTY VELMO_TEST_MODULE_LIBRARIES)
    velmo_module_list(VelmoTestModules "${records};${test_records}" "${libraries};${test_libraries}")
    velmo_content_module_list(VelmoTestContentModules "${records};${test_records}" VelmoTestModules)
  endif()
endfunction()

# velmo_fuzzer(NAME <Name> [DEPS <libs>] [SECONDS <n>|SMALL] [SECONDS_VAR <variable>] [RUNS <n>]
#              [SEEDS <entry>...] [SEED_SCRIPT <script>] [MAX_LEN <bytes>]):
# the libFuzzer target <Name> from Fuzz/<Name>.cpp of the calling folder (clang only, VELMO_FUZZ=ON), and its
# line in the build's fuzz list (<build>/fuzz-targets.txt), which Tools/fuzz.sh runs. It fuzzes for SECONDS
# (SMALL, the default: FUZZ_SMALL_SECONDS), or for the environment's SECONDS_VAR when that is set; with RUNS,
# for that many inputs instead. SEEDS: CONTENT
# (the content builder's seed files) and file patterns (relative to the calling folder), copied at run time
# into the target's seed folder; SEED_SCRIPT (relative too) runs as
# `bash <script> <seed folder> <content builder>` and writes more there. MAX_LEN: the input limit (65536).
function(velmo_fuzzer)
  if(NOT VELMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;SECONDS;SECONDS_VAR;RUNS;SEED_SCRIPT;MAX_LEN" "DEPS;SEEDS" ${ARGN})
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/${ARG_NAME}.cpp)
  if(NOT ARG_NAME OR NOT EXISTS ${src})
    message(FATAL_ERROR "velmo_fuzzer: NAME must name a Fuzz/<Name>.cpp (${CMAKE_CURRENT_SOURCE_DIR})")
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS SMALL)
  endif()
  if(NOT ARG_SECONDS MATCHES "^([0-9]+|SMALL)$")
    message(FATAL_ERROR "velmo_fuzzer: SECONDS is a number or SMALL, not '${ARG_SECONDS}' (${ARG_NAME})")
  endif()
  add_executable(${ARG_NAME} ${src})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  set(seeds "")
  foreach(seed ${ARG_SEEDS})
    if(NOT seed STREQUAL "CONTENT" AND NOT IS_ABSOLUTE ${seed})
      set(seed ${CMAKE_CURRENT_SOURCE_DIR}/${seed})
    endif()
    list(APPEND seeds ${seed})
  endforeach()
  set(script "")
  if(ARG_SEED_SCRIPT)
    set(script ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SEED_SCRIPT})
  endif()
  # NAME|BINARY|SECONDS|SECONDS_VAR|RUNS|MAX_LEN|SEED_SCRIPT, then one field per seed entry.
  string(JOIN "|" record ${ARG_NAME} "$<TARGET_FILE:${ARG_NAME}>" ${ARG_SECONDS} "${ARG_SECONDS_VAR}" "${ARG_RUNS}"
         "${ARG_MAX_LEN}" "${script}" ${seeds})
  set_property(GLOBAL APPEND PROPERTY VELMO_FUZZERS "${record}")
  set_property(GLOBAL APPEND PROPERTY VELMO_FUZZ_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# The build's fuzz list, one velmo_fuzzer record a line, in the order of the calls; once every folder is added.
# A Fuzz/*.cpp that no call names beside a declared one is an error: it would be neither built nor run.
function(velmo_fuzz_list)
  if(NOT VELMO_FUZZ)
    return()
  endif()
  get_property(records GLOBAL PROPERTY VELMO_FUZZERS)
  get_property(folders GLOBAL PROPERTY VELMO_FUZZ_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  foreach(folder ${folders})
    file(GLOB srcs CONFIGURE_DEPENDS ${folder}/Fuzz/*.cpp)
    foreach(src ${srcs})
      get_filename_component(name ${src} NAME_WE)
      if(NOT TARGET ${name})
        message(FATAL_ERROR "velmo_fuzz_list: ${src} has no velmo_fuzzer(NAME ${name} ...) call")
      endif()
    endforeach()
  endforeach()
  string(JOIN "\n" lines ${records})
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.txt CONTENT "${lines}\n")
endfunction()
