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
  # Clang's check of indirect calls (part of its undefined set) gives every function type
  # called through a pointer a type_info object with default visibility: the shared
  # libraries would export them and the per-target objects define them.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND _sanitize -fno-sanitize=function)
  endif()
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
# static dependencies might drag in; --no-undefined fails the link on a missing symbol.
# Clang links its sanitizer runtimes into executables only and leaves a shared object's
# references to them for the loading program to resolve, so a sanitized clang build
# links its shared libraries without that check (gcc links the runtime into both).
function(project_shared_library target core output_name)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE ${core})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (PROJECT_SANITIZE OR PROJECT_SANITIZE_THREAD)))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
