# Cross-building the Windows program with Debian's mingw-w64 (GCC, the posix
# thread model: GoogleTest needs std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNOSET_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${VARNOSET_MINGW_PREFIX}-gcc-posix)
find_program(CMAKE_CXX_COMPILER ${VARNOSET_MINGW_PREFIX}-g++-posix)
find_program(CMAKE_RC_COMPILER ${VARNOSET_MINGW_PREFIX}-windres)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "The Windows build needs the mingw-w64 cross compiler "
    "(Debian: g++-mingw-w64-x86-64).")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${VARNOSET_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static: the C and C++ runtimes and winpthreads inside the exe, no DLL
# beside it but the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
