# Makes sprite-tool.1 from the program's own help texts, so the manual
# cannot drift from --help.  cmake -DTOOL=... -DOUT=... -P make_man.cmake
execute_process(COMMAND ${TOOL} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help)

function(roff_block text out)
  # Backslashes first, then lines that roff would take as requests.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}.fi\n" PARENT_SCOPE)
endfunction()

roff_block("${help}" main)
set(page ".TH SPRITE-TOOL 1 \"\" \"${version}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nsprite-tool \\- converts Creatures sprite files (C16, S16, BLK) to PNG and back\n")
string(APPEND page ".SH DESCRIPTION\n${main}")
foreach(command info export import convert edit)
  execute_process(COMMAND ${TOOL} ${command} --help OUTPUT_VARIABLE text)
  roff_block("${text}" block)
  string(TOUPPER "${command}" title)
  string(APPEND page ".SH ${title}\n${block}")
endforeach()
file(WRITE ${OUT} "${page}")
