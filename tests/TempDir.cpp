/*
 * Claims a fresh directory by trying random names until one can be created, and converts between
 * paths and UTF-8 by copying bytes through std::u8string.
 */
#include "TempDir.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

fs::path MakeTempDir(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / (prefix + std::to_string(random() % 1000000000));
    std::error_code error;
    // create_directory answers false without an error when the directory already exists, so a
    // taken name leads to another attempt.
    if (fs::create_directory(candidate, error)) return fs::canonical(candidate);
    if (error) throw std::runtime_error("cannot create " + Utf8(candidate) + ": " + error.message());
  }
  throw std::runtime_error("cannot find a free temporary directory name");
}

std::string Utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathFromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }
