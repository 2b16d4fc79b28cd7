# read_export_list(<file> <out-var>): the names of a library's export list (one a line;
# blank lines and lines starting with # are left out). Included by the scripts that
# check exports.
function(read_export_list file out)
  file(STRINGS ${file} lines)
  set(names "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line AND NOT line MATCHES "^#")
      list(APPEND names ${line})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
