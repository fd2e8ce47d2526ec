// A zlib stream (RFC 1950 around RFC 1951's deflate) undone without the zlib
// library, for the builds that have none (WebAssembly). It accepts and
// refuses what zlib's inflate does for the sectors of maps: the header's
// check, stored, fixed and dynamic blocks, codes that are over-subscribed or
// incomplete (a lone code of one bit aside), distances before the start of
// the output, and the Adler-32 check at the end; bytes after the check are
// ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "archive/Unpacked.h"

// Appends the stream's output to `out`, at most `size` + 1 bytes: one more
// than `size` says the stream goes on past it (TooLong). The room taken
// grows with the output, so a size the stream only claims costs nothing.
// Running out of memory is std::bad_alloc.
TUnpacked InflateZlibStream(std::string_view in, std::string& out, std::size_t size);
