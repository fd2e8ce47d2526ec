#include "main/Init.h"

#include <filesystem>
#include <system_error>

#include "documents/Output.h"
#include "documents/VisibleText.h"
#include "main/ErrorLines.h"
#include "platform/Platform.h"
#include "project/Paths.h"
#include "project/ProjectFile.h"

namespace fs = std::filesystem;

namespace {

// The warnings that find real faults and stay quiet on working maps.
constexpr const char* Recommended[] = {
    "uninit-local",       "uninit-global",  "sleep-in-callback", "filter-return",   "init-unsafe-native",
    "executefunc-unknown", "long-string",   "array-index-range", "int-range",
};

// A path below the current folder as written in vorlane.toml.
std::string Relative(const fs::path& path, const fs::path& folder) {
  fs::path relative = path.lexically_normal().lexically_relative(folder);
  return GenericUtf8Of(relative.empty() ? path : relative);
}

// The same as a line of the report shows it (control bytes by name).
std::string Shown(const fs::path& path, const fs::path& folder) { return VisibleText(Relative(path, folder)); }

// A TOML basic string: quotes, backslashes and control bytes escaped.
std::string Quoted(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\u00";
      quoted += Hex[byte >> 4];
      quoted += Hex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string QuotedList(const std::vector<fs::path>& paths, const fs::path& folder) {
  std::string list = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) list += (i ? ", " : "") + Quoted(Relative(paths[i], folder));
  return list + "]";
}

}  // namespace

std::string InitProjectText(const TFoundNatives& found) {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  std::string text =
      "# The project file of vorlane, written by vorlane init (README: \"Projects\").\n"
      "# The rules of the game's script engine, and the warnings that find real faults.\n"
      "profile = \"game\"\n"
      "select = [";
  for (std::size_t i = 0; i < std::size(Recommended); ++i) text += std::string(i ? ", \"" : "\"") + Recommended[i] + "\"";
  text += "]\n\n";
  if (found.Any()) {
    text += "# The natives files, found by name below this folder.\n[natives]\n";
    if (!found.MapNatives().empty()) text += "map = " + QuotedList(found.MapNatives(), folder) + "\n";
    if (!found.AiNatives().empty()) text += "ai = " + QuotedList(found.AiNatives(), folder) + "\n";
  } else {
    text +=
        "# No natives files were found below this folder: name them here, for example\n"
        "# [natives]\n"
        "# map = [\"natives/common.j\", \"natives/Blizzard.j\"]\n"
        "# ai = [\"natives/common.j\", \"natives/common.ai\"]\n";
  }
  text +=
      "\n# The scripts and maps to check (the natives files are never among them).\n"
      "[files]\n"
      "include = [\"**/*.j\", \"**/*.ai\", \"**/*.w3m\", \"**/*.w3x\"]\n";
  const std::vector<std::string> others = OtherNativesPatterns(found, folder);
  if (!others.empty()) {
    text += "# Other files of the natives' names, which are no scripts.\nexclude = [";
    for (std::size_t i = 0; i < others.size(); ++i) text += (i ? ", " : "") + Quoted(others[i]);
    text += "]\n";
  }
  return text;
}

int RunInit(TOutput& out) {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  if (error) {
    WriteErrorLine("init cannot tell the current folder: " + error.message());
    return 1;
  }
  if (!folder.has_relative_path()) {
    WriteErrorLine("init writes no vorlane.toml into the root folder " + Utf8Of(folder) +
                   "; run it in the folder of your maps and scripts");
    return 1;
  }
  const fs::path target = folder / ProjectFileName;
  if (fs::exists(fs::symlink_status(target, error))) {
    WriteErrorLine(std::string(ProjectFileName) + " is here already; init leaves it as it is (remove it to write a new one)");
    return 1;
  }
  const TFoundNatives found = FindNatives(folder);
  const std::string text = InitProjectText(found);
  int failure = 0;
  if (!WriteNewFile(target, text, failure)) {
    WriteErrorLine("init cannot write " + Utf8Of(target) + ": " + SystemErrorText(failure));
    return 1;
  }
  std::string report;
  for (int name = 0; name < NativesNameCount; ++name) {
    const std::string_view natives = NativesFileName(static_cast<TNativesName>(name));
    if (found.Taken[name].empty()) {
      report += "No " + std::string(natives) + " found.\n";
      continue;
    }
    report += "Found " + Shown(found.Taken[name], folder);
    if (!found.Others[name].empty()) {
      report += " (of " + std::to_string(found.Others[name].size() + 1) + " files named " + std::string(natives) + "; also ";
      for (std::size_t i = 0; i < found.Others[name].size(); ++i)
        report += (i ? ", " : "") + Shown(found.Others[name][i], folder);
      report += ")";
    }
    report += ".\n";
  }
  for (const fs::path& large : found.TooLarge)
    report += "Passed over " + Shown(large, folder) + ": larger than the 64 MiB any natives file has.\n";
  for (const std::string& folderName : found.Unreadable) report += "Could not read the folder " + VisibleText(folderName) + ".\n";
  if (found.UnreadableCount > found.Unreadable.size())
    report += "Could not read " + std::to_string(found.UnreadableCount - found.Unreadable.size()) + " more folders.\n";
  if (found.Stopped)
    report += "The search stopped after " + std::to_string(MaxSearchedEntries) + " files and folders.\n";
  report += "Found " + std::to_string(found.Scripts) + (found.Scripts == 1 ? " script" : " scripts") + " and " +
            std::to_string(found.Maps) + (found.Maps == 1 ? " map" : " maps") + " to check.\n";
  report += "Wrote " + std::string(ProjectFileName) + ":\n\n" + text + "\nNext: vorlane check\n";
  out.Write(report);
  out.Flush();
  return 0;
}
