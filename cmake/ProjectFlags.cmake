# Compiler flags shared by every library, test and tool of the project.

set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_compile_options(-Wall -Wextra)
# Off by default: another compiler or version may warn where ours does not. CI turns it on.
if(PROJECT_WERROR)
  add_compile_options(-Werror)
endif()

if(PROJECT_SANITIZE AND PROJECT_SANITIZE_THREAD)
  message(FATAL_ERROR "PROJECT_SANITIZE and PROJECT_SANITIZE_THREAD cannot be combined")
endif()
if(PROJECT_SANITIZE)
  set(_sanitize -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                -fno-omit-frame-pointer)
  add_compile_options(${_sanitize})
  add_link_options(${_sanitize})
endif()
if(PROJECT_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# project_shared_library(<target> <core> <output-name> <sources...>): the shared library
# that a host loads, built from the static core target. Only symbols marked with the
# library's export macro leave the .so; --exclude-libs hides everything else that
# static dependencies might drag in.
function(project_shared_library target core output_name)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE ${core})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
