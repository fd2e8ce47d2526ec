# Windows builds (MinGW-w64): one self-contained vorlane.exe, and the tests run
# through Wine when cross-compiled on Linux. Included before any target.

# Static C and C++ runtimes: nothing to ship beside the .exe but the system's
# own DLLs. The stack every program reserves is set here too: 8 MiB, as on
# Linux, so that the deepest nesting the checker allows (1000 levels) runs
# within it on both.
set(VORLANE_STACK_BYTES 8388608)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--stack,${VORLANE_STACK_BYTES})
link_libraries(shell32)
# zlib (Debian's libz-mingw-w64-dev) linked in, not as zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

if(CMAKE_CROSSCOMPILING AND VORLANE_TESTS AND NOT VORLANE_WINE)
  message(FATAL_ERROR "The Windows tests run under Wine, which is not installed (Debian: wine wine64); "
                      "a build without them: -DVORLANE_TESTS=OFF")
endif()
if(CMAKE_CROSSCOMPILING AND VORLANE_WINE)
  # Headless Wine with a prefix of its own inside the build folder: no
  # display, no messages from Wine itself, no offer to install Mono or Gecko.
  set(VORLANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(VORLANE_WINE_ENV env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=${VORLANE_WINEPREFIX} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml=)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLANE_WINE_ENV} ${VORLANE_WINE})
  find_program(VORLANE_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine REQUIRED)
endif()

if(CMAKE_CROSSCOMPILING)
  include(cmake/HostHeaders.cmake)
endif()
