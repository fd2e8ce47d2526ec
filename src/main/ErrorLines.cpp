/*
 * Makes any text fit to show as one line of standard error; a process-wide flag decides whether
 * "##[" is rewritten as well.
 */
#include "main/ErrorLines.h"

#include <cstdio>

#include "documents/VisibleText.h"

namespace {

bool Github = false;

}  // namespace

void SetGithubErrorLines(bool github) { Github = github; }

std::string ErrorLineText(std::string_view text) {
  std::string shown = VisibleText(text);
  if (!Github) return shown;
  // Searching on from the same spot is enough: "###[" matches at 1 and becomes "##%23[".
  for (std::size_t at = shown.find("##["); at != std::string::npos; at = shown.find("##[", at))
    shown.replace(at + 1, 1, "%23");
  return shown;
}

void WriteErrorLine(std::string_view text) {
  const std::string line = "vorlane: " + ErrorLineText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
