# Run by the tests that project_check_exports adds: compares the defined dynamic symbols
# of LIBRARY (listed with NM) with the names in the file EXPECTED.
foreach(variable NM LIBRARY EXPECTED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ReadExportList.cmake)

execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  # POSIX format: "name type [value [size]]"
  string(REGEX REPLACE " .*" "" name "${line}")
  # Markers that some linkers add are not entry points.
  if(NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    list(APPEND found ${name})
  endif()
endforeach()

read_export_list(${EXPECTED} expected)

list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  set(extra ${found})
  set(missing ${expected})
  if(expected)
    list(REMOVE_ITEM extra ${expected})
  endif()
  if(found)
    list(REMOVE_ITEM missing ${found})
  endif()
  list(JOIN extra "\n  " extra)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${LIBRARY} exports differ from ${EXPECTED}\n"
                      "exported but not listed:\n  ${extra}\nlisted but not exported:\n  ${missing}")
endif()
message(STATUS "${LIBRARY}: the ${EXPECTED} names, and no others")
