// Failures that are not diagnostics: a file that cannot be opened, output
// that cannot be written, input nested too deeply. They unwind to the driver,
// which reports them with their kind name and message. A failure carries its
// message as parts, a text (documents/Language.h) and the values of its
// slots (a path, the system's reason), so that it is written in the
// report's language; Message is the English one.
#pragma once

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "documents/Language.h"

inline constexpr std::size_t MaxFailureSlots = 3;

class TFailure : public std::exception {
 public:
  TFailure(std::string kind, TText text, std::initializer_list<TSlotValue> values = {});
  // A message made elsewhere, written as it is in every language.
  TFailure(std::string kind, std::string message) : TFailure(std::move(kind), txUntranslated, {{"message", message}}) {}
  const char* what() const noexcept override { return Message.c_str(); }

  // The message in a language.
  std::string MessageIn(const TLanguage& language) const;
  // The slots' values as views into this failure, in `into`; answers how many.
  std::size_t Slots(TSlotValue (&into)[MaxFailureSlots]) const;

  std::string Kind;
  TText Text = txUntranslated;
  std::string_view SlotNames[MaxFailureSlots] = {};
  std::string SlotValues[MaxFailureSlots] = {};
  std::size_t SlotCount = 0;
  std::string Message;
};

[[noreturn]] void Fail(std::string kind, TText text, std::initializer_list<TSlotValue> values = {});
[[noreturn]] void Fail(std::string kind, std::string message);
