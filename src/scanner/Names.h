// The run's table of names: every distinct identifier text is entered once,
// when the scanner first reads it, and every identifier token carries its
// entry. Keywords are entries like any other name; whether a text is a
// keyword is settled the first time it is read and kept on the entry.
//
// The symbol tables keep on each entry the symbols the name stands for, so
// that looking a name up from a token touches one entry, whatever the number
// of names, scopes or files.
//
// The table is open-addressed by the name's keyed 32-bit hash (NameHash.h),
// so crafted names cannot make probes long. The entries are the table's
// slots, one cache line each, with the text (or, for a long name, its start)
// inside: finding a name costs one memory access. Entries therefore move
// when the table grows: an entry pointer is good until the next name is
// entered (a token's until the next token); symbols find their entry again
// by their name (FindName).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scanner/NameHash.h"
#include "scanner/Tokens.h"
#include "types/Arena.h"

struct TSymbol;

struct alignas(64) TName {
  TSymbol* Bound;              // newest symbol of this name in a scope still open (types/Scopes)
  TSymbol* Earlier;            // symbol of this name in the first finished file that declares it
  std::uint32_t FullHash;      // FullHashOf the text
  std::uint32_t Length;        // bytes of the text; 0 in an empty slot
  std::uint8_t ByteSum;        // 8-bit sum of the text's bytes
  TTokenKind Kind;             // ttIdentifier, or the keyword the text is
  // A text of up to InlineLength bytes, zero-padded; for a longer one, a
  // pointer to a kept copy followed by the text's first bytes.
  char Bytes[38];

  static constexpr std::uint32_t InlineLength = sizeof Bytes;
  static constexpr std::uint32_t PrefixLength = sizeof Bytes - sizeof(const char*);

  bool IsInline() const { return Length <= InlineLength; }
  // The whole text (not zero-terminated when inline and InlineLength long).
  const char* Text() const {
    if (IsInline()) return Bytes;
    const char* kept;
    std::memcpy(&kept, Bytes, sizeof kept);
    return kept;
  }
};
static_assert(sizeof(TName) == 64);

// Whether the `length` bytes at a and b are equal. Reads whole words where
// the length allows, never outside either run of bytes.
[[gnu::always_inline]] inline bool SameNameBytes(const char* a, const char* b, std::uint32_t length) {
  auto load64 = LoadWord64;
  auto load32 = LoadWord32;
  if (length >= 8) {
    for (std::uint32_t i = 0; i + 8 < length; i += 8)
      if (load64(a + i) != load64(b + i)) return false;
    return load64(a + length - 8) == load64(b + length - 8);
  }
  if (length >= 4) return load32(a) == load32(b) && load32(a + length - 4) == load32(b + length - 4);
  for (std::uint32_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether the entry holds this text (its hash and length already equal):
// an inline text is compared where it is; a long one by its first bytes,
// then by the kept copy.
inline bool EntryHolds(const TName& entry, const char* start, std::uint32_t length) {
  if (entry.IsInline()) return SameNameBytes(entry.Bytes, start, length);
  return SameNameBytes(entry.Bytes + sizeof(const char*), start, TName::PrefixLength) &&
         SameNameBytes(entry.Text(), start, length);
}

// The table of one checker. Entries move when the table grows (see above).
class TNameTable {
 public:
  TNameTable() = default;
  ~TNameTable() { Reset(); }
  TNameTable(const TNameTable&) = delete;
  TNameTable& operator=(const TNameTable&) = delete;

  // The entry whose text `holds` accepts (its hash and length already equal),
  // or the empty slot where it would go.
  template <typename THolds>
  TName* ProbeWith(std::uint32_t length, std::uint32_t fullHash, THolds holds) {
    for (std::size_t i = fullHash & Mask_;; i = (i + 1) & Mask_) {
      TName& entry = Slots_[i];
      if (!entry.Length) return &entry;
      if (entry.FullHash == fullHash && entry.Length == length && holds(entry)) return &entry;
    }
  }

  // The entry of the text, or the empty slot where it would go.
  TName* Probe(const char* start, std::uint32_t length, std::uint32_t fullHash) {
    return ProbeWith(length, fullHash, [&](const TName& entry) { return EntryHolds(entry, start, length); });
  }

  // Enters a text that is not in the table yet; see Intern.
  TName* Add(const char* start, std::uint32_t length, std::uint32_t fullHash);

  // The entry for the text (of at least one byte), entered when it is new.
  // Entering it can run out of memory (std::bad_alloc), which leaves the
  // table as it was.
  TName* Intern(const char* start, std::uint32_t length, std::uint32_t fullHash) {
    TName* entry = Probe(start, length, fullHash);
    return entry->Length ? entry : Add(start, length, fullHash);
  }

  // The entry for a text already entered; none when it is not in the table.
  TName* Find(const char* start, std::uint32_t length, std::uint32_t fullHash) {
    TName* entry = Probe(start, length, fullHash);
    return entry->Length ? entry : nullptr;
  }

  // Empties the table and gives back the kept texts (at the start and the
  // end of a run). Afterwards the table is empty but usable.
  void Reset();

  // Distinct names in the table.
  std::size_t Count() const { return Used_; }

  // The entries, for walking every slot: Capacity() of them, empty ones
  // with a Length of 0.
  const TName* Slots() const { return Slots_; }
  TName* Slots() { return Slots_; }
  std::size_t Capacity() const { return Mask_ + 1; }

  // Drops the entries no symbol is bound to (names only read, or declared
  // by a file that failed) and shrinks the table to what is left: after a
  // file that ran out of memory, the table it grew goes back to the system.
  // The entries dropped are entered again when next read, so nothing a later
  // file sees changes. Where there is no room for the smaller table, the
  // table stays as it is.
  void DropUnbound();

  // The table as it was at a point of the run, to come back to: a copy of
  // its entries (with the symbols bound to each name) and the place of its
  // kept long texts. Taking a mark can run out of memory (std::bad_alloc),
  // which changes nothing; a mark is released with ReleaseMark.
  struct TMark {
    TName* Slots = nullptr;  // the copy, aligned inside Block
    void* Block = nullptr;
    std::size_t BlockSize = 0;
    void (*Give)(void* block, std::size_t size) = nullptr;
    std::size_t Mask = 0;
    std::size_t Used = 0;
    bool Empty = true;       // the table had no entries yet
    TArena::TMark LongNames{};
  };
  TMark Mark();
  // Puts the table back to the mark: the names entered since are gone, and
  // every entry's bindings are those it had then. A table that grew since
  // is given back and one of the mark's size taken (after the big one is
  // gone, so that a check that ran out of memory can still be rewound).
  void Rewind(const TMark& mark);
  static void ReleaseMark(TMark& mark);

 private:
  void GiveSlots();
  void ReserveOneMore();
  void UseNoSlots();

  // Before the first name: one empty entry, so a probe needs no test for a
  // missing table.
  TName NoSlots_[1] = {};
  TName* Slots_ = NoSlots_;
  std::size_t Mask_ = 0;
  std::size_t Used_ = 0;
  // The slots' memory, zeroed, with room to start them on a cache line;
  // big tables come from the arenas' block source (huge pages in the
  // program).
  TZeroedBlock SlotBlock_{};
  // The kept copies of long names, released together by Reset.
  TArena LongNames_{std::size_t{1} << 16};
};
