# Run by the contributing_layout test: the "## Layout" section of CONTRIBUTING.md must name
# every folder of the source tree, so that a newcomer finds each one explained. A folder
# counts as named when the section holds its whole path with a slash in backticks
# (`audio/tests/alsa_plugin/`); a name that only ends like it (`alsa_plugin/`,
# `tests/alsa_plugin/`) does not count, since it would fit a folder of that name anywhere.
# A path in backticks that starts with a top-level folder (`upload/core/`) must be a folder
# of the tree, so the list cannot keep a folder that has gone. Build trees, the demo's
# out/, caches and hidden folders are not part of the tree.
#   cmake -DDOC=... -DSOURCE_DIR=... -P contributing_layout.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReadLines.cmake)
require_variables(DOC SOURCE_DIR)
read_lines(${DOC} lines)
readme_section("${lines}" "Layout" section_lines)
string(REPLACE ";" "\n" section "${section_lines}")

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(folders "")
foreach(path IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/${path}
     AND NOT path MATCHES "(^|/)\\." AND NOT path MATCHES "^(build[^/]*|out)(/|$)"
     AND NOT path MATCHES "(^|/)__pycache__(/|$)")
    list(APPEND folders "${path}")
  endif()
endforeach()

set(unnamed "")
set(top_level "")
foreach(path IN LISTS folders)
  string(FIND "${section}" "`${path}/`" at)
  if(at LESS 0)
    list(APPEND unnamed "${path}/")
  endif()
  if(NOT path MATCHES "/")
    list(APPEND top_level "${path}")
  endif()
endforeach()

# Paths in backticks that start with a top-level folder and end with a slash.
set(missing "")
string(REGEX MATCHALL "`[^` ]+/`" named "${section}")
foreach(token IN LISTS named)
  string(REGEX REPLACE "^`(.*)/`$" "\\1" path "${token}")
  string(REGEX REPLACE "/.*" "" first "${path}")
  if(first IN_LIST top_level AND NOT path IN_LIST folders)
    list(APPEND missing "${path}/")
  endif()
endforeach()

set(message "")
if(unnamed)
  list(JOIN unnamed ", " unnamed)
  string(APPEND message "\nThe Layout section of ${DOC} does not name these folders by their "
                        "whole paths: ${unnamed}")
endif()
if(missing)
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing ", " missing)
  string(APPEND message "\nThe Layout section of ${DOC} names folders the tree does not "
                        "have: ${missing}")
endif()
if(message)
  message(FATAL_ERROR "${message}")
endif()
