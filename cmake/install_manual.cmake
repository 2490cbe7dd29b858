# Run at install time: the manual page names where the install puts the
# example configuration, so it is filled in with that install's own prefix
# (/usr for the package, whatever --prefix says otherwise) and compressed as
# a Debian package carries it, with gzip -9n (no name, no time stamp).
# Given: MANUAL_IN, WORK_DIR, DOCDIR, MANDIR (as GNUInstallDirs has them),
# GZIP_PROGRAM.
foreach(kind DOCDIR MANDIR)
  if(IS_ABSOLUTE "${${kind}}")
    set(full_${kind} "${${kind}}")
  else()
    set(full_${kind} "${CMAKE_INSTALL_PREFIX}/${${kind}}")
  endif()
endforeach()
# The page in the source names the package's place, so that it reads right
# as it stands; an install elsewhere puts its own there.
file(READ "${MANUAL_IN}" manual)
string(REPLACE "/usr/share/doc/varnoset/examples" "${full_DOCDIR}/examples" manual "${manual}")
file(WRITE "${WORK_DIR}/varnoset.1" "${manual}")
execute_process(COMMAND "${GZIP_PROGRAM}" -9n -c "${WORK_DIR}/varnoset.1"
  OUTPUT_FILE "${WORK_DIR}/varnoset.1.gz" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL DESTINATION "${full_MANDIR}/man1" TYPE FILE FILES "${WORK_DIR}/varnoset.1.gz")
