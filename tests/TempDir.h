// Temporary directories and UTF-8 paths for the tests that run the program,
// the same on every system.
#pragma once

#include <filesystem>
#include <string>

// Creates a new, empty directory under the system's temporary directory,
// named `prefix` and a random suffix; answers its canonical path.
std::filesystem::path MakeTempDir(const std::string& prefix);

// A path's text in UTF-8, as vorlane prints names on every system.
std::string Utf8(const std::filesystem::path& path);

// The path named by UTF-8 text.
std::filesystem::path PathFromUtf8(const std::string& text);
