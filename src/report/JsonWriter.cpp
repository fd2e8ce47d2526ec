#include "report/JsonWriter.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/JsonText.h"

using json = nlohmann::ordered_json;

namespace {

constexpr int SchemaVersion = 1;

json DiagnosticObject(const TParseError& error, const char* text) {
  TTextRange range = DiagnosticRange(error, text);
  return json{
      {"code", DiagnosticCode(error.Kind)},
      {"message", ErrorMessage(error)},
      {"line", range.Start.Line},
      {"column", range.Start.Column},
      {"endLine", range.End.Line},
      {"endColumn", range.End.Column},
  };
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
           ",\"errors\":" + std::to_string(file.Errors()) + "}");
  FlushOut();
}

void TJsonWriter::FinishRun(const TRunTotals& totals) {
  Begin();
  WriteOut(std::string(Files_ ? "\n" : "") + "],\"totals\":" +
           JsonText(json{{"files", totals.Files}, {"errors", totals.Errors}, {"lines", totals.Lines}}) + "}\n");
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
