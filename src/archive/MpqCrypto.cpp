/*
 * Builds the 1280-word table at compile time and draws from it both the name hashes and a
 * word-by-word XOR stream. A file's key is itself such a hash, optionally mixed with position and
 * size. Decrypting and encrypting advance key and seed identically, so one undoes the other given
 * the same key and count.
 */
#include "archive/MpqCrypto.h"

#include <array>
#include <cstring>

namespace {

// The format's table: five rows of 256 words (four hash kinds and the
// encryption stream), from its fixed generator.
constexpr std::array<std::uint32_t, 0x500> MakeCryptTable() {
  std::array<std::uint32_t, 0x500> table{};
  std::uint32_t seed = 0x00100001;
  for (std::uint32_t index1 = 0; index1 < 0x100; ++index1) {
    // Fills one column across the five rows before the next: index1 = 2 sets words 2, 0x102,
    // 0x202, 0x302 and 0x402. The generator's sequence depends on this order.
    for (std::uint32_t i = 0, index2 = index1; i < 5; ++i, index2 += 0x100) {
      seed = (seed * 125 + 3) % 0x2AAAAB;
      const std::uint32_t high = (seed & 0xFFFF) << 0x10;
      seed = (seed * 125 + 3) % 0x2AAAAB;
      const std::uint32_t low = seed & 0xFFFF;
      table[index2] = high | low;
    }
  }
  return table;
}

constexpr std::array<std::uint32_t, 0x500> CryptTable = MakeCryptTable();

unsigned char HashByte(char c) {
  // Unsigned first, so that a byte above 0x7F cannot become a negative table index.
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 'a' + 'A');
  if (byte == '/') return '\\';
  return byte;
}

std::uint32_t LoadWord(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void StoreWord(unsigned char* p, std::uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

std::uint32_t MpqHash(std::string_view name, THashKind kind) {
  std::uint32_t seed1 = 0x7FED7FED;
  std::uint32_t seed2 = 0xEEEEEEEE;
  // Each kind has its own 256-word row: NameB (2) starts at 0x200.
  const std::uint32_t row = static_cast<std::uint32_t>(kind) << 8;
  for (char c : name) {
    const std::uint32_t byte = HashByte(c);
    seed1 = CryptTable[row + byte] ^ (seed1 + seed2);
    seed2 = byte + seed1 + seed2 + (seed2 << 5) + 3;
  }
  return seed1;
}

void MpqDecrypt(unsigned char* data, std::size_t count, std::uint32_t key) {
  std::uint32_t seed = 0xEEEEEEEE;
  for (std::size_t i = 0; i < count; ++i, data += 4) {
    seed += CryptTable[0x400 + (key & 0xFF)];
    const std::uint32_t plain = LoadWord(data) ^ (key + seed);
    key = ((~key << 0x15) + 0x11111111) | (key >> 0x0B);
    // The seed takes in the plain word, so a word decrypts correctly only after all those before
    // it.
    seed = plain + seed + (seed << 5) + 3;
    StoreWord(data, plain);
  }
}

void MpqEncrypt(unsigned char* data, std::size_t count, std::uint32_t key) {
  std::uint32_t seed = 0xEEEEEEEE;
  for (std::size_t i = 0; i < count; ++i, data += 4) {
    seed += CryptTable[0x400 + (key & 0xFF)];
    // Kept before the store overwrites it, since the seed below needs the plain word.
    const std::uint32_t plain = LoadWord(data);
    StoreWord(data, plain ^ (key + seed));
    key = ((~key << 0x15) + 0x11111111) | (key >> 0x0B);
    seed = plain + seed + (seed << 5) + 3;
  }
}

std::uint32_t MpqFileKey(std::string_view name, std::uint32_t position, std::uint32_t size, bool adjusted) {
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::uint32_t key = MpqHash(name, THashKind::FileKey);
  // Wraps modulo 2^32; the addition must come before the XOR.
  if (adjusted) key = (key + position) ^ size;
  return key;
}
