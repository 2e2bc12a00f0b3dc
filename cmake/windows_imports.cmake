# windows_own_imports(DUMP WHAT OUT): the DLLs that WHAT (a Windows program
# or DLL, DUMP its `objdump -p`) imports, in OUT; a fatal error when there
# are none, or one is not Windows' own: what the MinGW builds link in
# (libstdc++, libgcc, winpthread) must not be needed beside it.
function(windows_own_imports dump what out)
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  if(NOT lines)
    message(FATAL_ERROR "no imports read from ${what}")
  endif()
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOUPPER "${name}" upper)
    if(NOT upper MATCHES "^(KERNEL32|MSVCRT|ADVAPI32|USER32|API-MS-WIN-.*)\\.DLL$")
      message(FATAL_ERROR "${what} imports ${name}, which is not Windows' own (all: ${lines})")
    endif()
    list(APPEND names ${name})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
