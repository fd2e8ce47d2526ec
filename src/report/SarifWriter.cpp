#include "report/SarifWriter.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <filesystem>
#include <new>
#include <optional>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/MergedReport.h"
#include "report/PutText.h"
#include "report/Summary.h"

namespace fs = std::filesystem;

namespace {

// Room kept free for the next failure's notification: far more than one
// needs unless its file name is thousands of bytes long.
constexpr std::size_t NotificationRoom = 64 * 1024;

bool LooksAbsolute(std::string_view name) {
#ifdef _WIN32
  if (name.size() >= 2 && name[1] == ':') return true;
  if (!name.empty() && name.front() == '\\') return true;
#endif
  return !name.empty() && name.front() == '/';
}

// A file name as a URI path, percent-encoded, without allocating: what a
// failure's location falls back to when memory is out.
template <typename TPut>
void PutUriPath(TPut&& put, std::string_view path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (char c : path) {
    unsigned char byte = static_cast<unsigned char>(c);
#ifdef _WIN32
    if (c == '\\') c = '/';
#endif
    bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      put(std::string_view(&c, 1));
    } else {
      const char escaped[3] = {'%', Hex[byte >> 4], Hex[byte & 15]};
      put(std::string_view(escaped, 3));
    }
  }
}

// A failure's notification: its kind and message, the file's location and
// the line. `uri` is the file's URI; when it could not be made (memory ran
// out), the name as typed, percent-encoded, stands for it.
// A map member's report names it "MAP(MEMBER)": its location is the map's.
std::string_view ContainerName(const TFileReport& file) {
  std::string_view name = file.Name;
  const std::string_view member = file.InnerName;
  const std::size_t suffix = member.size() + 2;
  if (!member.empty() && name.size() > suffix && name.back() == ')' && name[name.size() - suffix] == '(' &&
      name.substr(name.size() - suffix + 1, member.size()) == member)
    name.remove_suffix(suffix);
  return name;
}

// The properties of a map member's artifact location: the member's name.
template <typename TPut>
void PutMemberProperties(TPut&& put, const TFileReport& file) {
  if (file.InnerName.empty()) return;
  put(",\"properties\":{\"archiveMember\":");
  PutJsonString(put, file.InnerName);
  put("}");
}

template <typename TPut>
void PutNotification(TPut&& put, const TFileReport& file, const TArtifactUri* uri, const TLanguage& language,
                     std::string_view properties) {
  const TCheckFailure& failure = *file.Failure;
  put("{\"level\":\"error\",\"message\":{\"text\":\"");
  PutJsonStringBody(put, failure.Kind);
  put(": ");
  PutFailureMessage([&put](std::string_view piece) { PutJsonStringBody(put, piece); }, language, failure);
  put("\"},\"descriptor\":{\"id\":");
  PutJsonString(put, failure.Kind);
  put("},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"");
  const std::string_view name = ContainerName(file);
  bool relative = uri ? uri->Relative : !LooksAbsolute(name);
  if (uri) {
    PutJsonStringBody(put, uri->Uri);
  } else {
    if (!relative) put(name.front() == '/' ? "file://" : "file:///");
    PutUriPath(put, name);
  }
  put(relative ? "\",\"uriBaseId\":\"%SRCROOT%\"" : "\"");
  PutMemberProperties(put, file);
  put("}");
  put(",\"region\":{\"startLine\":");
  PutDecimal(put, failure.Line);
  put("}}}]");
  if (!properties.empty()) {
    put(",\"properties\":");
    put(properties);
  }
  put("}");
}

std::string PercentEncoded(std::string_view path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri;
  for (char c : path) {
    // Unsigned, because a plain char from 128 up may be negative and the shift below would then
    // index outside Hex. A two-byte character gives two escapes: C3 A9 becomes "%C3%A9".
    unsigned char byte = static_cast<unsigned char>(c);
    bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += Hex[byte >> 4];
      uri += Hex[byte & 15];
    }
  }
  return uri;
}

// An absolute path as a "file:" URI; a path with a root name (a drive
// letter) gets the extra slash ("file:///C:/...").
std::string FileUri(const fs::path& absolute) {
  std::string path = absolute.generic_string();
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return "file://" + PercentEncoded(path);
}

std::string CurrentFolderUri() {
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (error) return "file:///";
  std::string uri = FileUri(current);
  // A relative URI replaces whatever follows the last '/' of its base, so without the final slash
  // the current folder's own name would be lost.
  if (uri.back() != '/') uri += '/';
  return uri;
}

