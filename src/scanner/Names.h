// The run's table of names: every distinct identifier text is entered once,
// when the scanner first reads it, and every identifier token carries its
// entry. Keywords are entries like any other name; whether a text is a
// keyword is settled the first time it is read and kept on the entry.
//
// The symbol tables keep on each entry the symbols the name stands for, so
// that looking a name up is a pointer chase from the token, whatever the
// number of names, scopes or files.
//
// The table is open-addressed by the name's keyed 32-bit hash (NameHash.h),
// so crafted names cannot make probes long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scanner/Tokens.h"

struct TSymbol;

struct TName {
  TSymbol* Bound = nullptr;    // newest symbol of this name in a scope still open (types/Scopes)
  TSymbol* Earlier = nullptr;  // symbol of this name in the first finished file that declares it
  std::uint32_t FullHash;      // FullHashOf the text
  std::uint32_t Length;
  std::uint8_t ByteSum;        // 8-bit sum of the text's bytes
  TTokenKind Kind;             // ttIdentifier, or the keyword the text is

  // The text, zero-terminated, right behind the record.
  char* Text() { return reinterpret_cast<char*>(this + 1); }
  const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
};

struct TNameSlot {
  std::uint32_t FullHash;
  TName* Name;  // none in an empty slot
};

// The table's slots (a power of two of them, at most half used).
extern TNameSlot* NameSlots;
extern std::size_t NameMask;

// Whether the `length` bytes at a and b are equal. Reads whole words where
// the length allows, never outside either run of bytes.
inline bool SameNameBytes(const char* a, const char* b, std::uint32_t length) {
  auto load64 = [](const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  auto load32 = [](const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  if (length >= 8) {
    if (length > 16) return std::memcmp(a, b, length) == 0;
    return load64(a) == load64(b) && load64(a + length - 8) == load64(b + length - 8);
  }
  if (length >= 4) return load32(a) == load32(b) && load32(a + length - 4) == load32(b + length - 4);
  for (std::uint32_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Enters a text that is not in the table yet; see InternName.
TName* AddName(const char* start, std::uint32_t length, std::uint32_t fullHash);

// The entry for the text, entered when it is new. Entering it can run out of
// memory (std::bad_alloc), which leaves the table as it was.
inline TName* InternName(const char* start, std::uint32_t length, std::uint32_t fullHash) {
  for (std::size_t i = fullHash & NameMask;; i = (i + 1) & NameMask) {
    const TNameSlot& slot = NameSlots[i];
    if (!slot.Name) break;
    if (slot.FullHash == fullHash && slot.Name->Length == length && SameNameBytes(slot.Name->Text(), start, length))
      return slot.Name;
  }
  return AddName(start, length, fullHash);
}

// Empties the table and gives back the entries' memory (at the start and
// the end of a run). Afterwards the table is empty but usable.
void ResetNames();

// Distinct names in the table.
std::size_t NameCount();
