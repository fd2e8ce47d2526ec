#include "report/SarifWriter.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <filesystem>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/JsonText.h"

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view SourceRoot = "%SRCROOT%";

std::string PercentEncoded(std::string_view path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri;
  for (char c : path) {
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
  if (uri.back() != '/') uri += '/';
  return uri;
}

json ArtifactLocation(const std::string& name) {
  TArtifactUri uri = ArtifactUri(name);
  if (uri.Relative) return json{{"uri", uri.Uri}, {"uriBaseId", SourceRoot}};
  return json{{"uri", uri.Uri}};
}

}  // namespace

TSarifWriter::TSarifWriter(const TRuleSettings& rules) {
  std::fill(std::begin(RuleIndex_), std::end(RuleIndex_), -1);
  // Every kind of the classic checks is listed, the later ones only when on.
  for (int kind = 0; kind < DiagnosticKindCount; ++kind)
    if (IsClassicKind(static_cast<TErrorKind>(kind)) || RuleCanReport(rules, static_cast<TErrorKind>(kind)))
      RuleIndex_[kind] = RuleCount_++;
}

json TSarifWriter::Rules() const {
  json rules = json::array();
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    if (RuleIndex_[kind] < 0) continue;
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    rules.push_back({{"id", info.Code}, {"shortDescription", {{"text", info.Description}}}});
  }
  return rules;
}

TArtifactUri ArtifactUri(const std::string& name) {
  fs::path path(name);
  if (path.is_relative() && !path.has_root_name()) return {PercentEncoded(path.generic_string()), true};
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (!error) {
    fs::path relative = path.lexically_normal().lexically_relative(current);
    if (!relative.empty() && *relative.begin() != "..") return {PercentEncoded(relative.generic_string()), true};
  }
  return {FileUri(path.lexically_normal()), false};
}

void TSarifWriter::Begin() {
  if (Begun_) return;
  Begun_ = true;
  json driver{
      {"name", "vorlane"},
      {"version", VORLANE_VERSION},
      {"semanticVersion", VORLANE_VERSION},
      {"rules", Rules()},
  };
  WriteOut(
      "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":" +
      JsonText(json{{"driver", driver}}) + ",\"originalUriBaseIds\":" +
      JsonText(json{{SourceRoot, {{"uri", CurrentFolderUri()}}}}) +
      ",\"columnKind\":\"utf16CodeUnits\",\"results\":[");
}

std::uint64_t TSarifWriter::ColumnAt(std::string_view text, std::size_t lineOffset, std::size_t offset) {
  if (lineOffset != CursorLine_ || offset - lineOffset < Cursor_.Byte()) {
    CursorLine_ = lineOffset;
    Cursor_ = TUtf16Cursor(text.substr(lineOffset));
  }
  return Cursor_.UnitsBefore(offset - lineOffset) + 1;
}

std::string TSarifWriter::ResultText(const TParseError& error, const TFileReport& file) {
  TTextRange range = DiagnosticRange(error, file.Text.data());
  json region{
      {"startLine", range.Start.Line},
      {"startColumn", ColumnAt(file.Text, range.StartLineOffset, range.StartOffset)},
      {"endLine", range.End.Line},
      {"endColumn", ColumnAt(file.Text, range.EndLineOffset, range.EndOffset)},
      {"byteOffset", range.StartOffset},
      {"byteLength", range.EndOffset - range.StartOffset},
  };
  json result{{"ruleId", DiagnosticCode(error.Kind)}};
  // A rule that an input's own settings turned on is not in the list: the id names it.
  int index = RuleIndex_[error.Kind < DiagnosticKindCount ? error.Kind : ekUnknown];
  if (index >= 0) result["ruleIndex"] = index;
  result["level"] = error.Severity == TSeverity::Warning ? "warning" : "error";
  result["message"] = {{"text", ErrorMessage(error)}};
  // The location, the same for every result of the file, is spliced in as text.
  std::string text = JsonText(result);
  text.pop_back();
  text += ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":" + Location_ +
          ",\"region\":" + JsonText(region) + "}}]}";
  return text;
}

void TSarifWriter::ReportFile(const TFileReport& file) {
  Begin();
  if (file.Failure) {
    const TCheckFailure& failure = *file.Failure;
    std::string text(failure.Kind);
    text += ": ";
    text += failure.Message;
    json location{{"physicalLocation",
                   {{"artifactLocation", ArtifactLocation(std::string(file.Name))},
                    {"region", {{"startLine", failure.Line}}}}}};
    Notifications_.push_back(JsonText(json{{"level", "error"},
                                           {"message", {{"text", text}}},
                                           {"descriptor", {{"id", failure.Kind}}},
                                           {"locations", json::array({location})}}));
    return;
  }
  Location_ = JsonText(ArtifactLocation(std::string(file.Name)));
  CursorLine_ = SIZE_MAX;
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    WriteOut((Results_++ ? ",\n" : "\n") + ResultText(*error, file));
    ++*file.Written;
  }
}

void TSarifWriter::FinishFile(const TFileReport&) { FlushOut(); }

void TSarifWriter::FinishRun(const TRunTotals&) {
  Begin();
  std::string end = Results_ ? "\n]" : "]";
  end += ",\"invocations\":[{\"executionSuccessful\":";
  end += Notifications_.empty() ? "true" : "false";
  end += ",\"toolExecutionNotifications\":[";
  for (std::size_t i = 0; i < Notifications_.size(); ++i) end += (i ? ",\n" : "\n") + Notifications_[i];
  end += "]}]}]}\n";
  WriteOut(end);
  FlushOut();
}

void TSarifWriter::BeginFragment() {
  Begun_ = true;
  Results_ = 0;
  Notifications_.clear();
}

TFragmentInfo TSarifWriter::EndFragment() { return {Results_, std::move(Notifications_)}; }

// A fragment's first result starts with "\n", as the run's first does.
void TSarifWriter::JoinFragment(std::string_view bytes, const TFragmentInfo& info) {
  Begin();
  if (info.Items && Results_) WriteOut(",");
  WriteOut(bytes);
  Results_ += info.Items;
  Notifications_.insert(Notifications_.end(), info.Notes.begin(), info.Notes.end());
  FlushOut();
}