// Appends what a Put... function puts to a string.
struct TAppend {
  std::string& To;
  void operator()(std::string_view piece) const { To += piece; }
};

// A file's artifact location as JSON text (a map member's: the map's, with
// the member's name among its properties).
std::string ArtifactLocation(const TFileReport& file) {
  TArtifactUri uri = ArtifactUri(std::string(ContainerName(file)));
  std::string location = "{\"uri\":";
  PutJsonString(TAppend{location}, uri.Uri);
  if (uri.Relative) location += ",\"uriBaseId\":\"%SRCROOT%\"";
  PutMemberProperties(TAppend{location}, file);
  location += "}";
  return location;
}

// The artifact location of the map a member belongs to, for what is said
// of the map itself.
std::string MapArtifactLocation(const TFileReport& file) {
  TFileReport map = file;
  map.InnerName = {};
  return ArtifactLocation(map);
}

}  // namespace

TArtifactUri ArtifactUri(const std::string& name) {
  fs::path path(name);
  // A relative name is kept as typed, not normalised: "../a.j" stays "../a.j".
  if (path.is_relative() && !path.has_root_name()) return {PercentEncoded(path.generic_string()), true};
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (!error) {
    // Works on the text of the paths alone and does not follow symbolic links. With the current
    // folder "/w/p", "/w/p/maps/a.j" gives "maps/a.j", while "/w/q/a.j" gives "../q/a.j" and falls
    // through to the absolute form. The result is empty when the paths share no root. Whole path
    // elements are compared, so a folder named "..x" still counts as inside.
    fs::path relative = path.lexically_normal().lexically_relative(current);
    if (!relative.empty() && *relative.begin() != "..") return {PercentEncoded(relative.generic_string()), true};
  }
  return {FileUri(path.lexically_normal()), false};
}

// The log is written as text, piece by piece, not through the JSON library:
// building its values cannot take running out of memory (it ends the
// process), and nothing here may end more than the file being checked.
// The tool: its name, version and the rules listed.
std::string TSarifWriter::ToolText() const {
  std::string tool = "{\"driver\":{\"name\":\"vorlane\",\"version\":";
  TAppend put{tool};
  PutJsonString(put, VORLANE_VERSION);
  tool += ",\"semanticVersion\":";
  PutJsonString(put, VORLANE_VERSION);
  tool += ",\"rules\":[";
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    if (RuleIndex_[kind] < 0) continue;
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    tool += RuleIndex_[kind] ? ",{\"id\":" : "{\"id\":";
    PutJsonString(put, info.Code);
    tool += ",\"shortDescription\":{\"text\":";
    PutJsonString(put, Language_.Rule(static_cast<TErrorKind>(kind)).Description);
    tool += "}}";
  }
  tool += "]}}";
  return tool;
}

TSarifWriter::TSarifWriter(TOutput& out, const TRuleSettings& rules, const TLanguage& language)
    : TReportWriter(out, language) {
  ListRules({rules}, false);
  Notifications_.reserve(NotificationRoom);
}

// Every kind of the classic checks is listed, the later ones only when one
// of the settings turns them on, and those of targets only in a run with
// targets. The header holds the list.
void TSarifWriter::ListRules(const std::vector<TRuleSettings>& settings, bool targets) {
  std::fill(std::begin(RuleIndex_), std::end(RuleIndex_), -1);
  RuleCount_ = 0;
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const auto k = static_cast<TErrorKind>(kind);
    bool listed = IsClassicKind(k);
    for (const TRuleSettings& rules : settings) listed = listed || RuleCanReport(rules, k);
    if (listed && (targets || !IsTargetKind(k))) RuleIndex_[kind] = RuleCount_++;
  }
  Header_ = "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":";
  Header_ += ToolText();
  Header_ += ",\"originalUriBaseIds\":{\"%SRCROOT%\":{\"uri\":";
  PutJsonString(TAppend{Header_}, CurrentFolderUri());
  Header_ += "}},\"columnKind\":\"utf16CodeUnits\",\"results\":[";
}

void TSarifWriter::UseTargets(const std::vector<std::string>& names, const std::vector<TRuleSettings>& rules) {
  TReportWriter::UseTargets(names, rules);
  ListRules(rules, true);
}

void TSarifWriter::Begin() {
  if (Begun_) return;
  Out_.Write(Header_);
  Begun_ = true;
}

