# Writes OUTPUT as a DOS text file, each line ending with CR LF: the text of INPUT, or,
# with GROFF set, the manual page INPUT formatted by groff as plain text (no bold, no
# underlining, no escape sequences) and without hyphenation, nor a line broken after the
# hyphen of a word such as Ctrl-Break, so that a search finds every word whole.
#
# Usage: cmake -DINPUT=... -DOUTPUT=... [-DGROFF=/usr/bin/groff] -P cmake/dos_text.cmake
if(GROFF)
  file(READ ${INPUT} page)
  set(unbroken ${OUTPUT}.unbroken.1)
  file(WRITE ${unbroken} ".cflags 0 -\n${page}")
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 ${unbroken}
                  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${unbroken})
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
