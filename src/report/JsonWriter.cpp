#include "report/JsonWriter.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/JsonText.h"

using json = nlohmann::ordered_json;

namespace {

constexpr int SchemaVersion = 1;

// A warning says so in "severity"; an error has no such field, as before
// rules had severities.
json DiagnosticObject(const TParseError& error, const char* text) {
  TTextRange range = DiagnosticRange(error, text);
  json object{{"code", DiagnosticCode(error.Kind)}};
  if (error.Severity == TSeverity::Warning) object["severity"] = "warning";
  object["message"] = ErrorMessage(error);
  object["line"] = range.Start.Line;
  object["column"] = range.Start.Column;
  object["endLine"] = range.End.Line;
  object["endColumn"] = range.End.Column;
  return object;
}

// ",\"warnings\":N" when there are warnings, else nothing.
std::string WarningsField(std::uint64_t warnings) {
  return warnings ? ",\"warnings\":" + std::to_string(warnings) : std::string();
}

}  // namespace

void TJsonWriter::Begin() {
  if (Begun_) return;
  Begun_ = true;
  WriteOut("{\"version\":" + std::to_string(SchemaVersion) + ",\"files\":[");
}

// A file object is written in two parts: its name and diagnostics (or
// failure) while the text is alive, its counts when the file is finished.
void TJsonWriter::OpenFile(const TFileReport& file) {
  Begin();
  WriteOut(std::string(Files_++ ? ",\n" : "\n") + "{\"name\":" + JsonText(std::string(file.Name)) +
           ",\"diagnostics\":[");
  FileOpen_ = true;
  Diagnostics_ = 0;
}

void TJsonWriter::ReportFile(const TFileReport& file) {
  if (!FileOpen_) OpenFile(file);
  if (file.Failure) {
    // Also after a failure part way through the diagnostics of the file.
    WriteOut("],\"failure\":" + JsonText(json{{"kind", file.Failure->Kind},
                                                {"message", file.Failure->Message},
                                                {"line", file.Failure->Line}}));
    return;
  }
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    WriteOut((Diagnostics_++ ? ",\n " : "") + JsonText(DiagnosticObject(*error, file.Text.data())));
    ++*file.Written;
  }
  WriteOut("],\"failure\":null");
}

void TJsonWriter::FinishFile(const TFileReport& file) {
  if (!FileOpen_) {
    OpenFile(file);
    WriteOut("],\"failure\":null");
  }
  FileOpen_ = false;
  WriteOut(",\"lines\":" + (file.Failure ? std::string("null") : std::to_string(file.Lines)) +
           ",\"errors\":" + std::to_string(file.Errors()) + WarningsField(file.Warnings) + "}");
  FlushOut();
}

void TJsonWriter::FinishRun(const TRunTotals& totals) {
  Begin();
  json counts{{"files", totals.Files}, {"errors", totals.Errors}, {"lines", totals.Lines}};
  if (totals.Warnings) counts["warnings"] = totals.Warnings;
  WriteOut(std::string(Files_ ? "\n" : "") + "],\"totals\":" + JsonText(counts) + "}\n");
  FlushOut();
}

void TJsonWriter::BeginFragment() {
  Begun_ = true;
  FileOpen_ = false;
  Files_ = 0;
}

TFragmentInfo TJsonWriter::EndFragment() { return {Files_, {}}; }

// A fragment's first file object starts with "\n", as the run's first does.
void TJsonWriter::JoinFragment(std::string_view bytes, const TFragmentInfo& info) {
  Begin();
  if (info.Items && Files_) WriteOut(",");
  WriteOut(bytes);
  Files_ += info.Items;
  FlushOut();
}
