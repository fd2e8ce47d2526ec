#include "scanner/Names.h"

#include <memory>
#include <new>

#include "scanner/LanguageFacts.h"
#include "scanner/ScannerKeywordsJumpTable.h"
#include "types/Arena.h"

namespace {

TName* AlignedSlots(void* memory) {
  auto address = reinterpret_cast<std::uintptr_t>(memory);
  return reinterpret_cast<TName*>((address + alignof(TName) - 1) & ~std::uintptr_t{alignof(TName) - 1});
}

// The table starts with room for the built-in types in 16 KiB of the heap,
// so that a run that reads no name touches no big block; the first growth
// goes straight to 12,288 names in 1 MiB: a natives file and a small map fit
// without growing again, and the table takes one huge page of the block
// source rather than many small pages of the heap as it grows.
constexpr std::size_t StartCapacity = 256;
constexpr std::size_t FirstCapacity = 16384;

// The most names a table of `capacity` entries holds: three quarters of
// it while it is small (up to 2 MiB, the tables of real maps, which the
// caches hold: probes stay short), seven eighths from 4 MiB on, where the
// memory a table touches costs more than a few more entries read per probe
// (neighbours, mostly in the next cache lines). Growing at three quarters
// there made the table twice as large for every count of names between the
// two: on the 69 MB generated map (205,000 names) 32 MiB instead of 16,
// 30 MiB more at the peak and 4 % more CPU time.
constexpr std::size_t LargeCapacity = 65536;
std::size_t MostNamesIn(std::size_t capacity) {
  return capacity < LargeCapacity ? capacity / 4 * 3 : capacity / 8 * 7;
}

std::size_t SlotBytes(std::size_t mask) { return (mask + 1) * sizeof(TName); }

}  // namespace

void TNameTable::GiveSlots() {
  if (SlotBlock_.Start) SlotBlock_.Give(SlotBlock_.Start, SlotBlock_.Size);
  SlotBlock_ = TZeroedBlock{};
}

void TNameTable::UseNoSlots() {
  GiveSlots();
  Slots_ = NoSlots_;
  Mask_ = 0;
}

// Makes room for one more name: a table twice as large once it would hold
// more than MostNamesIn. Nothing changes when that runs out of memory.
void TNameTable::ReserveOneMore() {
  std::size_t capacity = SlotBlock_.Start ? Mask_ + 1 : 0;
  if (Used_ + 1 <= MostNamesIn(capacity)) return;
  std::size_t grown = !capacity ? StartCapacity : capacity < FirstCapacity ? FirstCapacity : capacity * 2;
  const TZeroedBlock block = TakeZeroedBlock((grown + 1) * sizeof(TName));
  TName* slots = AlignedSlots(block.Start);
  std::size_t mask = grown - 1;
  for (std::size_t i = 0; i < capacity; ++i) {
    const TName& entry = Slots_[i];
    if (!entry.Length) continue;
    std::size_t j = entry.FullHash & mask;
    while (slots[j].Length) j = (j + 1) & mask;
    slots[j] = entry;
  }
  GiveSlots();
  SlotBlock_ = block;
  Slots_ = slots;
  Mask_ = mask;
}

TName* TNameTable::Add(const char* start, std::uint32_t length, std::uint32_t fullHash) {
  ReserveOneMore();
  TName entry{};
  if (length <= TName::InlineLength) {
    std::memcpy(entry.Bytes, start, length);
  } else {
    char* kept = LongNames_.Copy({start, length});
    std::memcpy(entry.Bytes, &kept, sizeof kept);
    std::memcpy(entry.Bytes + sizeof kept, start, TName::PrefixLength);
  }
  entry.FullHash = fullHash;
  entry.Length = length;
  entry.ByteSum = ByteSum({start, length});
  entry.Kind = KeywordKind(start, length, entry.ByteSum);
  TName* slot = Probe(start, length, fullHash);
  *slot = entry;
  ++Used_;
  return slot;
}

void TNameTable::Reset() {
  UseNoSlots();
  Used_ = 0;
  LongNames_.Release();
}

TNameTable::TMark TNameTable::Mark() {
  TMark mark;
  mark.LongNames = LongNames_.Mark();
  mark.Used = Used_;
  mark.Mask = Mask_;
  mark.Empty = !SlotBlock_.Start;
  if (mark.Empty) return mark;
  const TZeroedBlock copy = TakeZeroedBlock(SlotBytes(Mask_) + sizeof(TName));
  mark.Block = copy.Start;
  mark.BlockSize = copy.Size;
  mark.Give = copy.Give;
  mark.Slots = AlignedSlots(copy.Start);
  std::memcpy(static_cast<void*>(mark.Slots), Slots_, SlotBytes(Mask_));
  return mark;
}

void TNameTable::Rewind(const TMark& mark) {
  if (mark.Empty) {
    UseNoSlots();
  } else {
    if (!SlotBlock_.Start || Mask_ != mark.Mask) {
      UseNoSlots();
      SlotBlock_ = TakeZeroedBlock(SlotBytes(mark.Mask) + sizeof(TName));
      Slots_ = AlignedSlots(SlotBlock_.Start);
      Mask_ = mark.Mask;
    }
    std::memcpy(static_cast<void*>(Slots_), mark.Slots, SlotBytes(mark.Mask));
  }
  Used_ = mark.Used;
  LongNames_.RewindTo(mark.LongNames);
  LongNames_.GiveBackUnused();
}

void TNameTable::ReleaseMark(TMark& mark) {
  if (mark.Block) mark.Give(mark.Block, mark.BlockSize);
  mark = TMark{};
}

void TNameTable::DropUnbound() {
  if (!SlotBlock_.Start) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i <= Mask_; ++i)
    if (Slots_[i].Length && (Slots_[i].Bound || Slots_[i].Earlier)) ++kept;
  std::size_t capacity = FirstCapacity;
  while (kept > MostNamesIn(capacity)) capacity *= 2;
  TZeroedBlock block{};
  TArena longNames(std::size_t{1} << 16);
  try {
    block = TakeZeroedBlock((capacity + 1) * sizeof(TName));
    TName* slots = AlignedSlots(block.Start);
    for (std::size_t i = 0; i <= Mask_; ++i) {
      TName entry = Slots_[i];
      if (!entry.Length || !(entry.Bound || entry.Earlier)) continue;
      if (!entry.IsInline()) {
        char* copy = longNames.Copy({entry.Text(), entry.Length});
        std::memcpy(entry.Bytes, &copy, sizeof copy);
      }
      std::size_t j = entry.FullHash & (capacity - 1);
      while (slots[j].Length) j = (j + 1) & (capacity - 1);
      slots[j] = entry;
    }
    GiveSlots();
    SlotBlock_ = block;
    Slots_ = slots;
    Mask_ = capacity - 1;
  } catch (const std::bad_alloc&) {
    if (block.Start) block.Give(block.Start, block.Size);
    return;
  }
  Used_ = kept;
  LongNames_.Swap(longNames);
}
