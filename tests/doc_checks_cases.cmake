# Run by the doc_checks_catch_faults test: the checks of the documents run on small trees
# made here, each with a fault planted or none, and must fail exactly where a fault is.
#   cmake -DWORK=<scratch folder> -P doc_checks_cases.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReadLines.cmake)
require_variables(WORK)

set(failures "")
# expect(<pass|fail> <case> <script> <-D arguments>...): runs a check on the case's tree.
function(expect verdict case script)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} -P ${CMAKE_CURRENT_LIST_DIR}/${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(verdict STREQUAL "pass" AND NOT rc EQUAL 0)
    set(failures "${failures}\n${case}: ${script} failed where it should pass:\n${output}"
        PARENT_SCOPE)
  elseif(verdict STREQUAL "fail" AND rc EQUAL 0)
    set(failures "${failures}\n${case}: ${script} passed a planted fault" PARENT_SCOPE)
  endif()
endfunction()

# A tree with a folder inside a folder's tests, as a newcomer adds one.
set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${tree}/lib/core/tests ${tree}/lib/include ${tree}/tests)

# Layout: (verdict, case, the folders the section names)
set(layout_cases
    "pass|every folder by its whole path|`lib/` `lib/core/` `lib/core/tests/` `lib/include/` `tests/`"
    "fail|a folder named by its last name only|`lib/` `lib/core/` `tests/` `lib/include/`"
    "fail|a folder named by the end of its path|`lib/` `lib/core/` `core/tests/` `lib/include/` `tests/`"
    "fail|a folder that has gone|`lib/` `lib/core/` `lib/core/tests/` `lib/include/` `tests/` `lib/old/`")
foreach(entry IN LISTS layout_cases)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 verdict)
  list(GET entry 1 case)
  list(GET entry 2 named)
  file(WRITE ${tree}/DOC.md "# Doc\n\n## Layout\n\n- ${named}\n\n## After\n\n`lib/core/tests/`\n")
  expect(${verdict} "${case}" contributing_layout.cmake -DDOC=${tree}/DOC.md
         -DSOURCE_DIR=${tree})
endforeach()

# Quotations: (verdict, case, the README's text); the header says the rule over two
# comment lines.
file(WRITE ${tree}/lib/include/lib.h
     "// Public interface.\n//\n// It runs on the caller's thread and keeps no state between\n"
     "// calls. It always returns 1.\nint Call();\n")
set(quote_cases
    "pass|the header's words, wrapped anew and with a name as code|> It runs on the caller's thread and keeps no state\n> between calls. It always returns `1`.\n> (`lib/include/lib.h`)"
    "pass|two quotations|> It always returns 1.\n> (`lib/include/lib.h`)\n\ntext\n\n> It runs on the caller's thread\n> (`lib/include/lib.h`)"
    "fail|a word changed|> It runs on the caller's thread and keeps no state between calls. It always returns 0.\n> (`lib/include/lib.h`)"
    "fail|a quotation that names no file|> It always returns 1."
    "fail|a file that does not exist|> It always returns 1.\n> (`lib/include/gone.h`)"
    "fail|no quotation at all|It always returns 1.")
foreach(entry IN LISTS quote_cases)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 verdict)
  list(GET entry 1 case)
  list(GET entry 2 text)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE ${tree}/README.md "# Lib\n\n${text}\n")
  expect(${verdict} "${case}" readme_header_quotes.cmake -DREADME=${tree}/README.md
         -DSOURCE_DIR=${tree})
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
