# Run by the layers_plant.* tests: the check of layers (cmake/CheckLayers.cmake) over a
# small library of two layers, low/ under high/, clean and with one upward reach planted.
# Each planted reach must fail the check with its own fault and no other kind, so each
# of the check's three readings is shown to catch its shape alone:
#   upper_include      low/low.cpp includes high/high.h (the includes);
#   upper_inline_call  a header of low/ that only high/ includes holds an inline function
#                      calling high::Level(); no lower object compiles it (the names);
#   upper_symbol       low/low.cpp declares in place and calls a function that only
#                      high/high.cpp defines, named in no header (the symbols).
#   cmake -DPLANT=<none or a shape> -DCXX=<compiler> -DNM=<nm> -DWORK=<empty folder>
#         -P layers_plants.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable PLANT CXX NM WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
set(check ${CMAKE_CURRENT_LIST_DIR}/../cmake/CheckLayers.cmake)
set(src ${WORK}/src)
file(REMOVE_RECURSE ${WORK})

file(WRITE ${WORK}/layers.cmake "set(PROJECT_LAYERS_fixture \"low\" \"high low\")\n")
file(WRITE ${src}/include/fixture.h "#pragma once\nint FixtureEntry();\n")
file(WRITE ${src}/low/low.h "#pragma once\nnamespace fixture {\nint Twice(int v);\n}\n")
file(WRITE ${src}/low/low.cpp [=[
#include "low.h"
namespace fixture {
int Twice(int v) { return 2 * v; }
}
]=])
file(WRITE ${src}/high/high.h "#pragma once\nnamespace fixture::high {\nint Level();\n}\n")
file(WRITE ${src}/high/high.cpp [=[
#include "high.h"
#include "fixture.h"
#include "low.h"
namespace fixture {
int HiddenLevel() { return 7; }
}
namespace fixture::high {
int Level() { return Twice(HiddenLevel()); }
}
int FixtureEntry() { return fixture::high::Level(); }
]=])

if(PLANT STREQUAL "none")
  set(expected "")
elseif(PLANT STREQUAL "upper_include")
  file(APPEND ${src}/low/low.cpp "#include \"high.h\"\n")
  set(expected "low/low.cpp includes high.h of high/")
elseif(PLANT STREQUAL "upper_inline_call")
  file(WRITE ${src}/low/bridge.h [=[
#pragma once
namespace fixture {
inline int LevelTwice() { return 2 * high::Level(); }
}
]=])
  file(APPEND ${src}/high/high.cpp [=[
#include "bridge.h"
int FixtureTwice() { return fixture::LevelTwice(); }
]=])
  set(expected "low/bridge.h uses Level, declared only in high/")
elseif(PLANT STREQUAL "upper_symbol")
  file(APPEND ${src}/low/low.cpp [=[
namespace fixture {
int HiddenLevel();
int LowLevel() { return HiddenLevel(); }
}
]=])
  set(expected "low/low.cpp.o needs _ZN7fixture11HiddenLevelEv, defined only in high/")
else()
  message(FATAL_ERROR "no plant \"${PLANT}\"")
endif()

# Objects where a build puts them: below the build folder, in the source's folder.
set(objects "")
foreach(source low/low.cpp high/high.cpp)
  set(object ${WORK}/build/${source}.o)
  get_filename_component(folder ${object} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CXX} -std=c++20 -c ${src}/${source} -o ${object}
                          -I${src}/include -I${src}/low -I${src}/high
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fixture does not compile:\n${errors}")
  endif()
  list(APPEND objects ${object})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DLIBRARY=fixture -DTABLE=${WORK}/layers.cmake
                        -DDIR=${src} -DBINARY_DIR=${WORK}/build -DNM=${NM} "-DOBJECTS=${objects}"
                        -P ${check}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(expected STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the clean fixture fails the check:\n${output}")
  endif()
  message(STATUS "the clean fixture passes:\n${output}")
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "the check passes with ${PLANT} planted:\n${output}")
endif()
string(FIND "${output}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check fails without \"${expected}\":\n${output}")
endif()
# Only the reading meant for the shape reports it.
string(REGEX MATCHALL "\n *[^ \n]+ (includes|uses|needs) " kinds "${output}")
list(TRANSFORM kinds REPLACE "^.* (includes|uses|needs) $" "\\1")
list(REMOVE_DUPLICATES kinds)
list(LENGTH kinds count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "more than one kind of fault for ${PLANT}:\n${output}")
endif()
message(STATUS "${PLANT} fails the check:\n${output}")
