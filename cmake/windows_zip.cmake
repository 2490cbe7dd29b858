# The Windows build's zip: the exe, the README, the licence and the manual
# page as plain text, all at the top of varnoset-<version>-windows.zip.
find_program(GROFF_PROGRAM groff)
if(NOT GROFF_PROGRAM)
  message(FATAL_ERROR "The Windows zip needs groff for the manual page as text (Debian: groff-base).")
endif()
set(WINDOWS_ZIP_DIR ${CMAKE_BINARY_DIR}/zip)
set(WINDOWS_ZIP ${CMAKE_BINARY_DIR}/varnoset-${PROJECT_VERSION}-windows.zip)
add_custom_command(OUTPUT ${WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WINDOWS_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WINDOWS_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:varnoset> ${WINDOWS_ZIP_DIR}/varnoset.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${WINDOWS_ZIP_DIR}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${WINDOWS_ZIP_DIR}/LICENSE.txt
  # Plain UTF-8 text: no overstrike for bold or underline, no SGR.
  COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/doc/varnoset.1
    -DOUT=${WINDOWS_ZIP_DIR}/varnoset.txt -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${WINDOWS_ZIP_DIR} ${CMAKE_COMMAND} -E tar cf ${WINDOWS_ZIP}
    --format=zip varnoset.exe README.md LICENSE.txt varnoset.txt
  DEPENDS varnoset README.md LICENSE doc/varnoset.1 cmake/manual_text.cmake VERBATIM)
add_custom_target(varnoset_windows_zip ALL DEPENDS ${WINDOWS_ZIP})
