# Run by the readme_layout test: the README's "## Layout" section must name every folder of
# the source tree, so that a newcomer finds each one explained. A folder counts as named
# when the section holds its name with a slash in backticks, alone or after its parents
# (`alsa_plugin/`, `tests/alsa_plugin/`). Build trees, the demo's out/, caches and hidden
# folders are not part of the tree.
#   cmake -DREADME=... -DSOURCE_DIR=... -P readme_layout.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReadLines.cmake)
require_variables(README SOURCE_DIR)
read_lines(${README} lines)
readme_section("${lines}" "Layout" section_lines)
string(REPLACE ";" "\n" section "${section_lines}")

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(unnamed "")
foreach(path IN LISTS entries)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${path}
     OR path MATCHES "(^|/)\\." OR path MATCHES "^(build[^/]*|out)(/|$)"
     OR path MATCHES "(^|/)__pycache__(/|$)")
    continue()
  endif()
  # The path's endings: a/b/c gives `c/`, `b/c/` and `a/b/c/`.
  set(named OFF)
  set(ending "")
  string(REPLACE "/" ";" parts "${path}")
  list(REVERSE parts)
  foreach(part IN LISTS parts)
    if(ending STREQUAL "")
      set(ending "${part}")
    else()
      set(ending "${part}/${ending}")
    endif()
    string(FIND "${section}" "`${ending}/`" at)
    if(at GREATER_EQUAL 0)
      set(named ON)
      break()
    endif()
  endforeach()
  if(NOT named)
    list(APPEND unnamed "${path}/")
  endif()
endforeach()
if(unnamed)
  list(JOIN unnamed ", " unnamed)
  message(FATAL_ERROR "The README's Layout section does not name these folders: ${unnamed}")
endif()
