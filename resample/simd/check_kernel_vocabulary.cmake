# Fails when a shared kernel file (simd/vector_*.inc other than the target's register
# operations, vector_ops_*.inc, and their shared baseline, vector_lanes.inc) spells an
# intrinsic, a register type or a vector type of its own: the kernels are written once in
# the ops headers' names, so that each target has one register vocabulary. Run by CTest
# with DIR set to resample/simd/.
cmake_minimum_required(VERSION 3.25)
file(GLOB kernels ${DIR}/vector_*.inc)
set(checked 0)
set(faults "")
foreach(kernel IN LISTS kernels)
  get_filename_component(file ${kernel} NAME)
  if(file MATCHES "^vector_ops_" OR file STREQUAL "vector_lanes.inc")
    continue()
  endif()
  file(STRINGS ${kernel} lines REGEX "_mm|_MM_|__m[0-9]|vector_size")
  foreach(line IN LISTS lines)
    list(APPEND faults "${file}: ${line}")
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "shared kernel files outside the register vocabulary:\n${text}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no shared kernel file found under ${DIR}")
endif()
message(STATUS "${checked} shared kernel files speak the ops headers' vocabulary")
