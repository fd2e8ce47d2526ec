# The header-only libraries of the host (nlohmann-json, toml++) for a cross
# build (Windows, WebAssembly): only their own folders may reach the cross
# compiler, never the host's /usr/include.
# nlohmann-json: a package configuration of our own points at its copy.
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
