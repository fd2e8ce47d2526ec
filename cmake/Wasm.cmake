# The WebAssembly build (Emscripten): the checker as a module for Node.js and
# browsers, made into an npm package and a playground page by wasm/. Included
# before any target.

# C++ exceptions as WebAssembly's own (no JavaScript between a throw and
# its catch): Node.js 17 and later, and the browsers of the same years.
add_compile_options(-fwasm-exceptions -flto)
add_link_options(-fwasm-exceptions -flto)

# The link runs emscripten's JavaScript optimiser, which needs acorn
# (Debian's node-acorn) from where Debian keeps Node.js modules.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")
endif()

# nlohmann-json and toml++ from the host, as for the Windows build.
include(cmake/HostHeaders.cmake)
