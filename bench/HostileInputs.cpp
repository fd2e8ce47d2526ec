#include "HostileInputs.h"

#include <string_view>

namespace {

// Repeats `piece` until the text holds at least `bytes` bytes.
std::string Repeat(std::string_view piece, std::size_t bytes, std::string text = {}) {
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

}  // namespace

std::string ManyDiagnosticsText(std::size_t bytes) {
  std::string text =
      "function f takes integer i returns integer\n"
      "    local integer n = 1.5\n";
  const std::string_view body =
      "    set n = $ + 'ab' + 0x\n"
      "    set n = undeclared + \"text\" * true\n"
      "    call n(1, 2) @ #\n"
      "    set n = i + 1.2.3 + 09\n";
  while (text.size() < bytes) text += body;
  text += "    return n\nendfunction\n";
  return text;
}

std::string DollarsText(std::size_t bytes) { return std::string(bytes, '$'); }

std::string HugeIdentifierText(std::size_t bytes) { return "globals\ninteger " + std::string(bytes, 'a') + "\nendglobals\n"; }

std::string HugeCommentText(std::size_t bytes) { return Repeat("comment ", bytes, "// ") + "\n"; }

std::string HugeStringText(std::size_t bytes) {
  return Repeat("text \\\" ", bytes, "globals\nstring s = \"") + "\"\nendglobals\n";
}

std::string LineBreaksText(std::size_t bytes) { return Repeat("\n\r\r\n", bytes); }

std::string FileSuppressionsText(std::size_t bytes) {
  return Repeat("$ // vorlane: ignore-file[invalid-octal]\n", bytes);
}

namespace {

constexpr int NearNativeCount = 5000;

// "N00042_Unit": the natives' names, all of one length.
std::string NearNative(int i) {
  std::string digits = std::to_string(i);
  return "N" + std::string(5 - digits.size(), '0') + digits + "_Unit";
}

}  // namespace

std::string SuggestionNativesText() {
  std::string text;
  for (int i = 0; i < NearNativeCount; ++i) text += "native " + NearNative(i) + " takes nothing returns nothing\n";
  return text;
}

std::string NearNamesText(std::size_t bytes) {
  std::string text = "function f takes nothing returns nothing\n";
  for (unsigned line = 0; text.size() < bytes; ++line) {
    // The native's name with its last letter replaced and a distinct tail.
    std::string name = NearNative(static_cast<int>(line % NearNativeCount));
    name.back() = 'x';
    text += "    call " + name + std::to_string(line / NearNativeCount) + "()\n";
  }
  return text + "endfunction\n";
}
