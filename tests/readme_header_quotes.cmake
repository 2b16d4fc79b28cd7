# Run by the readme_header_quotes test: where the README and a header both state a rule,
# the README quotes the header, and this check holds the two equal. A quotation is a block
# quote whose last line names the quoted file, relative to the top of the tree:
#
#   > It runs entirely on the caller's thread, keeps no state between calls and is reentrant.
#   > (`resample/include/viru.h`)
#
# Its words must stand in that file as they are, in one piece. Line breaks and runs of
# blanks count as one blank, and comment markers (//, /*, */, a leading *) and backticks
# are left out on both sides, so a quote may wrap differently and mark names as code. A
# block quote without such a last line fails too: every quotation is checked.
#   cmake -DREADME=... -DSOURCE_DIR=... -P readme_header_quotes.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReadLines.cmake)
require_variables(README SOURCE_DIR)

# normalised_words(<lines> <out-var>): the lines as one line of words, as described above.
function(normalised_words lines out)
  set(words "")
  foreach(line IN LISTS lines)
    string(REPLACE "*/" " " line "${line}")
    string(REPLACE "/*" " " line "${line}")
    string(REPLACE "//" " " line "${line}")
    string(REGEX REPLACE "^[ \t]*\\*" " " line "${line}")
    string(REPLACE "`" "" line "${line}")
    string(APPEND words " ${line}")
  endforeach()
  string(REGEX REPLACE "[ \t\r]+" " " words "${words}")
  string(STRIP "${words}" words)
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# The block quotes of the README, each as one list entry of lines joined by <LF>.
read_lines(${README} readme_lines)
list(APPEND readme_lines "")  # a last line that ends any quote still open
set(quotes "")
set(quote "")
foreach(line IN LISTS readme_lines)
  if(line MATCHES "^>( |$)")
    string(REGEX REPLACE "^> ?" "" line "${line}")
    if(quote STREQUAL "")
      set(quote "${line}")
    else()
      string(APPEND quote "<LF>${line}")
    endif()
  elseif(NOT quote STREQUAL "")
    list(APPEND quotes "${quote}")
    set(quote "")
  endif()
endforeach()
if(NOT quotes)
  message(FATAL_ERROR "${README} quotes no header: the check would hold nothing")
endif()

set(failures "")
foreach(quote IN LISTS quotes)
  string(REPLACE "<LF>" ";" quote_lines "${quote}")
  list(POP_BACK quote_lines citation)
  plain_line("${quote}" shown)
  string(REPLACE "<LF>" "\n  > " shown "${shown}")
  if(NOT citation MATCHES "^\\(`([^`]+)`\\)$")
    string(APPEND failures "\nThis quotation does not name its file on its last line, as "
                           "(`path`):\n  > ${shown}\n")
    continue()
  endif()
  set(file ${SOURCE_DIR}/${CMAKE_MATCH_1})
  if(NOT EXISTS ${file} OR IS_DIRECTORY ${file})
    string(APPEND failures "\nThe quoted file ${CMAKE_MATCH_1} does not exist:\n  > ${shown}\n")
    continue()
  endif()
  if(NOT quote_lines)
    string(APPEND failures "\nThis quotation of ${CMAKE_MATCH_1} quotes nothing.\n")
    continue()
  endif()
  read_lines(${file} file_lines)
  normalised_words("${file_lines}" file_words)
  normalised_words("${quote_lines}" quote_words)
  string(FIND "${file_words}" "${quote_words}" at)
  if(at LESS 0)
    string(APPEND failures "\nThe README quotes words that ${CMAKE_MATCH_1} does not hold "
                           "(copy them from the file again):\n  > ${shown}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
