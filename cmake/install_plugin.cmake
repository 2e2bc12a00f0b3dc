# Runs at install time: copies PLUGIN_FILE to <plug-ins>/<name>/<name> (with
# PLUGIN_BESIDE, a list of files, beside it).
# PLUGIN_HOST is the GIMP the program is for, 2.10 or 3.0.  Without
# PLUGIN_DIR the folder is the plug-ins folder of the user's profile of that
# GIMP (GIMP2_DIRECTORY or GIMP3_DIRECTORY, else GIMP/<version> in the XDG
# config folder, on Windows in %APPDATA%); a profile that does not exist yet is made by starting GIMP
# once, since a folder made by hand leaves the profile half set up.
if(PLUGIN_HOST STREQUAL "3.0")
  set(profile_variable GIMP3_DIRECTORY)
  set(console gimp-console-3.0)
  set(batch --batch-interpreter=plug-in-script-fu-eval -b "(gimp-quit 0)")
else()
  set(profile_variable GIMP2_DIRECTORY)
  set(console gimp-console-2.10)
  set(batch -f -b "(gimp-quit 0)")
endif()
if(PLUGIN_DIR STREQUAL "")
  if(DEFINED ENV{${profile_variable}} AND NOT "$ENV{${profile_variable}}" STREQUAL "")
    set(profile "$ENV{${profile_variable}}")
    if(NOT IS_ABSOLUTE "${profile}")
      set(profile "$ENV{HOME}/${profile}")
    endif()
  elseif(CMAKE_HOST_WIN32 AND DEFINED ENV{APPDATA})
    file(TO_CMAKE_PATH "$ENV{APPDATA}/GIMP/${PLUGIN_HOST}" profile)
  elseif(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
    set(profile "$ENV{XDG_CONFIG_HOME}/GIMP/${PLUGIN_HOST}")
  else()
    set(profile "$ENV{HOME}/.config/GIMP/${PLUGIN_HOST}")
  endif()
  if(NOT IS_DIRECTORY "${profile}")
    find_program(GIMP_CONSOLE NAMES ${console})
    if(NOT GIMP_CONSOLE)
      message(FATAL_ERROR "No GIMP profile at ${profile}, and no ${console} to make one")
    endif()
    message(STATUS "Making the GIMP profile ${profile}")
    execute_process(
      COMMAND ${GIMP_CONSOLE} -i -n -d ${batch}
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT IS_DIRECTORY "${profile}")
      message(FATAL_ERROR "GIMP did not make its profile at ${profile}")
    endif()
  endif()
  set(PLUGIN_DIR "${profile}/plug-ins")
endif()
# The Python plug-in for GIMP 3 and the programs written in C register the
# same procedures: one profile holds one or the other.
if(PLUGIN_HOST STREQUAL "3.0")
  if(PLUGIN_NAME STREQUAL "file-creatures")
    set(others file-c16 file-s16 file-blk)
  else()
    set(others file-creatures)
  endif()
  foreach(other ${others})
    if(IS_DIRECTORY "${PLUGIN_DIR}/${other}")
      message(FATAL_ERROR "${PLUGIN_DIR} holds ${other}, which registers the same procedures "
              "as ${PLUGIN_NAME}: remove the folder ${PLUGIN_DIR}/${other} first")
    endif()
  endforeach()
endif()
if(PLUGIN_BESIDE)
  file(INSTALL ${PLUGIN_BESIDE} DESTINATION "${PLUGIN_DIR}/${PLUGIN_NAME}")
endif()
file(INSTALL "${PLUGIN_FILE}" DESTINATION "${PLUGIN_DIR}/${PLUGIN_NAME}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
