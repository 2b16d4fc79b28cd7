# The folders of each library are layers (the table in Layers.cmake). Two checks hold them:
# the test <library>_layers (CheckLayers.cmake) reads the includes, the names and the
# objects' symbols of each layer, and the object library <library>_headers compiles each
# header of the layers and of include/ on its own, so that every header includes what it
# uses (a header that leans on one included before it fails the build).

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# project_check_layers(<library> TARGETS <targets...>): called in the library's folder;
# <targets> compile the layers' sources (their objects are checked, and their include
# paths and definitions compile the headers).
function(project_check_layers library)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "TARGETS" ${ARGN})
  if(NOT PROJECT_LAYERS_${library})
    message(FATAL_ERROR "no layers of ${library} in Layers.cmake")
  endif()

  set(objects "")
  set(includes "")
  set(definitions "")
  foreach(target IN LISTS ARG_TARGETS)
    list(APPEND objects "$<TARGET_OBJECTS:${target}>")
    list(APPEND includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
    list(APPEND definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  endforeach()
  # One argument: $<SEMICOLON> keeps the list whole through the argument parsing.
  list(JOIN objects "$<SEMICOLON>" objects)
  project_add_test(NAME ${library}_layers
                   COMMAND ${CMAKE_COMMAND} -DLIBRARY=${library}
                           -DDIR=${CMAKE_CURRENT_SOURCE_DIR}
                           -DBINARY_DIR=${CMAKE_CURRENT_BINARY_DIR} -DNM=${CMAKE_NM}
                           "-DOBJECTS=${objects}"
                           -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)

  set(sources "")
  foreach(entry IN LISTS PROJECT_LAYERS_${library} ITEMS include)
    separate_arguments(words UNIX_COMMAND "${entry}")
    list(GET words 0 folder)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    if(folder STREQUAL ".")
      set(path ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${path}/*.h)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH name ${CMAKE_CURRENT_SOURCE_DIR} ${header})
      set(source ${CMAKE_CURRENT_BINARY_DIR}/headers_alone/${name}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  add_library(${library}_headers OBJECT ${sources})
  target_include_directories(${library}_headers PRIVATE ${includes})
  target_compile_definitions(${library}_headers PRIVATE ${definitions})
  _project_label_target(${library}_headers)
endfunction()
