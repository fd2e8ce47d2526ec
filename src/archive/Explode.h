// Decompression of the PKWARE Data Compression Library's "implode" format
// (the MPQ format's oldest compression): LZ77 with fixed prefix codes for
// lengths and distances, literals raw or in a fixed code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the decompressed bytes of `in` to `out`, at most `limit` of them:
// the stream's end code or a full `limit` ends it. Answers null on success,
// else why the stream is bad (nothing is read outside `in`, nothing refers
// before the start of this output).
const char* Explode(std::string_view in, std::string& out, std::size_t limit);
