/*
 * Walks a folder tree through a queue of folders, sorts regular files with a natives name into one
 * candidate list per name, and counts other scripts and maps on the way. Once the walk ends or
 * hits its limit, each list is ranked: its first file is taken and the rest become the others. The
 * remaining functions work on that result, giving the files to check with or turning the others
 * into exclude patterns. Names are compared in lower case, with only ASCII letters folded.
 */
#include "project/NativesSearch.h"

#include <algorithm>
#include <deque>
#include <system_error>

#include "project/Paths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Names[NativesNameCount] = {"common.j", "Blizzard.j", "common.ai"};

// How many unreadable folders are named; the rest are counted.
constexpr std::size_t NamedUnreadable = 3;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

struct TCandidate {
  fs::path Path;
  std::size_t Depth;
  bool Preferred;  // in a folder named natives or scripts
};

bool PreferredFolder(const fs::path& folder) {
  const std::string name = Lower(Utf8Of(folder.filename()));
  return name == "natives" || name == "scripts";
}

}  // namespace

std::string_view NativesFileName(TNativesName name) { return name < NativesNameCount ? Names[name] : ""; }

TNativesName NativesNameOf(std::string_view fileName) {
  const std::string lower = Lower(fileName);
  for (int name = 0; name < NativesNameCount; ++name)
    if (lower == Lower(Names[name])) return static_cast<TNativesName>(name);
  return NativesNameCount;
}

bool IsNativesFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return NativesNameOf(slash == std::string_view::npos ? path : path.substr(slash + 1)) != NativesNameCount;
}

std::vector<fs::path> TFoundNatives::MapNatives() const {
  std::vector<fs::path> list;
  // common.j comes first in both lists, which are in checking order; a name that was not found
  // leaves no gap.
  for (TNativesName name : {nnCommon, nnBlizzard})
    if (!Taken[name].empty()) list.push_back(Taken[name]);
  return list;
}

std::vector<fs::path> TFoundNatives::AiNatives() const {
  std::vector<fs::path> list;
  for (TNativesName name : {nnCommon, nnCommonAi})
    if (!Taken[name].empty()) list.push_back(Taken[name]);
  return list;
}

TFoundNatives FindNatives(const fs::path& folder, std::size_t limit) {
  TFoundNatives found;
  std::vector<TCandidate> candidates[NativesNameCount];
  std::deque<std::pair<fs::path, std::size_t>> pending{{folder, 0}};
  std::size_t entries = 0;
  while (!pending.empty() && !found.Stopped) {
    // The pair is moved into a local of its own, so the path outlives the pop on the next line.
    const auto [current, depth] = std::move(pending.front());
    pending.pop_front();
    // The folder's entries, up to the limit, in the order of their names
    // (the system lists them in an order of its own).
    std::error_code error;
    std::vector<fs::directory_entry> listed;
    // A failed step ends the loop and leaves its error set for the check after the entries. What
    // was listed before the failure is still looked at.
    for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
      // The count runs across all folders. With a limit of 2 the third entry stops the search, but
      // the two listed before it are still sorted out below.
      if (++entries > limit) {
        found.Stopped = true;
        break;
      }
      listed.push_back(*it);
    }
    std::sort(listed.begin(), listed.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : listed) {
      std::error_code kindError;
      // The status of the link itself, not of its target: a link to a folder is thus neither
      // entered nor taken for a file.
      const fs::file_status status = entry.symlink_status(kindError);
      const std::string name = Utf8Of(entry.path().filename());
      if (kindError) continue;
      if (fs::is_directory(status)) {
        // Added at the back of the queue, so every folder of one depth is read before any deeper
        // one.
        if (!name.empty() && name[0] != '.') pending.emplace_back(entry.path(), depth + 1);
        continue;
      }
      if (!fs::is_regular_file(status)) continue;  // links, pipes, devices
      const TNativesName natives = NativesNameOf(name);
      if (natives == NativesNameCount) {
        const std::string lower = Lower(name);
        if (EndsWith(lower, ".j") || EndsWith(lower, ".ai")) ++found.Scripts;
        if (EndsWith(lower, ".w3m") || EndsWith(lower, ".w3x")) ++found.Maps;
        continue;
      }
      std::error_code sizeError;
      // A file whose size cannot be told stays a candidate; only a known size above the maximum
      // rules it out.
      const std::uintmax_t size = fs::file_size(entry.path(), sizeError);
      if (!sizeError && size > MaxNativesFileSize) {
        found.TooLarge.push_back(entry.path());
        continue;
      }
      candidates[natives].push_back({entry.path(), depth, PreferredFolder(current)});
    }
    if (error) {
      if (found.Unreadable.size() < NamedUnreadable)
        found.Unreadable.push_back(Utf8Of(current) + " (" + error.message() + ")");
      ++found.UnreadableCount;
    }
  }
  for (int name = 0; name < NativesNameCount; ++name) {
    std::vector<TCandidate>& list = candidates[name];
    // The folder's name outweighs depth: x/y/scripts/common.j at depth 3 goes before common.j at
    // depth 0. The path settles ties, so the order does not depend on the system's listing.
    std::sort(list.begin(), list.end(), [](const TCandidate& a, const TCandidate& b) {
      if (a.Preferred != b.Preferred) return a.Preferred;
      if (a.Depth != b.Depth) return a.Depth < b.Depth;
      return GenericUtf8Of(a.Path) < GenericUtf8Of(b.Path);
    });
    if (list.empty()) continue;
    found.Taken[name] = list.front().Path;
    for (std::size_t i = 1; i < list.size(); ++i) found.Others[name].push_back(list[i].Path);
  }
  return found;
}

std::vector<std::string> OtherNativesPatterns(const TFoundNatives& found, const fs::path& folder) {
  std::vector<std::string> patterns;
  for (const auto& others : found.Others)
    for (const fs::path& path : others) {
      // Both sides are normalized first, so "./maps/a/common.j" under "./maps" becomes
      // "a/common.j". The relative path is empty when none can be formed, and the path as found is
      // used instead.
      fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
      const std::string pattern = GenericUtf8Of(relative.empty() ? path : relative);
      if (pattern.find_first_of("*?") == std::string::npos) patterns.push_back(pattern);
    }
  return patterns;
}
