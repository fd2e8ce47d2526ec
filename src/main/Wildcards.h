// Wildcards on Windows command lines: Windows shells pass "maps\*.j" to the
// program as typed, and programs expand it themselves. An argument with "*"
// or "?" in its last part stands for the files of its folder whose names
// match (sorted, folders left out); one that matches nothing stays as typed,
// so its check reports that it cannot be opened. On other systems the shell
// has expanded the arguments, and they are taken as they are.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

// The expansion itself, on any system (for the tests).
std::vector<std::string> ExpandWildcardArguments(const std::vector<std::string>& arguments);
