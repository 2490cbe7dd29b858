# The unit tests and the headless whole-flow tests of the Windows build, run
# under wine in a prefix of the build's own (tools/wine_run.sh). The pty and
# tmux runs, the setpriv runs and the LD_PRELOAD seams are Linux's alone, and
# so are the tests of the POSIX save (links, owners, modes) and of iconv.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, built with the cross compiler")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "The Windows tests build GoogleTest from its sources (Debian: googletest).")
endif()
find_program(WINE_PROGRAM wine)
if(NOT WINE_PROGRAM)
  message(FATAL_ERROR "The Windows tests run under wine (Debian: wine wine64).")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
list(FILTER TEST_SOURCES EXCLUDE REGEX
  "(/(file_call_seam|lstat_seam|rename_seam|test_config_file|test_code_page_tables)|_posix)\\.cpp$")
file(GLOB FUZZ_CHECK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/check*.cpp)
add_executable(varnoset_tests ${TEST_SOURCES} ${FUZZ_CHECK_SOURCES})
target_link_libraries(varnoset_tests PRIVATE varnoset_app varnoset_terminal_codec varnoset_windows_console_codec varnoset_test_support
  GTest::gtest GTest::gtest_main)
target_compile_definitions(varnoset_tests PRIVATE VARNOSET_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# One run of the whole binary: each wine start costs about a second.
add_test(NAME windows.unit
  COMMAND sh ${PROJECT_SOURCE_DIR}/tools/wine_run.sh ${CMAKE_BINARY_DIR}/wine-prefix
    $<TARGET_FILE:varnoset_tests> --gtest_brief=1)
set_tests_properties(windows.unit PROPERTIES TIMEOUT 900)

# The program in tmux under wine at 80x25: screens, keys, a paste, the save.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  message(FATAL_ERROR "The Windows end-to-end tests need python3 (Debian: python3).")
endif()
# Its screens and saves are compared with the Linux build's for the same keys.
set(VARNOSET_LINUX_PROGRAM ${PROJECT_SOURCE_DIR}/build/varnoset CACHE FILEPATH
  "The Linux build's varnoset, which the Windows end-to-end tests compare with")
add_test(NAME windows.e2e.console
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_windows/test_wine_console.py
    $<TARGET_FILE:varnoset> ${PROJECT_SOURCE_DIR}/sample/cv.cfg ${CMAKE_BINARY_DIR}/wine-prefix
    ${VARNOSET_LINUX_PROGRAM})
set_tests_properties(windows.e2e.console PROPERTIES TIMEOUT 300)

# The save refused in the console: cv.cfg read-only, and cv.cfg held open by
# another program, the helper below.
add_executable(hold_open ${CMAKE_CURRENT_SOURCE_DIR}/e2e_windows/hold_open.cpp)
target_link_options(hold_open PRIVATE -municode)
add_test(NAME windows.e2e.save_refusals
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_windows/test_wine_save_refusals.py
    $<TARGET_FILE:varnoset> $<TARGET_FILE:hold_open> ${PROJECT_SOURCE_DIR}/sample/cv.cfg
    ${CMAKE_BINARY_DIR}/wine-prefix)
set_tests_properties(windows.e2e.save_refusals PROPERTIES TIMEOUT 300)
