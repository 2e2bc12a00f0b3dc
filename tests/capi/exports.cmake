# What the shared library shows: exactly the functions the header declares
# (its CS_API declarations), nothing of the library or the core inside it.
#
#   cmake -DHEADER=creatures-sprites.h -DLIBRARY=libcreatures-sprites.so.1
#         -DNM=nm -DOBJDUMP=objdump -P exports.cmake
#     the Linux library: its dynamic symbols are the header's functions (and
#     its version node), its SONAME libcreatures-sprites.so.MAJOR;
#   ... -DWINDOWS_BUILD=<build/windows> -DWINDOWS_OBJDUMP=x86_64-w64-mingw32-objdump
#     also the DLL of that build: the same exports as the Linux library, and
#     no DLL imported but Windows' own (the C++ runtime linked in).
# A Windows build that is not given says SKIP (ctest's skip expression).
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/windows_imports.cmake)

function(fail text)
  message(FATAL_ERROR "${text}")
endfunction()

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("${ARGN} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names of the header's CS_API declarations, sorted.
function(header_functions out major)
  file(READ "${HEADER}" text)
  string(REGEX REPLACE "#[ \t]*define[ \t]+CS_API[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "CS_API[^;]*" declarations "${text}")
  set(names "")
  foreach(d IN LISTS declarations)
    if(NOT d MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*\\(")
      fail("no function name in the declaration '${d}'")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  list(SORT names)
  if(NOT names)
    fail("no CS_API declaration in ${HEADER}")
  endif()
  if(NOT text MATCHES "#define CS_VERSION_MAJOR ([0-9]+)")
    fail("no CS_VERSION_MAJOR in ${HEADER}")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
  set(${major} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The Linux library's defined dynamic symbols, each a function; version
# nodes (type A, named in the version definitions) left out.
function(linux_exports out)
  run(symbols ${NM} -D --defined-only "${LIBRARY}")
  run(headers ${OBJDUMP} -p "${LIBRARY}")
  set(nodes "")
  if(headers MATCHES "Version definitions:\n(.*)")
    # "2 0x00 0x0a2b1c91 NAME" lines up to the blank one.
    string(REPLACE "\n" ";" defs "${CMAKE_MATCH_1}")
    foreach(d IN LISTS defs)
      if(NOT d MATCHES "^[0-9]+ 0x[0-9a-f]+ 0x[0-9a-f]+ ([^ ]+)$")
        break()
      endif()
      list(APPEND nodes ${CMAKE_MATCH_1})
    endforeach()
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^@ ]+)")
      fail("cannot read the line '${line}' of nm -D")
    endif()
    set(type ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(type STREQUAL "A" AND name IN_LIST nodes)
      continue()
    endif()
    if(NOT type STREQUAL "T")
      fail("${LIBRARY} exports '${name}' of type ${type}, not a function")
    endif()
    if(NOT name MATCHES "^cs_")
      fail("${LIBRARY} exports '${name}', which is not the interface's")
    endif()
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(same_names what expected got)
  set(missing ${expected})
  set(extra ${got})
  if(got)
    list(REMOVE_ITEM missing ${got})
  endif()
  if(expected)
    list(REMOVE_ITEM extra ${expected})
  endif()
  if(missing OR extra)
    fail("${what}: missing [${missing}], not in the header [${extra}]")
  endif()
endfunction()

header_functions(declared major)
linux_exports(linux)
same_names("the Linux library's exports against the header" "${declared}" "${linux}")

run(headers ${OBJDUMP} -p "${LIBRARY}")
if(NOT headers MATCHES "SONAME +([^\n]+)")
  fail("${LIBRARY} has no SONAME")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL "libcreatures-sprites.so.${major}")
  fail("the SONAME is '${CMAKE_MATCH_1}', not 'libcreatures-sprites.so.${major}'")
endif()
list(LENGTH linux count)
message(STATUS
  "${LIBRARY}: ${count} functions, the header's; SONAME libcreatures-sprites.so.${major}")

if(NOT DEFINED WINDOWS_BUILD)
  return()
endif()
if(WINDOWS_BUILD STREQUAL "")
  message(STATUS "SKIP: no Windows build given (configure with "
                 "-DSPRITES_WINDOWS_BUILD=<a build made with cmake/mingw-w64.cmake>)")
  return()
endif()
if(NOT WINDOWS_OBJDUMP)
  message(STATUS
    "SKIP: no x86_64-w64-mingw32-objdump to read the DLL with (binutils-mingw-w64-x86-64)")
  return()
endif()
set(where "${WINDOWS_BUILD}/tests/capi/capi-dll.txt")
if(NOT EXISTS "${where}")
  fail("${where} is missing: the Windows build at ${WINDOWS_BUILD} has no capi tests; \
build it first")
endif()
file(READ "${where}" dll)
string(STRIP "${dll}" dll)
if(NOT EXISTS "${dll}")
  fail("${dll} is missing: build the Windows build at ${WINDOWS_BUILD}")
endif()

run(pe ${WINDOWS_OBJDUMP} -p "${dll}")
# Debian 12's binutils: "[Ordinal/Name Pointer] Table", then lines
# "[   0] NAME"; Debian 13's: "[Ordinal/Name Pointer] Table -- Ordinal Base 1",
# a line of headings, then lines "[   0] +base[   1]  0000 NAME".
if(NOT pe MATCHES "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)")
  fail("${dll} has no export table")
endif()
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
set(windows "")
foreach(e IN LISTS entries)
  string(REGEX REPLACE "^.*[ \t]" "" e "${e}")
  list(APPEND windows ${e})
endforeach()
list(SORT windows)
same_names("the DLL's exports against the Linux library's" "${linux}" "${windows}")

windows_own_imports("${pe}" "${dll}" names)
list(LENGTH windows count)
message(STATUS "${dll}: the same ${count} exports; imports ${names}")
