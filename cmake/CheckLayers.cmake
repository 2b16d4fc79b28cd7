# Fails when a file of a library's layer reaches a layer above it, in any of three ways:
# - an include of a header of a folder it may not use;
# - a name declared only in headers of such folders (a namespace, type, function, variable,
#   alias or macro), spelled in its code: an inline function of a lower header that calls
#   up shows in no include and in no lower object, since only the objects above that call it
#   compile it;
# - a global symbol that one of its objects needs and that only such folders define (a
#   call through a declaration written in place).
# The layers and the folders each may use are in Layers.cmake; comments and string
# literals are not code. Run by CTest (ProjectLayers.cmake) as
#   cmake -DLIBRARY=<name in the table> -DDIR=<library folder> -DBINARY_DIR=<its build
#         folder> -DNM=<nm> -DOBJECTS=<objects of its layers> [-DTABLE=<table>]
#         -P CheckLayers.cmake
# An object belongs to the folder of its source: its path below BINARY_DIR without the
# CMakeFiles/<target>.dir/ part.
cmake_minimum_required(VERSION 3.25)
if(NOT TABLE)
  set(TABLE ${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
endif()
include(${TABLE})
if(NOT PROJECT_LAYERS_${LIBRARY})
  message(FATAL_ERROR "no layers of \"${LIBRARY}\" in ${TABLE}")
endif()

set(layers "")
foreach(entry IN LISTS PROJECT_LAYERS_${LIBRARY})
  separate_arguments(words UNIX_COMMAND "${entry}")
  list(POP_FRONT words folder)
  list(APPEND layers ${folder})
  set(uses_${folder} ${folder} include ${words})
endforeach()

# In out: TRUE when none of the folders homes (where a name is declared or a symbol
# defined) is one that folder may use.
function(reaches_up folder homes out)
  foreach(home IN LISTS homes)
    if(home IN_LIST uses_${folder})
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(folder_path folder out)
  if(folder STREQUAL ".")
    set(${out} ${DIR} PARENT_SCOPE)
  else()
    set(${out} ${DIR}/${folder} PARENT_SCOPE)
  endif()
endfunction()

# The file's code with comments, string and character literals blanked, so that a name in
# a comment or a path in an include is not taken for a use. One pass from the left, so that
# a quote in a comment or a comment mark in a string is read as a lexer reads it.
function(read_code file out)
  file(READ ${file} text)
  string(REGEX REPLACE "([0-9])'([0-9A-Fa-f])" "\\1\\2" text "${text}")  # digit separators
  string(REGEX REPLACE
         "//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/|\"([^\"\\\\\n]|\\\\.)*\"|'([^'\\\\\n]|\\\\.)*'"
         " " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names a header declares at namespace scope (at the start of a line, as the formatter
# leaves them): namespaces, types, aliases, macros, functions and variables. With indent
# " *", also those it declares inside types and functions (members, locals).
function(declared_names code indent out out_namespaces)
  # Square brackets and semicolons would split a CMake list inside a match: array bounds
  # and attributes go, the end of a declaration becomes @.
  string(REGEX REPLACE "\\[[^]\n]*\\]" "" code "\n${code}")
  string(REGEX REPLACE "[][]" " " code "${code}")
  string(REPLACE ";" "@" code "${code}")
  set(identifier "[A-Za-z_][A-Za-z0-9_]*")
  set(names "")
  set(namespaces "")
  string(REGEX MATCHALL "\nnamespace +[A-Za-z_][A-Za-z0-9_:]*" found "${code}")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "^\nnamespace +" "" match "${match}")
    string(REPLACE "::" ";" parts "${match}")
    list(APPEND names ${parts})
    list(APPEND namespaces ${parts})
  endforeach()
  foreach(pattern
          "\n${indent}(template *<[^\n]*> *)?(struct|class|union|enum( class| struct)?) +(${identifier})"
          "\n${indent}using +(${identifier}) *="
          "\n# *define +(${identifier})"
          "\n${indent}[A-Za-z_][^(=\n{}]*[ *&>](${identifier})\\("
          "\n${indent}(inline |constexpr |static |extern |const |thread_local )+[^(=\n{]*[ *&](${identifier}) *[={@]")
    string(REGEX MATCHALL "${pattern}" found "${code}")
    foreach(match IN LISTS found)
      if(match MATCHES "^\n *(return|else|case|throw|new|delete|goto|co_return|co_yield) ")
        continue()  # a statement, not a declaration
      endif()
      string(REGEX MATCH "(${identifier})[ (={@]*$" name "${match}")
      list(APPEND names ${CMAKE_MATCH_1})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
  set(${out_namespaces} "${namespaces}" PARENT_SCOPE)
endfunction()

# The names a file's code spells that may be declared elsewhere: each identifier, except a
# member (after . or ->), a name qualified by anything but a namespace (Src::Load is a
# type's), and the file's own declarations and template parameters.
function(used_names code out)
  declared_names("${code}" " *" own unused)
  set(identifier "[A-Za-z_][A-Za-z0-9_]*")
  string(REGEX MATCHALL "template *<[^>]*>" templates "${code}")
  foreach(parameters IN LISTS templates)
    string(REGEX REPLACE "^template *<|>$" "" parameters "${parameters}")
    string(REGEX REPLACE "=[^,]*" "" parameters "${parameters}")
    string(REGEX MATCHALL "(${identifier}) *(,|$)" found "${parameters}")
    foreach(parameter IN LISTS found)
      string(REGEX REPLACE " *,$" "" parameter "${parameter}")
      list(APPEND own ${parameter})
    endforeach()
  endforeach()
  string(REGEX MATCHALL "((\\.|->) *)?${identifier}( *:: *${identifier})*" chains "${code}")
  list(REMOVE_DUPLICATES chains)
  set(names "")
  foreach(chain IN LISTS chains)
    if(chain MATCHES "^(\\.|->)")
      continue()
    endif()
    string(REGEX REPLACE " *:: *" ";" parts "${chain}")
    foreach(part IN LISTS parts)
      list(APPEND names ${part})
      if(NOT DEFINED namespace_${part})
        break()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  if(own)
    list(REMOVE_ITEM names ${own})
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Each folder's files; each header name's folder, for the includes; each declared name's
# folders, for the names.
set(faults "")
foreach(folder IN LISTS layers ITEMS include)
  folder_path(${folder} path)
  file(GLOB headers_${folder} ${path}/*.h ${path}/*.inc)
  file(GLOB files_${folder} ${path}/*.h ${path}/*.inc ${path}/*.cpp ${path}/*.c)
  foreach(header IN LISTS headers_${folder})
    get_filename_component(name ${header} NAME)
    if(DEFINED home_${name})
      list(APPEND faults "${name} is in both ${home_${name}}/ and ${folder}/")
    endif()
    set(home_${name} ${folder})
    read_code(${header} code)
    declared_names("${code}" "" names namespaces)
    foreach(name IN LISTS names)
      if(NOT folder IN_LIST declared_${name})
        list(APPEND declared_${name} ${folder})
      endif()
    endforeach()
    foreach(name IN LISTS namespaces)
      set(namespace_${name} TRUE)
    endforeach()
  endforeach()
endforeach()

# The folder of the header an include names: beside the including file, under the
# library's folder, or by its name in any folder (the build's include paths).
function(include_home source header out)
  get_filename_component(beside ${source} DIRECTORY)
  foreach(candidate ${beside}/${header} ${DIR}/${header})
    if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
      file(REAL_PATH ${candidate} candidate)
      file(RELATIVE_PATH relative ${DIR} ${candidate})
      get_filename_component(folder ${relative} DIRECTORY)
      if(folder STREQUAL "")
        set(folder .)
      endif()
      set(${out} ${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  get_filename_component(name ${header} NAME)
  if(DEFINED home_${name})
    set(${out} ${home_${name}} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(includes_checked 0)
set(names_checked 0)
foreach(folder IN LISTS layers)
  foreach(source IN LISTS files_${folder})
    file(RELATIVE_PATH shown ${DIR} ${source})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      include_home(${source} ${header} home)
      if(home STREQUAL "" OR NOT (home IN_LIST layers OR home STREQUAL "include"))
        list(APPEND faults "${shown}: \"${header}\" is in no layer")
      elseif(NOT home IN_LIST uses_${folder})
        list(APPEND faults "${shown} includes ${header} of ${home}/")
      endif()
      math(EXPR includes_checked "${includes_checked} + 1")
    endforeach()

    read_code(${source} code)
    used_names("${code}" tokens)
    foreach(token IN LISTS tokens)
      if(NOT DEFINED declared_${token})
        continue()
      endif()
      reaches_up(${folder} "${declared_${token}}" up)
      if(up)
        list(JOIN declared_${token} "/, " homes)
        list(APPEND faults "${shown} uses ${token}, declared only in ${homes}/")
      endif()
      math(EXPR names_checked "${names_checked} + 1")
    endforeach()
  endforeach()
endforeach()
if(includes_checked EQUAL 0 OR names_checked EQUAL 0)
  message(FATAL_ERROR "no include or no declared name found under ${DIR}")
endif()

# The symbols: each object's undefined ones against the global ones (code and data, strong
# or weak) that folders it may not use define and none that it may use does.
if(NOT NM)
  message(FATAL_ERROR "NM is not set: the objects' symbols cannot be checked")
endif()
foreach(object IN LISTS OBJECTS)
  file(RELATIVE_PATH relative ${BINARY_DIR} ${object})
  string(REGEX REPLACE "(^|/)CMakeFiles/[^/]+\\.dir/" "\\1" relative "${relative}")
  get_filename_component(folder ${relative} DIRECTORY)
  if(folder STREQUAL "")
    set(folder .)
  endif()
  if(NOT folder IN_LIST layers)
    message(FATAL_ERROR "${object} is of no layer (folder ${folder}/)")
  endif()
  list(APPEND objects_${folder} ${object})
endforeach()

function(object_symbols object kind out)
  execute_process(COMMAND ${NM} -P ${kind} ${object} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]+" rows "${listing}")
  set(names "")
  foreach(row IN LISTS rows)
    # nm -P: name, type, then value and size for defined symbols; only global ones (an
    # upper-case type) can be reached from another object.
    if(row MATCHES "^([^ ]+) ([A-Z])")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS layers)
  set(sources ${files_${folder}})
  list(FILTER sources INCLUDE REGEX "\\.(cpp|c)$")
  if(sources AND NOT objects_${folder})
    message(FATAL_ERROR "no objects of ${folder}/ given")
  endif()
  foreach(object IN LISTS objects_${folder})
    object_symbols(${object} --defined-only names)
    foreach(name IN LISTS names)
      set(defines_${name} ${defines_${name}} ${folder})
    endforeach()
  endforeach()
endforeach()
set(symbols_checked 0)
foreach(folder IN LISTS layers)
  foreach(object IN LISTS objects_${folder})
    object_symbols(${object} --undefined-only needed)
    get_filename_component(shown ${object} NAME)
    foreach(name IN LISTS needed)
      if(NOT DEFINED defines_${name})
        continue()  # from the C++ runtime or another library
      endif()
      reaches_up(${folder} "${defines_${name}}" up)
      if(up)
        list(JOIN defines_${name} "/, " homes)
        list(APPEND faults "${folder}/${shown} needs ${name}, defined only in ${homes}/")
      endif()
      math(EXPR symbols_checked "${symbols_checked} + 1")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "against the layers of ${LIBRARY}:\n${text}")
endif()
message(STATUS "${LIBRARY}: ${includes_checked} includes, ${names_checked} uses of declared "
               "names and ${symbols_checked} symbols follow the layers")
