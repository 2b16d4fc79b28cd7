# Run by the install_layout test: installs the build into a fresh prefix and checks that
# exactly the four libraries (with their soname links) and the four public headers are
# there, that each library names its versioned soname, and that a host finds each one by
# that soname alone and resolves every name of its export list.
#
# CONFIG is a file of set() commands (written by tests/CMakeLists.txt): BUILD_DIR,
# PREFIX, LIBDIR, INCLUDEDIR, VERSION, SOVERSION, READELF, DLOPEN_CHECK, LIBRARIES (the
# output names), EXPORT_LISTS (one list file per library, in the same order), HEADERS.
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ReadExportList.cmake)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected "")
foreach(name IN LISTS LIBRARIES)
  list(APPEND expected ${LIBDIR}/lib${name}.so ${LIBDIR}/lib${name}.so.${SOVERSION}
       ${LIBDIR}/lib${name}.so.${VERSION})
endforeach()
foreach(header IN LISTS HEADERS)
  get_filename_component(header_name ${header} NAME)
  list(APPEND expected ${INCLUDEDIR}/${header_name})
endforeach()
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  list(JOIN found "\n  " found)
  list(JOIN expected "\n  " expected)
  message(FATAL_ERROR "installed:\n  ${found}\nexpected:\n  ${expected}")
endif()

foreach(header IN LISTS HEADERS)
  get_filename_component(header_name ${header} NAME)
  file(SHA256 ${header} source_hash)
  file(SHA256 ${PREFIX}/${INCLUDEDIR}/${header_name} installed_hash)
  if(NOT source_hash STREQUAL installed_hash)
    message(FATAL_ERROR "${INCLUDEDIR}/${header_name} differs from ${header}")
  endif()
endforeach()

foreach(name export_list IN ZIP_LISTS LIBRARIES EXPORT_LISTS)
  set(dir ${PREFIX}/${LIBDIR})
  set(soname lib${name}.so.${SOVERSION})
  # The links a host and a linker use: libX.so -> libX.so.1 -> libX.so.1.0.0.
  foreach(link target IN ZIP_LISTS "lib${name}.so;${soname}" "${soname};lib${name}.so.${VERSION}")
    if(NOT IS_SYMLINK ${dir}/${link})
      message(FATAL_ERROR "${link} is not a link")
    endif()
    file(READ_SYMLINK ${dir}/${link} points_to)
    if(NOT points_to STREQUAL target)
      message(FATAL_ERROR "${link} points to ${points_to}, not to ${target}")
    endif()
  endforeach()
  execute_process(COMMAND ${READELF} -d ${dir}/lib${name}.so.${VERSION}
                  OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[${soname}\\]")
    message(FATAL_ERROR "lib${name}.so.${VERSION} does not name the soname ${soname}")
  endif()

  read_export_list(${export_list} symbols)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${dir}
                          ${DLOPEN_CHECK} ${dir} ${soname} ${symbols}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a host cannot use the installed ${soname}:\n${output}")
  endif()
  string(STRIP "${output}" output)
  message(STATUS "${output}")
endforeach()
file(REMOVE_RECURSE ${PREFIX})
