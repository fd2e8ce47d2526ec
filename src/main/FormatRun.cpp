/*
 * Runs the format command over standard input or over the scripts a project search collects.
 * RunFormat settles the project file, language and style, then hands each script to one
 * TFormatRun, which decides by path whether it is to be formatted and then stamps, reads, formats
 * and, unless only a check or diff is asked for, replaces it. A script that cannot be formatted is
 * reported and the run goes on to the next; the worst outcome is kept as the exit status.
 */
#include "main/FormatRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "archive/MapFiles.h"
#include "check/SourceFile.h"
#include "documents/Failure.h"
#include "documents/VisibleText.h"
#include "format/Diff.h"
#include "format/Formatter.h"
#include "format/RefusalText.h"
#include "main/ErrorLines.h"
#include "main/ProjectScripts.h"
#include "platform/Platform.h"
#include "project/Paths.h"
#include "project/ProjectFile.h"

namespace {

namespace fs = std::filesystem;

// Ordered by severity: std::max with StatusWouldChange can raise a status of 0 but never lowers a
// 255 set by an earlier file.
constexpr int StatusWouldChange = 1;
constexpr int StatusNotFormatted = 255;

// Only A to Z change, whatever the locale, so the other bytes of a UTF-8 name stay intact.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path made absolute and normal, a trailing separator left out
// ("maps/m.w3x/" names the map folder "maps/m.w3x").
fs::path Normal(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  fs::path normal = (error ? path : absolute).lexically_normal();
  // The root is left alone, since it has no file name either but is no trailing separator.
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

// The stamp of a file, taken before it is read: a change after it shows
// when the file is written.
enum class TStampResult { Stamped, CannotOpen, NotRegular, TooLong };

TStampResult StampFile(const std::string& name, TFileStamp& stamp, int& error) {
  std::FILE* file = OpenFileForReading(name.c_str(), error);
  if (!file) return TStampResult::CannotOpen;
  const bool regular = StampOfOpenFile(file, stamp);
  std::fclose(file);
  if (!regular) return TStampResult::NotRegular;
  // The size is checked here so that a file over the limit is refused before any of it is read.
  return stamp.Size > MaxSourceSize ? TStampResult::TooLong : TStampResult::Stamped;
}

// The line of a zero byte that ends `text`.
std::uint32_t LineAfter(std::string_view text) {
  const std::vector<std::string_view> lines = LinesOf(text);
  const bool open = !lines.empty() && lines.back().back() != '\n' && lines.back().back() != '\r';
  // A last line without a break is the one the zero byte stands on: two lines, the second open,
  // give 2 - 1 + 1 = 2; with the second closed they give 3. Empty text gives 1.
  return static_cast<std::uint32_t>(lines.size() - open + 1);
}

// Holds references only, so the options, output, language and style must outlive it; the style
// lies inside RunFormat's project.
class TFormatRun {
 public:
  TFormatRun(const TOptions& options, TOutput& out, const TLanguage& language, const TFormatStyle& style)
      : Options_(options), Out_(out), Language_(language), Style_(style) {}

  int Status() const { return Status_; }

  // A script of the search, or a path named.
  void Script(const TProjectScript& script, bool named, bool includeMaps) {
    if (!script.FailureKind.empty()) return NotFormatted(script.Name, script.FailureMessage);
    std::error_code error;
    const fs::path path = PathFromUtf8(script.Name);
    const bool folder = fs::is_directory(path, error);
    if (folder && IsMapFolderName(script.Name)) {
      // With maps included, the folder's script is formatted in place; a folder without one is
      // passed over silently, even when named.
      if (includeMaps) {
        const fs::path inside = path / "war3map.j";
        if (fs::is_regular_file(inside, error)) return File(GenericUtf8Of(inside));
        return;
      }
      if (named) NotFormatted(script.Name, Language_.Text(txFormatMapFolder));
      return;
    }
    const std::string lower = Lower(script.Name);
    // Archives are never formatted, with or without maps included; a search skips them, and only
    // one that was named counts as a failure.
    if (EndsWith(lower, ".w3x") || EndsWith(lower, ".w3m")) {
      if (named) NotFormatted(script.Name, Language_.Text(txFormatMapArchive));
      return;
    }
    const std::string file = Lower(Utf8Of(path.filename()));
    // The game's own files are left as they are when a search meets them, in any letter case, but
    // are formatted when named.
    if (!named && (file == "common.j" || file == "blizzard.j" || file == "common.ai")) return;
    File(script.Name);
  }

  // Standard input to standard output.
  void StandardInput() {
    std::string text;
    char chunk[1 << 16];
    for (;;) {
      const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
      if (got == 0) break;
      // Tested before the chunk is appended, so the text held never grows beyond MaxSourceSize.
      if (text.size() + got > MaxSourceSize) {
        Status_ = StatusNotFormatted;
        WriteErrorLine(Line(txFormatNotFormattedFile, "-", 0, TooLong()));
        return;
      }
      text.append(chunk, got);
    }
    const TFormatResult result = Formatter_.Format(text, Style_);
    if (!result.Formatted) {
      Status_ = StatusNotFormatted;
      WriteErrorLine(Refused("-", result.Refusal));
      // Refused input is passed on unchanged, so a caller that takes the output as the new text
      // loses nothing; the status and the error line tell of the refusal. Check and diff modes
      // print no source text.
      if (!Options_.FormatCheck && !Options_.FormatDiff) Out_.Write(text);
      return;
    }
    const bool changed = std::string_view(result.Text) != text;
    if (Options_.FormatDiff) Out_.Write(UnifiedDiff("-", text, result.Text, result.RemovedLines));
    // A diff without the check option leaves the status at 0 even when the text would change.
    if (Options_.FormatCheck && changed) Status_ = std::max(Status_, StatusWouldChange);
    if (!Options_.FormatCheck && !Options_.FormatDiff) Out_.Write(result.Text);
  }

 private:
  std::string Line(TText text, const std::string& name, std::uint32_t line, std::string_view reason) const {
    return FillText(Language_, text, {{"name", VisibleText(name)}, {"line", std::to_string(line)}, {"reason", reason}});
  }

  std::string Refused(const std::string& name, const TFormatRefusal& refusal) const {
    const std::string reason = RefusalText(refusal, Language_);
    return refusal.Line ? Line(txFormatNotFormatted, name, refusal.Line, reason)
                        : Line(txFormatNotFormattedFile, name, 0, reason);
  }

  void NotFormatted(const std::string& name, std::string_view reason) {
    Status_ = StatusNotFormatted;
    Out_.WriteLine(Line(txFormatNotFormattedFile, name, 0, reason));
  }

  std::string TooLong() const { return FillText(Language_, txFormatTooLong, {{"bytes", std::to_string(MaxSourceSize)}}); }

  std::string SystemReason(TText text, int error) const {
    return FillText(Language_, text, {{"reason", SystemErrorText(error)}});
  }

  void File(const std::string& name) {
    TFileStamp stamp;
    int error = 0;
    switch (StampFile(name, stamp, error)) {
      case TStampResult::Stamped: break;
      case TStampResult::CannotOpen: return NotFormatted(name, SystemReason(txFormatCannotOpen, error));
      case TStampResult::NotRegular: return NotFormatted(name, Language_.Text(txFormatNotRegular));
      case TStampResult::TooLong: return NotFormatted(name, TooLong());
    }
    // A long file is mapped, not copied (check/SourceFile.h); the text ends
    // at a zero byte, which a script never has.
    TSourceText source;
    TFormatResult result;
    try {
      source = ReadSourceFile(name.c_str());
      const std::string_view text(source.Bytes(), source.Size());
      // A text shorter than the stamped size was cut at a zero byte: 10 bytes with a zero at
      // offset 4 read as 4. Formatting that would write back only the first part and lose the
      // rest.
      if (text.size() < stamp.Size) {
        result.Refusal = {TFormatProblem::ZeroByte, LineAfter(text), {}, {}, 0};
      } else {
        result = Formatter_.Format(text, Style_);
      }
      // Comes after the formatter has gone through the text, because the bytes of a mapped file
      // are fetched only as they are used; a failure thrown here discards the result before
      // anything is written.
      CheckTextWasRead(name.c_str(), source);
    } catch (const TFailure& failure) {
      return NotFormatted(name, failure.MessageIn(Language_));
    }
    const std::string_view text(source.Bytes(), source.Size());
    if (!result.Formatted) {
      Status_ = StatusNotFormatted;
      Out_.WriteLine(Refused(name, result.Refusal));
      return;
    }
    // A file already in shape is neither rewritten nor mentioned.
    if (std::string_view(result.Text) == text) return;
    if (Options_.FormatDiff) Out_.Write(UnifiedDiff(VisibleText(name), text, result.Text, result.RemovedLines));
    if (Options_.FormatCheck) {
      Status_ = std::max(Status_, StatusWouldChange);
      Out_.WriteLine(Line(txFormatWouldChange, name, 0, {}));
      return;
    }
    // Check and diff can be combined, the diff coming first; either one alone keeps the file from
    // being written.
    if (Options_.FormatDiff) return;
    // The stamp taken before reading goes along, so that an edit made in the meantime is reported
    // instead of overwritten.
    switch (ReplaceFileContent(name.c_str(), result.Text, stamp, error)) {
      case TReplaceResult::Replaced: Out_.WriteLine(Line(txFormatFormatted, name, 0, {})); break;
      case TReplaceResult::Changed: NotFormatted(name, Language_.Text(txFormatChangedMeanwhile)); break;
      case TReplaceResult::Failed: NotFormatted(name, SystemReason(txFormatCannotWrite, error)); break;
    }
  }

  const TOptions& Options_;
  TOutput& Out_;
  const TLanguage& Language_;
  const TFormatStyle& Style_;
  TFormatter Formatter_;
  int Status_ = 0;
};

}  // namespace

int RunFormat(const TOptions& options, TOutput& out, const TLanguage& language) {
  const bool standardInput = std::find(options.Files.begin(), options.Files.end(), "-") != options.Files.end();
  if (standardInput && options.Files.size() > 1) {
    WriteErrorLine(language.Text(txFormatStandardInputAlone));
    return -1;
  }
  std::optional<fs::path> projectPath;
  if (!options.Config.empty())
    projectPath = PathFromUtf8(options.Config);
  else
    projectPath = FindProjectFile(fs::current_path());
  TProjectFile project;
  if (projectPath) {
    std::string error;
    if (!ReadProjectFile(*projectPath, project, error, language)) {
      WriteErrorLine(error);
      return -1;
    }
  }
  // A language given on the command line wins over the project's; errors in reading the project
  // file come earlier and use the caller's.
  const TLanguage& used = options.Language || !project.Language ? language : *project.Language;
  TFormatRun run(options, out, used, project.Format);
  // Placed after the project file is read, so piped text gets the project's style too; without a
  // project file the default style serves.
  if (standardInput) {
    run.StandardInput();
    out.Flush();
    return run.Status();
  }
  if (options.Files.empty() && !projectPath) {
    WriteErrorLine(used.Text(txFormatNeedsPaths));
    return -1;
  }
  std::set<fs::path> named;
  // Both sides of the later lookup go through Normal, so "./a.j" on the command line matches a
  // script collected as "a.j". Scripts found inside a named folder do not count as named
  // themselves.
  for (const std::string& file : options.Files) named.insert(Normal(PathFromUtf8(file)));
  const bool includeMaps = options.IncludeMaps || project.FormatIncludeMaps;
  for (const TProjectScript& script : CollectScripts(project, options.Files)) {
    run.Script(script, named.count(Normal(PathFromUtf8(script.Name))) > 0, includeMaps);
    // Flushed per script, so each result is out before the next file is touched; a failed write
    // throws and ends the run there.
    out.Flush();
  }
  return run.Status();
}
