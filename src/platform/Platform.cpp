// The part of the platform layer that is the same everywhere.
#include <cstdio>
#include <string>

#include "platform/Platform.h"

namespace {

// Each system's file gives the default (DefaultFailureBox).
TFailureBox CurrentBox = nullptr;
bool BoxChosen = false;

}  // namespace

// The box a system shows by default (PlatformPosix.cpp, PlatformWindows.cpp).
TFailureBox DefaultFailureBox();

TFailureBox SetFailureBox(TFailureBox box) {
  TFailureBox previous = BoxChosen ? CurrentBox : DefaultFailureBox();
  CurrentBox = box;
  BoxChosen = true;
  return previous;
}

void ShowFailure(const char* kind, const char* message) {
  std::fprintf(stderr, "Vorlane: %s: %s\n", kind, message);
  std::fflush(stderr);
  TFailureBox box = BoxChosen ? CurrentBox : DefaultFailureBox();
  if (box) box("Vorlane", (std::string(kind) + ": " + message).c_str());
}
