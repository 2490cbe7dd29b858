# Run by CPack on the staged files before it packs them: the strip of the
# install leaves the compilers' .comment notes, which Debian's packages drop.
file(GLOB_RECURSE staged_binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/varnoset")
foreach(binary IN LISTS staged_binaries)
  execute_process(COMMAND "${CPACK_OBJCOPY}" --remove-section=.comment "${binary}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
