/*
 * Matches the last part of an argument, folded to lower case on both sides, against the names in
 * its folder, and puts the folder back in front of each match as typed. Arguments are expanded one
 * by one, so their order stays; a file that two of them match comes twice.
 */
#include "main/Wildcards.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/MapFiles.h"
#include "project/Glob.h"
#include "project/Paths.h"

namespace {

namespace fs = std::filesystem;

// Names compared as Windows compares them: without regard to ASCII case.
std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

std::vector<std::string> Expand(const std::string& argument) {
  // For "maps\*.j" the folder is "maps\", separator kept, and the pattern "*.j"; without a
  // separator the folder stays empty and "." is listed, yet the names come back bare.
  const std::size_t cut = argument.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : argument.substr(0, cut + 1);
  const std::string pattern = argument.substr(folder.size());
  if (!IsGlobPattern(pattern) || IsGlobPattern(folder)) return {argument};
  std::vector<std::string> matches;
  std::error_code error;
  fs::directory_iterator it(PathFromUtf8(folder.empty() ? "." : folder), error), end;
  for (; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    const std::string name = Utf8Of(it->path().filename());
    // Folders are left out, but for map folders, which are maps.
    if (it->is_directory(kindError) && !IsMapFolderName(name)) continue;
    if (GlobMatches(Folded(pattern), Folded(name))) matches.push_back(folder + name);
  }
  // A folder that cannot be opened ends up here too, as the loop is then not entered.
  if (matches.empty()) return {argument};
  std::sort(matches.begin(), matches.end());
  return matches;
}

}  // namespace

std::vector<std::string> ExpandWildcardArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> expanded;
  for (const std::string& argument : arguments)
    for (std::string& name : Expand(argument)) expanded.push_back(std::move(name));
  return expanded;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
#ifdef _WIN32
  return ExpandWildcardArguments(arguments);
#else
  return arguments;
#endif
}