std::uint64_t TSarifWriter::ColumnAt(std::string_view text, std::size_t lineOffset, std::size_t offset) {
  // The cursor only serves offsets at or after its position on the same line; another line or an
  // earlier offset starts it again at the line's beginning. The offset must not lie before
  // lineOffset, as the subtraction is unsigned.
  if (lineOffset != CursorLine_ || offset - lineOffset < Cursor_.Byte()) {
    CursorLine_ = lineOffset;
    Cursor_ = TUtf16Cursor(text.substr(lineOffset));
  }
  return Cursor_.UnitsBefore(offset - lineOffset) + 1;
}

// A result as JSON text: its message is the only thing made before it is
// put together. `properties`, when given, is the result's property bag.
std::string TSarifWriter::ResultText(const TRecordedDiagnostic& diagnostic, std::string_view properties) {
  const TTextRange& range = diagnostic.Range;
  std::string text;
  text.reserve(Location_.size() + diagnostic.Message.size() + 256);
  TAppend put{text};
  text += "{\"ruleId\":";
  PutJsonString(put, DiagnosticCode(diagnostic.Kind));
  // A rule that an input's own settings turned on is not in the list: the id names it.
  int index = RuleIndex_[diagnostic.Kind < DiagnosticKindCount ? diagnostic.Kind : ekUnknown];
  if (index >= 0) {
    text += ",\"ruleIndex\":";
    PutDecimal(put, static_cast<std::uint64_t>(index));
  }
  text += diagnostic.Severity == TSeverity::Warning ? ",\"level\":\"warning\"" : ",\"level\":\"error\"";
  text += ",\"message\":{\"text\":";
  PutJsonString(put, diagnostic.Message);
  text += "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
  text += Location_;
  text += ",\"region\":{\"startLine\":";
  PutDecimal(put, range.Start.Line);
  text += ",\"startColumn\":";
  PutDecimal(put, diagnostic.Utf16Start);
  text += ",\"endLine\":";
  PutDecimal(put, range.End.Line);
  text += ",\"endColumn\":";
  PutDecimal(put, diagnostic.Utf16End);
  text += ",\"byteOffset\":";
  PutDecimal(put, range.StartOffset);
  text += ",\"byteLength\":";
  PutDecimal(put, range.EndOffset - range.StartOffset);
  text += "}}}]";
  if (!diagnostic.Fix.Hint.empty()) {
    // The fix: its edits as replacements in the file, regions as the
    // location's (an edit's ends are the diagnostic's).
    const TDiagnosticFix& fix = diagnostic.Fix;
    text += ",\"fixes\":[{\"description\":{\"text\":";
    PutJsonString(put, fix.Hint);
    text += "},\"artifactChanges\":[{\"artifactLocation\":";
    text += Location_;
    text += ",\"replacements\":[";
    for (std::size_t i = 0; i < fix.Edits.size(); ++i) {
      const TEditPlace place = fix.Edits[i].Place;
      const TTextRange edit = EditRange(range, place);
      text += i ? ",{\"deletedRegion\":{\"startLine\":" : "{\"deletedRegion\":{\"startLine\":";
      PutDecimal(put, edit.Start.Line);
      text += ",\"startColumn\":";
      PutDecimal(put, place == TEditPlace::End ? diagnostic.Utf16End : diagnostic.Utf16Start);
      text += ",\"endLine\":";
      PutDecimal(put, edit.End.Line);
      text += ",\"endColumn\":";
      PutDecimal(put, place == TEditPlace::Start ? diagnostic.Utf16Start : diagnostic.Utf16End);
      text += ",\"byteOffset\":";
      PutDecimal(put, edit.StartOffset);
      text += ",\"byteLength\":";
      PutDecimal(put, edit.EndOffset - edit.StartOffset);
      text += "},\"insertedContent\":{\"text\":";
      PutJsonString(put, fix.Edits[i].Replacement);
      text += "}}";
    }
    text += "]}]}]";
  }
  if (!properties.empty()) {
    text += ",\"properties\":";
    text += properties;
  }
  text += "}";
  return text;
}

