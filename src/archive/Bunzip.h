// A bzip2 stream undone without the bzip2 library, for the builds that have
// none (WebAssembly). It accepts and refuses what libbzip2 1.0.8 does: the
// header, each block's selectors, code lengths, runs, the origin pointer,
// the run-length bytes and its check, and the stream's check at its end;
// bytes after the end are ignored; blocks made "randomised" (as bzip2 0.9.0
// wrote them) are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/Unpacked.h"

// Appends the stream's output to `out`, at most `size` + 1 bytes (TooLong
// once the output passes `size`, as libbzip2 tells it). A block's table grows with the block
// as it is read, so a block size the header only claims costs nothing.
// Running out of memory is std::bad_alloc.
TUnpacked BunzipStream(std::string_view in, std::string& out, std::size_t size);

// The 512 gaps between the flipped bits of a randomised block (for the test
// that holds them to libbzip2's).
const std::uint16_t* BunzipRandomGaps();
