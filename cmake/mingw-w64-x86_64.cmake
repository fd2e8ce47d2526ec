# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
# The posix thread model, because GoogleTest needs std::mutex; the checker
# itself starts no thread, and everything is linked statically (Windows.cmake),
# so no DLL of the thread library is needed. The programs built run on this
# machine under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the .exe files through Wine; a build without
# tests (a release) needs none (Windows.cmake asks for it when tests are on).
find_program(VORLANE_WINE NAMES wine wine64)
if(VORLANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLANE_WINE})
endif()
