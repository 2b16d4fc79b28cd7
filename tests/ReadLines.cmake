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
