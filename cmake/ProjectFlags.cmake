# Compiler flags shared by every library, test and tool of the project.

set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_compile_options(-Wall -Wextra)

if(PROJECT_SANITIZE)
  set(_sanitize -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                -fno-omit-frame-pointer)
  add_compile_options(${_sanitize})
  add_link_options(${_sanitize})
endif()

# project_library(<name> <output-name>): the shared library that a host loads,
# built from the static "core" target <name>_core. Only symbols marked with the
# library's export macro leave the .so; the version script hides everything else
# that static dependencies might drag in.
function(project_shared_library target core output_name)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE ${core})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
