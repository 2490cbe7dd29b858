# Writes the package's machine-readable copyright file from LICENSE:
#   cmake -DIN=LICENSE -DOUT=copyright -P debian_copyright.cmake
file(READ "${IN}" licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${licence}")
set(holder "${CMAKE_MATCH_1}")
if(NOT holder)
  message(FATAL_ERROR "${IN}: no \"Copyright (c)\" line")
endif()
# The permission text: everything after the copyright line, each line indented
# by one space and an empty line written as " .".
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n+" "" body "${licence}")
string(REGEX REPLACE "\n+$" "" body "${body}")
string(REPLACE "\n\n" "\n.\n" body "${body}")
string(REPLACE "\n" "\n " body "${body}")
file(WRITE "${OUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: varnoset

Files: *
Copyright: ${holder}
License: Expat
 ${body}
")
