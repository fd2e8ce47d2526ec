#include "scanner/Names.h"

#include <memory>
#include <new>

#include "scanner/ScannerKeywordsJumpTable.h"
#include "types/Arena.h"

namespace {

// The table before its first name: one empty slot, so a probe needs no test
// for a missing table.
TNameSlot NoSlots[1] = {};

std::unique_ptr<TNameSlot[]> Slots;
std::size_t Used = 0;

// The entries and their texts, released together by ResetNames.
TArena NameArena;

constexpr std::size_t FirstCapacity = 1024;

// Makes room for one more name: a table twice as large once it would be
// more than half full. Nothing changes when that runs out of memory.
void ReserveOneMore() {
  std::size_t capacity = Slots ? NameMask + 1 : 0;
  if ((Used + 1) * 2 <= capacity) return;
  std::size_t grown = capacity ? capacity * 2 : FirstCapacity;
  std::unique_ptr<TNameSlot[]> slots(new TNameSlot[grown]());
  std::size_t mask = grown - 1;
  for (std::size_t i = 0; i < capacity; ++i) {
    const TNameSlot& slot = Slots[i];
    if (!slot.Name) continue;
    std::size_t j = slot.FullHash & mask;
    while (slots[j].Name) j = (j + 1) & mask;
    slots[j] = slot;
  }
  Slots = std::move(slots);
  NameSlots = Slots.get();
  NameMask = mask;
}

std::uint8_t ByteSumOf(const char* text, std::uint32_t length) {
  unsigned sum = 0;
  for (std::uint32_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(text[i]);
  return static_cast<std::uint8_t>(sum);
}

}  // namespace

TNameSlot* NameSlots = NoSlots;
std::size_t NameMask = 0;

TName* AddName(const char* start, std::uint32_t length, std::uint32_t fullHash) {
  ReserveOneMore();
  auto* memory = static_cast<char*>(NameArena.Allocate(sizeof(TName) + std::size_t{length} + 1, alignof(TName)));
  auto* name = new (memory) TName();
  name->FullHash = fullHash;
  name->Length = length;
  name->ByteSum = ByteSumOf(start, length);
  name->Kind = KeywordKind(start, length, name->ByteSum);
  std::memcpy(name->Text(), start, length);
  name->Text()[length] = '\0';
  std::size_t i = fullHash & NameMask;
  while (NameSlots[i].Name) i = (i + 1) & NameMask;
  NameSlots[i] = {fullHash, name};
  ++Used;
  return name;
}

void ResetNames() {
  Slots.reset();
  NameSlots = NoSlots;
  NameMask = 0;
  Used = 0;
  NameArena.Release();
}

std::size_t NameCount() { return Used; }
