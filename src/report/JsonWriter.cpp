#include "report/JsonWriter.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/PutText.h"

namespace {

constexpr int SchemaVersion = 1;

void Out(std::string_view piece) { WriteOut(piece); }

// A diagnostic's object. Its message is made first: once writing starts,
// nothing is allocated, so running out of memory never leaves half an
// object (nor unwinds through the JSON library, which cannot take it).
// A warning says so in "severity"; an error has no such field, as before
// rules had severities.
void WriteDiagnostic(const TParseError& error, const char* text, bool first) {
  const std::string message = ErrorMessage(error);
  const TTextRange range = DiagnosticRange(error, text);
  Out(first ? "{\"code\":" : ",\n {\"code\":");
  PutJsonString(Out, DiagnosticCode(error.Kind));
  if (error.Severity == TSeverity::Warning) Out(",\"severity\":\"warning\"");
  Out(",\"message\":");
  PutJsonString(Out, message);
  Out(",\"line\":");
  PutDecimal(Out, range.Start.Line);
  Out(",\"column\":");
  PutDecimal(Out, range.Start.Column);
  Out(",\"endLine\":");
  PutDecimal(Out, range.End.Line);
  Out(",\"endColumn\":");
  PutDecimal(Out, range.End.Column);
  Out("}");
}

// ",\"warnings\":N" when there are warnings, else nothing.
void WriteWarnings(std::uint64_t warnings) {
  if (!warnings) return;
  Out(",\"warnings\":");
  PutDecimal(Out, warnings);
}

}  // namespace

// Everything is written piece by piece; nothing but a diagnostic's message
// is allocated: after running out of memory, the failure, the file's counts
// and the totals still go out, and the document stays whole.

void TJsonWriter::Begin() {
  if (Begun_) return;
  WriteOut("{\"version\":");
  PutDecimal(Out, SchemaVersion);
  WriteOut(",\"files\":[");
  Begun_ = true;
}

// A file object is written in two parts: its name and diagnostics (or
// failure) while the text is alive, its counts when the file is finished.
void TJsonWriter::OpenFile(const TFileReport& file) {
  Begin();
  WriteOut(Files_++ ? ",\n{\"name\":" : "\n{\"name\":");
  PutJsonString(Out, file.Name);
  // Only a map's inputs have these, so other inputs' objects keep their bytes.
  if (!file.InnerName.empty()) {
    WriteOut(",\"inner\":");
    PutJsonString(Out, file.InnerName);
  }
  if (!file.Replaces.empty()) {
    WriteOut(",\"replaces\":");
    PutJsonString(Out, file.Replaces);
  }
  WriteOut(",\"diagnostics\":[");
  FileOpen_ = true;
  Diagnostics_ = 0;
}

void TJsonWriter::ReportFile(const TFileReport& file) {
  if (!FileOpen_) OpenFile(file);
  if (file.Failure) {
    // Also after a failure part way through the diagnostics of the file.
    WriteOut("],\"failure\":{\"kind\":");
    PutJsonString(Out, file.Failure->Kind);
    WriteOut(",\"message\":");
    PutJsonString(Out, file.Failure->Message);
    WriteOut(",\"line\":");
    PutDecimal(Out, file.Failure->Line);
    WriteOut("}");
    return;
  }
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    WriteDiagnostic(*error, file.Text.data(), Diagnostics_ == 0);
    ++Diagnostics_;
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
  WriteOut(",\"lines\":");
  if (file.Failure)
    WriteOut("null");
  else
    PutDecimal(Out, file.Lines);
  WriteOut(",\"errors\":");
  PutDecimal(Out, file.Errors());
  WriteWarnings(file.Warnings);
  // A map's script: what the map says of itself.
  if (const std::optional<TMapDescription> map = Maps_.Take(file.Name)) {
    WriteOut(",\"map\":");
    PutMapDescription(Out, *map);
  }
  WriteOut("}");
  FlushOut();
}

void TJsonWriter::FinishRun(const TRunTotals& totals) {
  Begin();
  WriteOut(Files_ ? "\n],\"totals\":{\"files\":" : "],\"totals\":{\"files\":");
  PutDecimal(Out, totals.Files);
  WriteOut(",\"errors\":");
  PutDecimal(Out, totals.Errors);
  WriteOut(",\"lines\":");
  PutDecimal(Out, totals.Lines);
  WriteWarnings(totals.Warnings);
  WriteOut("}}\n");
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
