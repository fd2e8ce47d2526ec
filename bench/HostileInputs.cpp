/*
 * Builds the hostile script texts in memory, with no randomness, so a given size always yields the
 * same text. Each sized builder repeats one unit until the target is reached and then closes what
 * is still open, so a result can run past `bytes` but never falls short. The flow texts carry
 * their own declarations, while NearNamesText depends on SuggestionNativesText being checked
 * first, as both take their names from NearNative.
 */
#include "HostileInputs.h"

#include <string_view>

namespace {

// Repeats `piece` until the text holds at least `bytes` bytes.
std::string Repeat(std::string_view piece, std::size_t bytes, std::string text = {}) {
  // A prefix passed in `text` counts toward `bytes`, and the loop overshoots by less than one
  // piece, so this reservation covers every append. An empty `piece` would never end the loop.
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
  // Each piece holds an escaped quote, so the literal stays open until the final quote. Only whole
  // pieces are added, so no escape is cut in half.
  return Repeat("text \\\" ", bytes, "globals\nstring s = \"") + "\"\nendglobals\n";
}

// Mixes a line feed, a lone carriage return and a CR LF pair.
std::string LineBreaksText(std::size_t bytes) { return Repeat("\n\r\r\n", bytes); }

namespace {

// What the multiplayer and leak warnings know by name, declared in the text
// itself (the hostile inputs are checked without natives).
constexpr std::string_view FlowNatives =
    "type agent extends handle\ntype player extends agent\ntype widget extends agent\ntype unit extends widget\n"
    "type location extends agent\n"
    "native GetLocalPlayer takes nothing returns player\n"
    "native KillUnit takes unit u returns nothing\n"
    "native GetUnitLoc takes unit u returns location\n"
    "native RemoveLocation takes location l returns nothing\n"
    "native SetUnitPositionLoc takes unit u, location l returns nothing\n";

}  // namespace

std::string DeepLocalBranchesText(std::size_t bytes) {
  std::string text(FlowNatives);
  constexpr int Depth = 900;  // below the nesting limit
  std::size_t function = 0;
  while (text.size() < bytes) {
    text += "function f" + std::to_string(function++) + " takes player p, unit u returns nothing\n";
    // Even levels nest in the then branch of `==`, odd ones in the else branch of `!=`, so the
    // innermost call is reached only when the local player is p.
    for (int level = 0; level < Depth; ++level)
      text += level % 2 ? "if GetLocalPlayer() != p then\nelse\n" : "if GetLocalPlayer() == p then\n";
    text += "call KillUnit(u)\nreturn\n";
    for (int level = 0; level < Depth; ++level) text += "endif\n";
    text += "call KillUnit(u)\nendfunction\n";
  }
  return text;
}

std::string LeakingLocalsText(std::size_t bytes) {
  std::string text(FlowNatives);
  std::size_t function = 0;
  while (text.size() < bytes) {
    text += "function g" + std::to_string(function++) + " takes unit u returns nothing\n";
    // No location is ever removed, so all 1000 locals matter at each of the 1000 early returns
    // below: visiting every local at every return would take 1,000,000 steps per function.
    for (int i = 0; i < 1000; ++i) text += "local location l" + std::to_string(i) + " = GetUnitLoc(u)\n";
    for (int i = 0; i < 1000; ++i)
      text += "if GetLocalPlayer() == null then\nreturn\nendif\nset l" + std::to_string(i) + " = GetUnitLoc(u)\n";
    text += "endfunction\n";
  }
  return text;
}

std::string LongLocalFunctionText(std::size_t bytes) {
  std::string text(FlowNatives);
  text += "globals\nplayer LP = null\nlocation array locs\nendglobals\n"
          "function h takes player p, unit u returns nothing\nlocal location l = null\n"
          "if LP != p then\nreturn\nendif\n";
  const std::string_view body =
      "set l = GetUnitLoc(u)\ncall SetUnitPositionLoc(u, GetUnitLoc(u))\nif LP == p then\ncall KillUnit(u)\n"
      "else\nset locs[0] = l\nendif\ncall RemoveLocation(l)\ncall h(p, u)\n";
  while (text.size() < bytes) text += body;
  // LP receives GetLocalPlayer() only here, after every comparison that uses it.
  text += "endfunction\nfunction init takes nothing returns nothing\nset LP = GetLocalPlayer()\nendfunction\n";
  return text;
}

std::string FileSuppressionsText(std::size_t bytes) {
  return Repeat("$ // vorlane: ignore-file[invalid-octal]\n", bytes);
}

namespace {

constexpr int NearNativeCount = 5000;

// "N00042_Unit": the natives' names, all of one length.
std::string NearNative(int i) {
  // `i` must have at most five digits, since a longer number would wrap the unsigned padding
  // count.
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
