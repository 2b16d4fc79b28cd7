# Run by the readme_exports test: the README's "Installing and loading" section must say
# where the build puts each library and list exactly the names each library exports, as
# the dynamic symbol table spells them, so that a host can trust it without nm.
#
# CONFIG is a file of set() commands (written by tests/CMakeLists.txt): README, NM,
# BUILD_DIR, WORK, CHECK_EXPORTS (cmake/CheckExports.cmake), LIBRARIES (the output
# names) and LIBRARY_FILES (each library's linker file in the build, in the same order).
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})

include(${CMAKE_CURRENT_LIST_DIR}/ReadLines.cmake)
read_lines(${README} lines)
readme_section("${lines}" "Installing and loading" section)

foreach(name IN LISTS LIBRARIES)
  set(built_at_${name} "")
  set(exports_${name} "")
endforeach()
foreach(line IN LISTS section)
  # | `Viru` | `build/resample/libViru.so` | ...
  if(line MATCHES "^\\| `([A-Za-z]+)` \\| `(build/[^`]+)` \\|")
    if(NOT CMAKE_MATCH_1 IN_LIST LIBRARIES)
      message(FATAL_ERROR "README names an unknown library: ${line}")
    endif()
    set(built_at_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  # | `libViru.so` | `ZM_ResizeBuffer` | `_Z15ZM_ResizeBuffer...` |
  elseif(line MATCHES "^\\| `lib([A-Za-z]+)\\.so` \\| `([A-Za-z0-9_]+)` \\| `([^`]+)` \\|$")
    set(name ${CMAKE_MATCH_1})
    set(function ${CMAKE_MATCH_2})
    set(symbol ${CMAKE_MATCH_3})
    if(NOT name IN_LIST LIBRARIES)
      message(FATAL_ERROR "README names an unknown library: ${line}")
    endif()
    # A C function's symbol is its name; a C++ one's starts with _Z, the name's length
    # and the name.
    string(LENGTH "${function}" length)
    if(NOT symbol STREQUAL function AND NOT symbol MATCHES "^_Z${length}${function}")
      message(FATAL_ERROR "README: the symbol ${symbol} is not that of ${function}")
    endif()
    list(APPEND exports_${name} ${symbol})
  endif()
endforeach()

foreach(name file IN ZIP_LISTS LIBRARIES LIBRARY_FILES)
  file(RELATIVE_PATH relative ${BUILD_DIR} ${file})
  if(NOT built_at_${name} STREQUAL "build/${relative}")
    message(FATAL_ERROR "README says ${name} is built at \"${built_at_${name}}\"; "
                        "the build puts it at build/${relative}")
  endif()
  if(NOT exports_${name})
    message(FATAL_ERROR "README lists no export of lib${name}.so")
  endif()
  list(JOIN exports_${name} "\n" listed)
  set(EXPECTED ${WORK}/README-exports-${name}.txt)
  file(WRITE ${EXPECTED} "${listed}\n")
  set(LIBRARY ${file})
  include(${CHECK_EXPORTS})
endforeach()
