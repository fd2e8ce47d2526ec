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
  # nlohmann-json is headers only, so the host's copy serves the cross build;
  # but only its own folder may reach the cross compiler, never the host's
  # /usr/include. A package configuration of our own points there.
  find_path(VORLANE_HOST_NLOHMANN nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_file(VORLANE_HOST_NLOHMANN_VERSION nlohmann_jsonConfigVersion.cmake
            PATHS /usr/share/cmake/nlohmann_json /usr/lib/cmake/nlohmann_json NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(VORLANE_NLOHMANN_DIR ${CMAKE_BINARY_DIR}/host-packages/nlohmann_json)
  file(COPY ${VORLANE_HOST_NLOHMANN}/nlohmann DESTINATION ${VORLANE_NLOHMANN_DIR}/include)
  configure_file(${VORLANE_HOST_NLOHMANN_VERSION} ${VORLANE_NLOHMANN_DIR}/nlohmann_jsonConfigVersion.cmake COPYONLY)
  file(WRITE ${VORLANE_NLOHMANN_DIR}/nlohmann_jsonConfig.cmake
       "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
       "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
       "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
       "                        INTERFACE_INCLUDE_DIRECTORIES \"${VORLANE_NLOHMANN_DIR}/include\")\n"
       "endif()\n")
  set(nlohmann_json_DIR ${VORLANE_NLOHMANN_DIR} CACHE PATH "nlohmann-json for the cross build" FORCE)

  # toml++ likewise: headers only, copied from the host into a folder of
  # their own.
  find_path(VORLANE_HOST_TOML toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(VORLANE_TOML_DIR ${CMAKE_BINARY_DIR}/host-packages/tomlplusplus)
  file(COPY ${VORLANE_HOST_TOML}/toml++ DESTINATION ${VORLANE_TOML_DIR}/include)
  add_library(vorlane_toml INTERFACE)
  target_include_directories(vorlane_toml SYSTEM INTERFACE ${VORLANE_TOML_DIR}/include)
  target_compile_definitions(vorlane_toml INTERFACE TOML_HEADER_ONLY=1)
endif()
