/*
 * Builds a failure from a text id and slot values, so that it can be rendered again in another
 * language.
 */
#include "documents/Failure.h"

TFailure::TFailure(std::string kind, TText text, std::initializer_list<TSlotValue> values)
    : Kind(std::move(kind)), Text(text) {
  for (const TSlotValue& value : values) {
    if (SlotCount == MaxFailureSlots) break;
    // The name stays a view, so it must outlive the failure, as a literal does.
    SlotNames[SlotCount] = value.Name;
    SlotValues[SlotCount++] = value.Value;
  }
  // Rendered last, because MessageIn reads the slots filled above.
  Message = MessageIn(English());
}

std::size_t TFailure::Slots(TSlotValue (&into)[MaxFailureSlots]) const {
  for (std::size_t i = 0; i < SlotCount; ++i) into[i] = {SlotNames[i], SlotValues[i]};
  return SlotCount;
}

std::string TFailure::MessageIn(const TLanguage& language) const {
  TSlotValue slots[MaxFailureSlots];
  const std::size_t count = Slots(slots);
  std::string out;
  PutText([&](std::string_view piece) { out += piece; }, language.Text(Text), std::span(slots, count));
  return out;
}

void Fail(std::string kind, TText text, std::initializer_list<TSlotValue> values) {
  throw TFailure(std::move(kind), text, values);
}

void Fail(std::string kind, std::string message) { throw TFailure(std::move(kind), std::move(message)); }
