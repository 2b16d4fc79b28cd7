# GoogleTest through CTest: one executable per test source file.

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# project_add_tests(LIBS <targets...> SOURCES <files...> [TIMEOUT <seconds>])
function(project_add_tests)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endforeach()
endfunction()
