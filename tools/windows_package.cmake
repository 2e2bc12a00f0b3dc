# The Windows package: `cmake --build BUILD --target windows-package` makes
# sprite-tool-VERSION-windows-x86_64.zip in BUILD with the program, its help
# as text, a README and the GIMP 3 plug-in's folder file-creatures/.  The help is the program's own (run through Wine), so
# it cannot drift from --help.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_CROSSCOMPILING)
  message(STATUS "windows-package: skipped (no Wine to ask the program for its help)")
  return()
endif()
add_custom_target(windows-package
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:sprite-tool>
          "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}"
          -DREADME=${CMAKE_CURRENT_SOURCE_DIR}/windows_readme.txt
          -DOUT_DIR=${CMAKE_BINARY_DIR} -DSTRIP=${CMAKE_STRIP} -DOBJDUMP=${CMAKE_OBJDUMP}
          -DPLUGIN_FOLDER=${PLUGIN_FOLDER}
          -DPLUGIN_SOURCE=${PROJECT_SOURCE_DIR}/file-creatures/file-creatures.py
          -P ${CMAKE_CURRENT_SOURCE_DIR}/make_windows_package.cmake
  DEPENDS sprite-tool file-creatures ${CMAKE_CURRENT_SOURCE_DIR}/make_windows_package.cmake
          ${CMAKE_CURRENT_SOURCE_DIR}/windows_readme.txt
  COMMENT "Making the Windows package (sprite-tool and the GIMP 3 plug-in)"
  VERBATIM)
