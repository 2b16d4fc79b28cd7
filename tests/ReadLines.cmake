# read_lines(<file> <out-var>): the lines of a text file as a CMake list. Characters that
# lists treat specially (";", "[" and "]", which the README uses in text and code) are kept
# as the placeholders <SEMICOLON>, <LBRACKET> and <RBRACKET>; plain_line() turns a line back.
function(read_lines file out)
  file(READ ${file} text)
  string(REPLACE ";" "<SEMICOLON>" text "${text}")
  string(REPLACE "[" "<LBRACKET>" text "${text}")
  string(REPLACE "]" "<RBRACKET>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(plain_line line out)
  string(REPLACE "<SEMICOLON>" ";" line "${line}")
  string(REPLACE "<LBRACKET>" "[" line "${line}")
  string(REPLACE "<RBRACKET>" "]" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# readme_section(<lines> <heading> <out-var>): the lines (as read_lines gives them) of a
# Markdown document from the "## <heading>" line up to the next "## " heading; a missing
# section stops the check.
function(readme_section lines heading out)
  set(inside OFF)
  set(section "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
      set(inside OFF)
    endif()
    if(line STREQUAL "## ${heading}")
      set(inside ON)
    endif()
    if(inside)
      list(APPEND section "${line}")
    endif()
  endforeach()
  if(NOT section)
    message(FATAL_ERROR "The document has no \"## ${heading}\" section")
  endif()
  set(${out} "${section}" PARENT_SCOPE)
endfunction()

# require_variables(<name>...): stops a script run with -P when a -D it needs is missing.
function(require_variables)
  foreach(variable IN LISTS ARGN)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "${variable} is not set")
    endif()
  endforeach()
endfunction()
