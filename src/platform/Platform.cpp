// The part of the platform layer that is the same everywhere.
#include <cstdio>
#include <string>

#include "platform/Platform.h"

namespace {

// The box chosen by SetFailureBox; until then each system's default
// (DefaultFailureBox). Set by a program at its start, before any thread.
struct TChosenBox {
  TFailureBox Box = nullptr;
  bool Chosen = false;
} ChosenBox;

}  // namespace

// The box a system shows by default (PlatformPosix.cpp, PlatformWindows.cpp).
TFailureBox DefaultFailureBox();

TFailureBox SetFailureBox(TFailureBox box) {
  TFailureBox previous = ChosenBox.Chosen ? ChosenBox.Box : DefaultFailureBox();
  ChosenBox = {box, true};
  return previous;
}

void ShowFailure(const char* kind, const char* message) {
  std::fprintf(stderr, "Vorlane: %s: %s\n", kind, message);
  std::fflush(stderr);
  TFailureBox box = ChosenBox.Chosen ? ChosenBox.Box : DefaultFailureBox();
  if (box) box("Vorlane", (std::string(kind) + ": " + message).c_str());
}
