// The MPQ format's name hashing and table/file encryption: one table of
// 1280 words drives both. Names hash without regard to case, '/' as '\'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class THashKind : std::uint32_t { TableIndex = 0, NameA = 1, NameB = 2, FileKey = 3 };

// The hash of a name of the given kind.
std::uint32_t MpqHash(std::string_view name, THashKind kind);

// Decrypts `count` little-endian words at `data` in place with `key`. Bytes
// after the last whole word are not encrypted in the format, so they are
// left alone.
void MpqDecrypt(unsigned char* data, std::size_t count, std::uint32_t key);

// Encrypts the same way (for tests that build hostile archives).
void MpqEncrypt(unsigned char* data, std::size_t count, std::uint32_t key);

// The key of a file from its name (the part after the last '\' or '/'),
// adjusted by its position and size when the archive says so.
std::uint32_t MpqFileKey(std::string_view name, std::uint32_t position, std::uint32_t size, bool adjusted);
