# Tests: GoogleTest through CTest, one executable per test source file, the check of
# what each shared library exports, and hosts that load a library with dlopen. With
# BUILD_TESTING off (include(CTest) defines it) GoogleTest is not looked for and the test
# functions below add nothing.

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Labels for the tests of a folder and its subfolders: set PROJECT_TEST_LABELS there.
# Each label <l> also names a target, tests_<l>, that builds just those tests, so that
# a run of one label (e.g. under ThreadSanitizer) builds no more than it runs.
function(_project_label_target target)
  foreach(label IN LISTS PROJECT_TEST_LABELS)
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    add_dependencies(tests_${label} ${target})
  endforeach()
endfunction()

# project_load_library(<host> <library>): the executable <host> opens the shared library
# target <library> with dlopen, by the path the build gives it in the define
# <NAME>_LIBRARY (<NAME>: the library's output name in capitals, e.g. VIRU_LIBRARY), and
# is built after it. For tests, example hosts and benchmark hosts alike.
function(project_load_library host library)
  get_target_property(name ${library} OUTPUT_NAME)
  string(TOUPPER ${name} name)
  target_compile_definitions(${host} PRIVATE ${name}_LIBRARY="$<TARGET_FILE:${library}>")
  target_link_libraries(${host} PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(${host} ${library})
endfunction()

# project_add_tests(LIBS <targets...> SOURCES <files...> [LOADS <library>]
#                   [TIMEOUT <seconds>]): LOADS makes each test a host of <library>
# through project_load_library.
function(project_add_tests)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT;LOADS" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(PROJECT_TEST_LABELS)
    list(APPEND properties LABELS ${PROJECT_TEST_LABELS})
  endif()
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    if(ARG_LOADS)
      project_load_library(${name} ${ARG_LOADS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    _project_label_target(${name})
  endforeach()
endfunction()

# project_add_test(NAME <name> COMMAND <command...>): add_test with the folder's labels,
# for checks that are not GoogleTest executables.
function(project_add_test)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "COMMAND" ${ARGN})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND})
  if(PROJECT_TEST_LABELS)
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${PROJECT_TEST_LABELS}")
  endif()
endfunction()

# project_check_exports(<shared-library-target> <list-file>): a test that the library
# defines exactly the dynamic symbols in <list-file>, one name a line as the linker sees
# it (C++ names mangled); blank lines and lines starting with # are skipped.
function(project_check_exports target list_file)
  if(NOT BUILD_TESTING)
    return()
  endif()
  get_filename_component(list_file ${list_file} ABSOLUTE)
  project_add_test(NAME ${target}_exports
                   COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
                           -DEXPECTED=${list_file} -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  _project_label_target(${target})
endfunction()
