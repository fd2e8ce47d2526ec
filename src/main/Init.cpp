/*
 * Writes a starting project file for the current folder and reports what went into it. RunInit
 * first rules out an unusable folder and an existing file, then searches for natives, has
 * InitProjectText turn the findings into TOML, and writes that text. The report is gathered in one
 * string and printed only after the file is written, so a failed run leaves standard output empty.
 * Paths pass through Relative in both places, then through Quoted for the file or VisibleText for
 * the report.
 */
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

// A path below the current folder as written in vorlane.toml.
std::string Relative(const fs::path& path, const fs::path& folder) {
  // Works on the spelling of the paths alone, without following links. Where no relative path
  // exists the result is empty, and the path is written as it was given.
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
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for control
    // bytes below 0x20; the unsigned value lets them through unchanged.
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

// Paths are written relative to the current folder, so the search that filled the argument must
// have started there.
std::string InitProjectText(const TFoundNatives& found) {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  std::string text =
      "# The project file of vorlane, written by vorlane init (README: \"Projects\").\n"
      "# The rules of the game's script engine, and the warnings that find real faults.\n"
      "profile = \"game\"\n"
      "select = [\"recommended\"]\n\n";
  if (found.Any()) {
    text += "# The natives files, found by name below this folder.\n[natives]\n";
    // Either list may be empty while the other is not; its key is then left out.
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
  // The exclude key belongs to the [files] table opened just above, so no other table header may
  // come between them.
  const std::vector<std::string> others = OtherNativesPatterns(found, folder);
  if (!others.empty()) {
    text += "# Other files of the natives' names, which are no scripts.\nexclude = [";
    for (std::size_t i = 0; i < others.size(); ++i) text += (i ? ", " : "") + Quoted(others[i]);
    text += "]\n";
  }
  return text;
}

int RunInit(TOutput& out, const TLanguage& language) {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  if (error) {
    WriteErrorLine(FillText(language, txInitNoFolder, {{"reason", error.message()}}));
    return 1;
  }
  if (!folder.has_relative_path()) {
    WriteErrorLine(FillText(language, txInitRootFolder, {{"folder", Utf8Of(folder)}}));
    return 1;
  }
  const fs::path target = folder / ProjectFileName;
  // Looks at the entry itself, not at what it links to, so a link that leads nowhere also counts
  // as an existing file.
  if (fs::exists(fs::symlink_status(target, error))) {
    WriteErrorLine(FillText(language, txInitExists, {{"file", ProjectFileName}}));
    return 1;
  }
  const TFoundNatives found = FindNatives(folder);
  const std::string text = InitProjectText(found);
  int failure = 0;
  if (!WriteNewFile(target, text, failure)) {
    WriteErrorLine(FillText(language, txInitCannotWrite, {{"file", Utf8Of(target)}, {"reason", SystemErrorText(failure)}}));
    return 1;
  }
  std::string report;
  // Adds a line to the report without printing it; the whole report goes out in one Write at the
  // end.
  auto line = [&](TText id, std::initializer_list<TSlotValue> values) { report += FillText(language, id, values) + "\n"; };
  // Taken and Others are indexed by the same TNativesName values, so one counter serves both.
  for (int name = 0; name < NativesNameCount; ++name) {
    const std::string_view natives = NativesFileName(static_cast<TNativesName>(name));
    if (found.Taken[name].empty()) {
      line(txInitNotFound, {{"name", natives}});
      continue;
    }
    const std::string path = Shown(found.Taken[name], folder);
    if (found.Others[name].empty()) {
      line(txInitFound, {{"path", path}});
      continue;
    }
    std::string others;
    for (std::size_t i = 0; i < found.Others[name].size(); ++i)
      others += (i ? ", " : "") + Shown(found.Others[name][i], folder);
    // The file taken counts too: with two others the line says three.
    const std::string count = std::to_string(found.Others[name].size() + 1);
    line(txInitFoundOfMany, {{"path", path}, {"count", count}, {"name", natives}, {"others", others}});
  }
  for (const fs::path& large : found.TooLarge) line(txInitTooLarge, {{"path", Shown(large, folder)}});
  for (const std::string& unreadable : found.Unreadable) line(txInitUnreadable, {{"folder", VisibleText(unreadable)}});
  // Unreadable may name fewer folders than were counted: with 12 counted and 5 named, this line
  // says 7. The comparison also keeps the unsigned subtraction from wrapping.
  if (found.UnreadableCount > found.Unreadable.size())
    line(txInitMoreUnreadable, {{"count", std::to_string(found.UnreadableCount - found.Unreadable.size())}});
  if (found.Stopped) line(txInitStopped, {{"count", std::to_string(MaxSearchedEntries)}});
  // Only exactly one takes the singular text; zero takes the plural one, as for the maps below.
  const std::string scripts = FillText(language, found.Scripts == 1 ? txScriptsOne : txScriptsMany,
                                       {{"count", std::to_string(found.Scripts)}});
  const std::string maps =
      FillText(language, found.Maps == 1 ? txMapsOne : txMapsMany, {{"count", std::to_string(found.Maps)}});
  line(txInitCounts, {{"scripts", scripts}, {"maps", maps}});
  line(txInitWrote, {{"file", ProjectFileName}});
  // Shows the very string that was written to the file.
  report += "\n" + text + "\n";
  line(txInitNext, {{"command", "vorlane check"}});
  out.Write(report);
  out.Flush();
  return 0;
}