// Keeps the failure's notification for the end of the log. Its room was
// set aside before (KeepRoom); only a notification longer than that room
// asks for memory, and if none is to be had the location falls back to the
// name as typed, or the notification is left out (the log still says that
// the run did not succeed).
void TSarifWriter::AddNotification(const TFileReport& file, std::string_view properties) {
  ++Failures_;
  std::optional<TArtifactUri> uri;
  try {
    uri = ArtifactUri(std::string(ContainerName(file)));
  } catch (const std::bad_alloc&) {
  }
  std::size_t length = NotificationCount_ ? 2 : 1;
  PutNotification([&length](std::string_view piece) { length += piece.size(); }, file, uri ? &*uri : nullptr,
                  Language_, properties);
  if (Notifications_.capacity() - Notifications_.size() < length) {
    try {
      Notifications_.reserve(Notifications_.size() + length + NotificationRoom);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  // Within the capacity: appending allocates nothing.
  Notifications_ += NotificationCount_++ ? ",\n" : "\n";
  PutNotification([this](std::string_view piece) { Notifications_ += piece; }, file, uri ? &*uri : nullptr,
                  Language_, properties);
}

// A note that a map's natives file is checked in place of a file of the
// command line (not a failure: the run can still succeed).
void TSarifWriter::AddReplacementNote(const TFileReport& file, std::string_view properties) {
  std::string note = NotificationCount_++ ? ",\n" : "\n";
  TAppend put{note};
  note += "{\"level\":\"note\",\"message\":{\"text\":\"";
  PutTemplate([&put](std::string_view piece) { PutJsonStringBody(put, piece); }, Language_.Text(txReplacementNotice),
              [&](std::string_view slot, auto&& into) { into(slot == "name" ? file.Name : file.Replaces); });
  note += "\"},\"descriptor\":{\"id\":\"map-natives\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
  note += ArtifactLocation(file);
  note += "}}]";
  if (!properties.empty()) {
    note += ",\"properties\":";
    note += properties;
  }
  note += "}";
  Notifications_ += note;
}

// A note that checks of a map's script were left undone (a part of the
// map's data could not be read), located at the map.
void TSarifWriter::AddCheckNote(const TFileReport& file) {
  if (file.Note.empty()) return;
  std::string note = NotificationCount_++ ? ",\n" : "\n";
  TAppend put{note};
  note += "{\"level\":\"note\",\"message\":{\"text\":\"";
  PutJsonStringBody(put, file.Name);
  note += ": ";
  PutJsonStringBody(put, file.Note);
  note += "\"},\"descriptor\":{\"id\":\"map-data\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
  note += MapArtifactLocation(file);
  note += "}}]}";
  Notifications_ += note;
}

// What a map says of itself, for its script's report: a notification of
// level note (not a failure) located at the map, its facts as properties.
// Running out of memory for it fails the input, as any allocation of its
// report does; while its failure is reported the note is left out instead.
void TSarifWriter::AddMapNote(const TFileReport& file) {
  if (const std::optional<TMapDescription> map = Maps_.Take(file.Name)) AddMapNote(file, *map);
}

void TSarifWriter::AddMapNote(const TFileReport& file, const TMapDescription& map) {
  try {
    std::string note = NotificationCount_ ? ",\n" : "\n";
    TAppend put{note};
    note += "{\"level\":\"note\",\"message\":{\"text\":\"";
    PutJsonStringBody(put, file.Name);
    if (map.Info) {
      const TMapInfo& info = *map.Info;
      note += ": war3map.w3i format ";
      PutDecimal(put, info.Format);
      note += ", editor version ";
      PutDecimal(put, info.EditorVersion);
      if (info.HasGameVersion) {
        note += ", game version ";
        PutGameVersion(put, info);
      }
      note += ", script language ";
      if (info.Language == TScriptLanguage::Other)
        PutDecimal(put, info.LanguageValue);
      else
        note += info.Language == TScriptLanguage::Lua ? "Lua" : "JASS";
    } else {
      note += ": ";
      PutJsonStringBody(put, map.Note);
    }
    note += "\"},\"descriptor\":{\"id\":\"map-info\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
    note += MapArtifactLocation(file);
    note += "}}],\"properties\":";
    PutMapDescription(put, map);
    note += "}";
    if (Notifications_.capacity() - Notifications_.size() < note.size()) Notifications_.reserve(Notifications_.size() + note.size() + NotificationRoom);
    Notifications_ += note;
    ++NotificationCount_;
  } catch (const std::bad_alloc&) {
    if (!file.Failure) throw;
  }
}

// Sets room aside for the next failure's notification, outside the failure
// path; when memory is short it is tried again after the next file.
void TSarifWriter::KeepRoom() {
  if (Notifications_.capacity() - Notifications_.size() >= NotificationRoom) return;
  try {
    Notifications_.reserve(Notifications_.size() + NotificationRoom);
  } catch (const std::bad_alloc&) {
  }
}

void TSarifWriter::ReportFile(const TFileReport& file) {
  Begin();
  if (file.Failure) {
    if (!file.Replaces.empty()) AddReplacementNote(file, {});
    AddMapNote(file);
    return AddNotification(file, {});
  }
  Location_ = ArtifactLocation(file);
  if (!file.Replaces.empty()) AddReplacementNote(file, {});
  AddMapNote(file);
  AddCheckNote(file);
  CursorLine_ = SIZE_MAX;
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    TRecordedDiagnostic diagnostic = RecordDiagnostic(*error, file.Text.data(), Language_);
    diagnostic.Utf16Start = ColumnAt(file.Text, diagnostic.Range.StartLineOffset, diagnostic.Range.StartOffset);
    diagnostic.Utf16End = ColumnAt(file.Text, diagnostic.Range.EndLineOffset, diagnostic.Range.EndOffset);
    std::string text = ResultText(diagnostic, {});
    Out_.Write(Results_ ? ",\n" : "\n");
    Out_.Write(text);
    ++Results_;
    ++*file.Written;
  }
}

void TSarifWriter::FinishFile(const TFileReport&) {
  Out_.Flush();
  KeepRoom();
}

// The end of the results and the invocation, up to the end of the run's
// object; written piece by piece, allocating nothing.
void TSarifWriter::WriteInvocation() {
  Begin();
  Out_.Write(Results_ ? "\n]" : "]");
  Out_.Write(",\"invocations\":[{\"executionSuccessful\":");
  Out_.Write(Failures_ ? "false" : "true");
  Out_.Write(",\"toolExecutionNotifications\":[");
  Out_.Write(Notifications_);
  Out_.Write("]}]");
}

void TSarifWriter::FinishRun(const TRunTotals&) {
  WriteInvocation();
  Out_.Write("}]}\n");
  Out_.Flush();
}

void TSarifWriter::BeginFragment() {
  Begun_ = true;
  Results_ = 0;
  Notifications_.clear();
  NotificationCount_ = 0;
  Failures_ = 0;
}

TFragmentInfo TSarifWriter::EndFragment() {
  TFragmentInfo info{Results_, {}, NotificationCount_, Failures_};
  if (NotificationCount_) info.Notes.push_back(std::move(Notifications_));
  return info;
}

// A fragment's first result starts with "\n", as the run's first does, and
// so does its first notification.
void TSarifWriter::JoinFragment(std::string_view bytes, const TFragmentInfo& info) {
  Begin();
  if (info.Items && Results_) Out_.Write(",");
  Out_.Write(bytes);
  Results_ += info.Items;
  for (const std::string& notes : info.Notes) {
    if (NotificationCount_) Notifications_ += ',';
    Notifications_ += notes;
  }
  NotificationCount_ += info.NoteCount;
  Failures_ += info.Failures;
  Out_.Flush();
}

// --- a run with targets -------------------------------------------------------

namespace {

// The property bag of a part of only some of the run's targets:
// {"targets":["a","b"]}; empty for every one of them.
std::string TargetsProperties(const std::vector<std::string>& names, const TMergedFile& file, TTargetMask targets) {
  if (file.AllTargets(targets)) return {};
  return "{\"targets\":[\"" + TargetNames(names, targets, "\",\"") + "\"]}";
}

}  // namespace

void TSarifWriter::WriteMergedFile(const TMergedFile& file) {
  const std::vector<std::string>& names = *Targets_;
  Begin();
  TFileReport view;
  view.Name = file.Name;
  view.InnerName = file.InnerName;
  Location_ = ArtifactLocation(view);
  for (const TMergedReplacement& note : file.Replacements) {
    view.Replaces = note.Replaces;
    AddReplacementNote(view, TargetsProperties(names, file, note.Targets));
  }
  view.Replaces = {};
  if (file.Map) AddMapNote(view, *file.Map);
  view.Note = file.Note;
  AddCheckNote(view);
  for (const TMergedDiagnostic& diagnostic : file.Diagnostics) {
    std::string text = ResultText(*diagnostic.Diagnostic, TargetsProperties(names, file, diagnostic.Targets));
    Out_.Write(Results_ ? ",\n" : "\n");
    Out_.Write(text);
    ++Results_;
  }
  for (const TMergedFailure& failure : file.Failures) {
    const TFailureView reported(*failure.Failure);
    view.Failure = &reported.Failure;
    AddNotification(view, TargetsProperties(names, file, failure.Targets));
  }
  Out_.Flush();
  KeepRoom();
}

// The run names its targets in its property bag.
void TSarifWriter::FinishMergedRun(const TRunTotals&, const std::vector<TRunTotals>&) {
  WriteInvocation();
  Out_.Write(",\"properties\":{\"targets\":[\"");
  Out_.Write(TargetNames(*Targets_, ~TTargetMask{0}, "\",\""));
  Out_.Write("\"]}}]}\n");
  Out_.Flush();
}
