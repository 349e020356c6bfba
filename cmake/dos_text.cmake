# Writes OUTPUT as a DOS text file, each line ending with CR LF: the text of INPUT, or,
# with GROFF set, the manual page INPUT formatted by groff as plain text (no bold, no
# underlining, no escape sequences) and without hyphenation, nor a line broken after the
# hyphen of a word such as Ctrl-Break, so that a search finds every word whole. HOST
# (dos or windows) makes it the manual of that host: the page's register of that name
# is set.
#
# Usage: cmake -DINPUT=... -DOUTPUT=... [-DGROFF=/usr/bin/groff [-DHOST=dos]]
#              -P cmake/dos_text.cmake
if(GROFF)
  set(host_register)
  if(HOST)
    set(host_register -r${HOST}=1)
  endif()
  file(READ ${INPUT} page)
  set(unbroken ${OUTPUT}.unbroken.1)
  file(WRITE ${unbroken} ".cflags 0 -\n${page}")
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 ${host_register} ${unbroken}
                  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${unbroken})
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
