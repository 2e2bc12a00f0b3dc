# cmake -DTOOL=sprite-tool.exe -DRUNNER=wine -DREADME=... -DOUT_DIR=...
#       -DPLUGIN_FOLDER=BUILD/plug-ins/file-creatures -DPLUGIN_SOURCE=file-creatures.py
#       [-DSTRIP=x86_64-w64-mingw32-strip] [-DOBJDUMP=x86_64-w64-mingw32-objdump]
#       -P make_windows_package.cmake
# Then checks what the archive holds: the converter, its help, the README, and
# the GIMP 3 plug-in's folder file-creatures/ (file-creatures.py as it is in
# the source tree, the same file as on Linux, and creatures-sprites.dll, which
# needs only Windows' own DLLs).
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
if(STRIP)
  execute_process(COMMAND ${STRIP} ${stage}/sprite-tool.exe RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip sprite-tool.exe")
  endif()
endif()
# The GIMP 3 plug-in, as a user puts it into %APPDATA%\GIMP\3.0\plug-ins.
file(COPY ${PLUGIN_FOLDER}/file-creatures.py ${PLUGIN_FOLDER}/creatures-sprites.dll
     DESTINATION ${stage}/file-creatures)
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-unneeded ${stage}/file-creatures/creatures-sprites.dll
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip creatures-sprites.dll")
  endif()
endif()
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

# What a user unpacks: the three files, the program answering as before.
file(REMOVE_RECURSE ${OUT_DIR}/_package)
file(MAKE_DIRECTORY ${OUT_DIR}/_package)
file(ARCHIVE_EXTRACT INPUT ${OUT_DIR}/${name}.zip DESTINATION ${OUT_DIR}/_package)
foreach(f sprite-tool.exe sprite-tool-help.txt README.txt file-creatures/file-creatures.py
        file-creatures/creatures-sprites.dll)
  if(NOT EXISTS ${OUT_DIR}/_package/${name}/${f})
    message(FATAL_ERROR "${name}.zip lacks ${f}")
  endif()
endforeach()
file(READ ${PLUGIN_SOURCE} source_py HEX)
file(READ ${OUT_DIR}/_package/${name}/file-creatures/file-creatures.py packaged_py HEX)
if(NOT source_py STREQUAL packaged_py)
  message(FATAL_ERROR "${name}.zip holds another file-creatures.py than the source tree's")
endif()
if(OBJDUMP)
  set(dll ${OUT_DIR}/_package/${name}/file-creatures/creatures-sprites.dll)
  execute_process(COMMAND ${OBJDUMP} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${dll}")
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/windows_imports.cmake)
  windows_own_imports("${dump}" creatures-sprites.dll imports)
endif()
set(TOOL ${OUT_DIR}/_package/${name}/sprite-tool.exe)
ask(again --version)
if(NOT again MATCHES "^sprite-tool ${version}\n")
  message(FATAL_ERROR "the packaged sprite-tool.exe says '${again}'")
endif()
file(REMOVE_RECURSE ${OUT_DIR}/_package)
message(STATUS "Windows package: ${OUT_DIR}/${name}.zip")
