// The lines the command line writes on standard error: the natives hint,
// what is wrong with the options or the project file, a failure that ends
// the run. CI runners read standard error as they read standard output, and
// these lines quote names as typed and pieces of vorlane.toml, so they show
// them by the rule of every report line (control bytes by name, documents/
// VisibleText.h); under --format=github no line holds an older workflow
// command ("##[", its second '#' written "%23"), and none can start with
// "::", since each is one line that starts with the program's name.
#pragma once

#include <string>
#include <string_view>

// Whether the run writes the github format (set once the options are read).
void SetGithubErrorLines(bool github);

// `text` as a line of standard error shows it (without the line break).
std::string ErrorLineText(std::string_view text);

// Writes "vorlane: TEXT" and a line break on standard error, flushed.
void WriteErrorLine(std::string_view text);
