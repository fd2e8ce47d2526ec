# Building for WebAssembly with Debian's emscripten: its own toolchain file,
# found where em-config says emscripten lives. Its JavaScript optimiser
# needs acorn (Debian's node-acorn, in /usr/share/nodejs): NODE_PATH points
# there for a Node.js that is not Debian's own.
find_program(VORLANE_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${VORLANE_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE VORLANE_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(EXISTS /usr/share/nodejs/acorn AND NOT "$ENV{NODE_PATH}" MATCHES "/usr/share/nodejs")
  set(ENV{NODE_PATH} "/usr/share/nodejs:$ENV{NODE_PATH}")
endif()
include(${VORLANE_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
