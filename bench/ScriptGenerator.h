// Generates large, valid JASS inputs for measuring the checker: a natives file
// with object types and engine functions, and a script of a requested size
// that uses every construct of the language. The same seed always gives the
// same texts, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TGeneratedSources {
  std::string Natives;  // checked first: types and natives
  std::string Script;   // at least the requested number of bytes
};

TGeneratedSources GenerateSources(std::size_t targetBytes, std::uint64_t seed);

// Writes the two texts as DIR/natives.j and DIR/script.j (creating DIR);
// answers false, with a message on standard error, when a file cannot be
// written.
bool WriteSources(const TGeneratedSources& sources, const std::string& directory);
