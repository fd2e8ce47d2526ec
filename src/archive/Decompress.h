// The compressions of MPQ sectors found in maps: zlib, bzip2 and PKWARE
// implode, alone or chained (the compression byte's bits).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The compression byte's bits this reader knows.
inline constexpr unsigned CompressionZlib = 0x02;
inline constexpr unsigned CompressionImplode = 0x08;
inline constexpr unsigned CompressionBzip2 = 0x10;

// Whether this build can read bzip2 (no bzip2 library is available for the
// Windows cross build).
bool HasBzip2();

// Appends to `out` the bytes of a sector compressed with the methods of
// `mask`, undone in the format's order (bzip2, implode, zlib), expecting
// exactly `size` bytes. Answers null on success, else why it failed. Never
// writes more than `size` bytes, whatever the data claims.
const char* DecompressSector(unsigned mask, std::string_view in, std::string& out, std::size_t size);
