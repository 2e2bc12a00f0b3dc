# cmake -DTOOL=sprite-tool.exe -DRUNNER=wine -DREADME=... -DOUT_DIR=...
#       -P make_windows_package.cmake
function(ask out)
  execute_process(COMMAND ${RUNNER} ${TOOL} ${ARGN} OUTPUT_VARIABLE text
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sprite-tool ${ARGN}: exit status ${rc}")
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

ask(version --version)
string(REGEX REPLACE "^sprite-tool ([^\n]*)\n.*$" "\\1" version "${version}")
if(NOT version MATCHES "^[0-9A-Za-z.+-]+$")
  message(FATAL_ERROR "sprite-tool --version: no version in '${version}'")
endif()

ask(help --help)
foreach(command info export import convert)
  ask(text ${command} --help)
  string(APPEND help "\n\nsprite-tool ${command} --help\n\n${text}")
endforeach()

set(name sprite-tool-${version}-windows-x86_64)
set(stage ${OUT_DIR}/_package/${name})
file(REMOVE_RECURSE ${OUT_DIR}/_package)
file(MAKE_DIRECTORY ${stage})
file(COPY ${TOOL} DESTINATION ${stage})
# Notepad and every other Windows editor read CR LF lines.
file(READ ${README} readme)
foreach(var help readme)
  string(REPLACE "\n" "\r\n" ${var} "${${var}}")
endforeach()
file(WRITE ${stage}/sprite-tool-help.txt "${help}")
file(WRITE ${stage}/README.txt "${readme}")
file(REMOVE ${OUT_DIR}/${name}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT_DIR}/${name}.zip --format=zip ${name}
                WORKING_DIRECTORY ${OUT_DIR}/_package RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not make ${name}.zip")
endif()
message(STATUS "Windows package: ${OUT_DIR}/${name}.zip")
