#include "report/JsonWriter.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/MergedReport.h"
#include "report/PutText.h"
#include "report/Summary.h"

namespace {

constexpr int SchemaVersion = 1;

// A diagnostic's object (WriteDiagnostic). Its message and its fix are made
// first (recorded): once writing starts, nothing is allocated, so running out of memory never leaves half an
// object (nor unwinds through the JSON library, which cannot take it).
// A warning says so in "severity"; an error has no such field, as before
// rules had severities. In a run with targets, a diagnostic of only some of
// the run's targets names them in "targets".
// A position's "line", "column", "endLine" and "endColumn" members, after
// the member before them.
void WriteRange(TOutput& out, const TTextRange& range) {
  out(",\"line\":");
  PutDecimal(out, range.Start.Line);
  out(",\"column\":");
  PutDecimal(out, range.Start.Column);
  out(",\"endLine\":");
  PutDecimal(out, range.End.Line);
  out(",\"endColumn\":");
  PutDecimal(out, range.End.Column);
}

// A suggestion: "hint" and the edits of its fix.
void WriteFix(TOutput& out, const TDiagnosticFix& fix, const TTextRange& range) {
  out(",\"hint\":");
  PutJsonString(out, fix.Hint);
  out(",\"fixes\":[");
  for (std::size_t i = 0; i < fix.Edits.size(); ++i) {
    out(i ? ",{\"replacement\":" : "{\"replacement\":");
    PutJsonString(out, fix.Edits[i].Replacement);
    WriteRange(out, EditRange(range, fix.Edits[i].Place));
    out("}");
  }
  out("]");
}

void WriteDiagnostic(TOutput& out, const TRecordedDiagnostic& diagnostic, bool first, const std::string* targets = nullptr) {
  const TTextRange& range = diagnostic.Range;
  out(first ? "{\"code\":" : ",\n {\"code\":");
  PutJsonString(out, DiagnosticCode(diagnostic.Kind));
  if (diagnostic.Severity == TSeverity::Warning) out(",\"severity\":\"warning\"");
  out(",\"message\":");
  PutJsonString(out, diagnostic.Message);
  WriteRange(out, range);
  if (!diagnostic.Fix.Hint.empty()) WriteFix(out, diagnostic.Fix, range);
  if (targets) out(*targets);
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
    Out_.Write("],\"failure\":");
    WriteFailure(*file.Failure, {});
    return;
  }
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    WriteDiagnostic(Out_, RecordDiagnostic(*error, file.Text.data(), Language_), Diagnostics_ == 0);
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
  WriteCounts(file.Failure != nullptr, file.Lines, file.Errors(), file.Warnings);
  // A map's script: what the map says of itself.
  if (const std::optional<TMapDescription> map = Maps_.Take(file.Name)) {
    Out_.Write(",\"map\":");
    PutMapDescription(Out_, *map);
  }
  Out_.Write("}");
  Out_.Flush();
}

// The failure's object: kind, message, line, and `targets` (a member, or
// empty for none).
void TJsonWriter::WriteFailure(const TCheckFailure& failure, std::string_view targets) {
  Out_.Write("{\"kind\":");
  PutJsonString(Out_, failure.Kind);
  Out_.Write(",\"message\":");
  Out_("\"");
  PutFailureMessage([this](std::string_view piece) { PutJsonStringBody(Out_, piece); }, Language_, failure);
  Out_("\"");
  Out_.Write(",\"line\":");
  PutDecimal(Out_, failure.Line);
  if (!targets.empty()) Out_.Write(targets);
  Out_.Write("}");
}

// A file's counts after its diagnostics: lines (null when it failed), errors
// and, when there are some, warnings.
void TJsonWriter::WriteCounts(bool failed, std::uint64_t lines, std::uint64_t errors, std::uint64_t warnings) {
  Out_.Write(",\"lines\":");
  if (failed)
    Out_.Write("null");
  else
    PutDecimal(Out_, lines);
  Out_.Write(",\"errors\":");
  PutDecimal(Out_, errors);
  WriteWarnings(Out_, warnings);
}

