# Fails when a per-target object defines code that the linker could merge with portable
# code: a global or weak function (nm types T, W, V), such as an inline function or a
# template instantiated there (the personality pointer of unwinding tables aside). The target sources keep all their code internal, so only
# their tables and constant data are visible. Run by CTest with NM and OBJECTS set.
foreach(object IN LISTS OBJECTS)
  if(NOT object MATCHES "vector_(sse2|avx2)\\.cpp\\.o$")
    continue()
  endif()
  execute_process(COMMAND ${NM} --defined-only -C ${object}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]* [TWV] [^\n]*" code "${symbols}")
  # The unwinder's pointer to the C++ personality routine is data, the same in every
  # object that has unwinding tables.
  list(FILTER code EXCLUDE REGEX " V DW\\.ref\\.__gxx_personality_v0$")
  # So are the objects of class-type template arguments (clang keeps them weak): constant
  # data that the language defines alike in every object.
  list(FILTER code EXCLUDE REGEX " V template parameter object for ")
  if(code)
    message(FATAL_ERROR "${object} defines code outside its target:\n${code}")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(NOT checked)
  message(FATAL_ERROR "no per-target object among: ${OBJECTS}")
endif()
