#include "report/JsonWriter.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/PutText.h"
#include "report/Summary.h"

namespace {

constexpr int SchemaVersion = 1;

// A diagnostic's object. Its message is made first: once writing starts,
// nothing is allocated, so running out of memory never leaves half an
// object (nor unwinds through the JSON library, which cannot take it).
// A warning says so in "severity"; an error has no such field, as before
// rules had severities.
void WriteDiagnostic(TOutput& out, const TParseError& error, const char* text, bool first, const TLanguage& language) {
  const std::string message = ErrorMessage(error, language);
  const TTextRange range = DiagnosticRange(error, text);
  out(first ? "{\"code\":" : ",\n {\"code\":");
  PutJsonString(out, DiagnosticCode(error.Kind));
  if (error.Severity == TSeverity::Warning) out(",\"severity\":\"warning\"");
  out(",\"message\":");
  PutJsonString(out, message);
  out(",\"line\":");
  PutDecimal(out, range.Start.Line);
  out(",\"column\":");
  PutDecimal(out, range.Start.Column);
  out(",\"endLine\":");
  PutDecimal(out, range.End.Line);
  out(",\"endColumn\":");
  PutDecimal(out, range.End.Column);
  out("}");
}

// ",\"warnings\":N" when there are warnings, else nothing.
void WriteWarnings(TOutput& out, std::uint64_t warnings) {
  if (!warnings) return;
  out(",\"warnings\":");
  PutDecimal(out, warnings);
}

}  // namespace

// Everything is written piece by piece; nothing but a diagnostic's message
// is allocated: after running out of memory, the failure, the file's counts
// and the totals still go out, and the document stays whole.

void TJsonWriter::Begin() {
  if (Begun_) return;
  Out_.Write("{\"version\":");
  PutDecimal(Out_, SchemaVersion);
  Out_.Write(",\"files\":[");
  Begun_ = true;
}

// A file object is written in two parts: its name and diagnostics (or
// failure) while the text is alive, its counts when the file is finished.
void TJsonWriter::OpenFile(const TFileReport& file) {
  Begin();
  Out_.Write(Files_++ ? ",\n{\"name\":" : "\n{\"name\":");
  PutJsonString(Out_, file.Name);
  // Only a map's inputs have these, so other inputs' objects keep their bytes.
  if (!file.InnerName.empty()) {
    Out_.Write(",\"inner\":");
    PutJsonString(Out_, file.InnerName);
  }
  if (!file.Replaces.empty()) {
    Out_.Write(",\"replaces\":");
    PutJsonString(Out_, file.Replaces);
  }
  Out_.Write(",\"diagnostics\":[");
  FileOpen_ = true;
  Diagnostics_ = 0;
}

void TJsonWriter::ReportFile(const TFileReport& file) {
  if (!FileOpen_) OpenFile(file);
  if (file.Failure) {
    // Also after a failure part way through the diagnostics of the file.
    Out_.Write("],\"failure\":{\"kind\":");
    PutJsonString(Out_, file.Failure->Kind);
    Out_.Write(",\"message\":");
    Out_("\"");
    PutFailureMessage([this](std::string_view piece) { PutJsonStringBody(Out_, piece); }, Language_, *file.Failure);
    Out_("\"");
    Out_.Write(",\"line\":");
    PutDecimal(Out_, file.Failure->Line);
    Out_.Write("}");
    return;
  }
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    WriteDiagnostic(Out_, *error, file.Text.data(), Diagnostics_ == 0, Language_);
    ++Diagnostics_;
    ++*file.Written;
  }
  Out_.Write("],\"failure\":null");
  // A map's script whose checks its map's data left undone.
  if (!file.Note.empty()) {
    Out_.Write(",\"note\":");
    PutJsonString(Out_, file.Note);
  }
}

void TJsonWriter::FinishFile(const TFileReport& file) {
  if (!FileOpen_) {
    OpenFile(file);
    Out_.Write("],\"failure\":null");
  }
  FileOpen_ = false;
  Out_.Write(",\"lines\":");
  if (file.Failure)
    Out_.Write("null");
  else
    PutDecimal(Out_, file.Lines);
  Out_.Write(",\"errors\":");
  PutDecimal(Out_, file.Errors());
  WriteWarnings(Out_, file.Warnings);
  // A map's script: what the map says of itself.
  if (const std::optional<TMapDescription> map = Maps_.Take(file.Name)) {
    Out_.Write(",\"map\":");
    PutMapDescription(Out_, *map);
  }
  Out_.Write("}");
  Out_.Flush();
}

void TJsonWriter::FinishRun(const TRunTotals& totals) {
  Begin();
  Out_.Write(Files_ ? "\n],\"totals\":{\"files\":" : "],\"totals\":{\"files\":");
  PutDecimal(Out_, totals.Files);
  Out_.Write(",\"errors\":");
  PutDecimal(Out_, totals.Errors);
  Out_.Write(",\"lines\":");
  PutDecimal(Out_, totals.Lines);
  WriteWarnings(Out_, totals.Warnings);
  Out_.Write("}}\n");
  Out_.Flush();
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
  if (info.Items && Files_) Out_.Write(",");
  Out_.Write(bytes);
  Files_ += info.Items;
  Out_.Flush();
}
