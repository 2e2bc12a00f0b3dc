# Runs at install time: copies PLUGIN_FILE to <plug-ins>/<name>/<name>.
# Without PLUGIN_DIR the folder is the plug-ins folder of the user's GIMP 3.0
# profile (GIMP3_DIRECTORY, else GIMP/3.0 in the XDG config folder); a
# profile that does not exist yet is made by starting GIMP once, since a
# folder made by hand leaves the profile half set up.
if(PLUGIN_DIR STREQUAL "")
  if(DEFINED ENV{GIMP3_DIRECTORY} AND NOT "$ENV{GIMP3_DIRECTORY}" STREQUAL "")
    set(profile "$ENV{GIMP3_DIRECTORY}")
    if(NOT IS_ABSOLUTE "${profile}")
      set(profile "$ENV{HOME}/${profile}")
    endif()
  elseif(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
    set(profile "$ENV{XDG_CONFIG_HOME}/GIMP/3.0")
  else()
    set(profile "$ENV{HOME}/.config/GIMP/3.0")
  endif()
  if(NOT IS_DIRECTORY "${profile}")
    find_program(GIMP_CONSOLE NAMES gimp-console-3.0 gimp-console)
    if(NOT GIMP_CONSOLE)
      message(FATAL_ERROR "No GIMP profile at ${profile}, and no gimp-console-3.0 to make one")
    endif()
    message(STATUS "Making the GIMP profile ${profile}")
    execute_process(
      COMMAND ${GIMP_CONSOLE} -i -n -d --batch-interpreter=plug-in-script-fu-eval
              -b "(gimp-quit 0)"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT IS_DIRECTORY "${profile}")
      message(FATAL_ERROR "GIMP did not make its profile at ${profile}")
    endif()
  endif()
  set(PLUGIN_DIR "${profile}/plug-ins")
endif()
file(INSTALL "${PLUGIN_FILE}" DESTINATION "${PLUGIN_DIR}/${PLUGIN_NAME}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