// The totals object up to its warnings, left open.
void TJsonWriter::WriteTotals(const TRunTotals& totals) {
  Begin();
  Out_.Write(Files_ ? "\n],\"totals\":{\"files\":" : "],\"totals\":{\"files\":");
  PutDecimal(Out_, totals.Files);
  Out_.Write(",\"errors\":");
  PutDecimal(Out_, totals.Errors);
  Out_.Write(",\"lines\":");
  PutDecimal(Out_, totals.Lines);
  WriteWarnings(Out_, totals.Warnings);
}

void TJsonWriter::FinishRun(const TRunTotals& totals) {
  WriteTotals(totals);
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

// --- a run with targets -------------------------------------------------------

namespace {

// ",\"targets\":[\"a\",\"b\"]" for a part of only some of the run's
// targets; empty for every one of them.
std::string TargetsMember(const std::vector<std::string>& names, const TMergedFile& file, TTargetMask targets) {
  if (file.AllTargets(targets)) return {};
  std::string member = ",\"targets\":[";
  std::string list = TargetNames(names, targets, "\",\"");
  member += "\"" + list + "\"]";
  return member;
}

void WriteErrorsAndWarnings(TOutput& out, std::uint64_t errors, std::uint64_t warnings) {
  out.Write("\"errors\":");
  PutDecimal(out, errors);
  out.Write(",\"warnings\":");
  PutDecimal(out, warnings);
}

}  // namespace

void TJsonWriter::WriteMergedFile(const TMergedFile& file) {
  const std::vector<std::string>& names = *Targets_;
  TFileReport view;
  view.Name = file.Name;
  view.InnerName = file.InnerName;
  // The file it stands for, when every target checked it in place of the same one.
  if (file.Replacements.size() == 1 && file.Replacements.front().Targets == file.Targets)
    view.Replaces = file.Replacements.front().Replaces;
  OpenFile(view);
  FileOpen_ = false;
  bool first = true;
  for (const TMergedDiagnostic& diagnostic : file.Diagnostics) {
    const std::string targets = TargetsMember(names, file, diagnostic.Targets);
    WriteDiagnostic(Out_, *diagnostic.Diagnostic, first, &targets);
    first = false;
  }
  Out_.Write("],\"failure\":");
  if (file.Failures.empty()) {
    Out_.Write("null");
  } else {
    const TMergedFailure& failure = file.Failures.front();
    WriteFailure(TFailureView(*failure.Failure).Failure, TargetsMember(names, file, failure.Targets));
  }
  if (!file.Note.empty()) {
    Out_.Write(",\"note\":");
    PutJsonString(Out_, file.Note);
  }
  WriteCounts(file.Failed, file.Lines, file.Errors(), file.Warnings);
  // Each target's verdict on the file.
  Out_.Write(",\"targets\":{");
  for (const auto& [target, source] : file.Sources) {
    Out_.Write(target == file.Sources.front().first ? "" : ",");
    PutJsonString(Out_, names[target]);
    Out_.Write(":{");
    WriteErrorsAndWarnings(Out_, source->Errors(), source->Warnings);
    if (!source->Replaces.empty()) {
      Out_.Write(",\"replaces\":");
      PutJsonString(Out_, source->Replaces);
    }
    if (source->Failure) {
      Out_.Write(",\"failure\":");
      PutJsonString(Out_, source->Failure->Kind);
    }
    Out_.Write("}");
  }
  Out_.Write("}");
  if (file.Map) {
    Out_.Write(",\"map\":");
    PutMapDescription(Out_, *file.Map);
  }
  Out_.Write("}");
  Out_.Flush();
}

void TJsonWriter::FinishMergedRun(const TRunTotals& totals, const std::vector<TRunTotals>& targets) {
  WriteTotals(totals);
  Out_.Write(",\"targets\":{");
  for (std::size_t target = 0; target < targets.size(); ++target) {
    Out_.Write(target ? "," : "");
    PutJsonString(Out_, (*Targets_)[target]);
    Out_.Write(":{\"files\":");
    PutDecimal(Out_, targets[target].Files);
    Out_.Write(",");
    WriteErrorsAndWarnings(Out_, targets[target].Errors, targets[target].Warnings);
    Out_.Write(",\"lines\":");
    PutDecimal(Out_, targets[target].Lines);
    Out_.Write("}");
  }
  Out_.Write("}}}\n");
  Out_.Flush();
}
