#include "report/LineWriters.h"

#include <string>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "documents/VisibleText.h"
#include "report/PutText.h"
#include "report/Summary.h"

// --- text -------------------------------------------------------------------

namespace {

// A map's natives checked in place of a file of the command line say so,
// before their report: "NAME: note: checked in place of FILE".
void WriteReplacementNote(const TFileReport& file, TOutput& out, const TLanguage& language) {
  if (file.Replaces.empty()) return;
  out.WriteLine(VisibleText(file.Name) + ": note: " +
                FillText(language, txReplacementNote, {{"file", VisibleText(file.Replaces)}}));
}

// The checks of a map's script that its map's data left undone say so,
// before its diagnostics: "NAME: note: cannot check RULE: PART: WHY".
void WriteCheckNote(const TFileReport& file, TOutput& out) {
  if (file.Note.empty()) return;
  out.WriteLine(VisibleText(file.Name) + ": note: " + VisibleText(file.Note));
}

}  // namespace

void TTextWriter::ReportFile(const TFileReport& file) {
  WriteReplacementNote(file, Out_, Language_);
  if (file.Failure) {
    WriteFailureLine(Out_, file.Name, *file.Failure, Language_);
    return;
  }
  WriteCheckNote(file, Out_);
  PrintDocumentErrors(*file.Document, *file.Written, Out_, Language_);
}

void TTextWriter::FinishFile(const TFileReport& file) {
  WriteFileSummaryLine(Out_, file, TNameForm::Visible, Language_);
  Out_.Flush();
}

void TTextWriter::FinishRun(const TRunTotals& totals) {
  WriteTotalLine(Out_, totals, Language_);
  Out_.Flush();
}

// --- gcc --------------------------------------------------------------------

void TGccWriter::ReportFile(const TFileReport& file) {
  WriteReplacementNote(file, Out_, Language_);
  if (file.Failure) {
    // Written piece by piece: a failure (running out of memory too) is
    // always reported.
    const TCheckFailure& failure = *file.Failure;
    PutVisible(Out_, file.Name);
    Out_(":");
    PutDecimal(Out_, failure.Line);
    Out_(": error: ");
    Out_(failure.Kind);
    Out_(": ");
    PutFailureMessage([this](std::string_view piece) { PutVisible(Out_, piece); }, Language_, failure);
    Out_("\n");
    return;
  }
  WriteCheckNote(file, Out_);
  if (!file.Document->FirstError) return;
  const std::string name = VisibleText(file.Name);
  const char* text = file.Text.data();
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    TTextRange range = DiagnosticRange(*error, text);
    bool warning = error->Severity == TSeverity::Warning;
    std::string line(name);
    line += ':' + std::to_string(range.Start.Line) + ':' + std::to_string(range.Start.Column) +
            (warning ? ": warning: " : ": error: ");
    line += ErrorMessage(*error, Language_);
    if (warning) {
      line += " [";
      line += DiagnosticCode(error->Kind);
      line += ']';
    }
    Out_.WriteLine(line);
    ++*file.Written;
  }
}

// --- github -----------------------------------------------------------------

namespace {

// Appends what a Put... function puts to a string.
struct TAppend {
  std::string& To;
  void operator()(std::string_view piece) const { To += piece; }
};

// A property after the ones before it; the first follows the command's
// name, which holds no '=' (a value may itself end with a blank).
void AddProperty(std::string& command, std::string_view name, std::string_view value) {
  command += command.find('=') == std::string::npos ? "" : ",";
  command += name;
  command += '=';
  PutGithubProperty(TAppend{command}, value);
}

void AddProperty(std::string& command, std::string_view name, std::uint64_t value) {
  AddProperty(command, name, std::to_string(value));
}

void WriteErrorCommand(TOutput& out, std::string command, std::string_view message) {
  command += "::";
  PutGithubData(TAppend{command}, message);
  out.WriteLine(command);
}

}  // namespace

void TGithubWriter::ReportFile(const TFileReport& file) {
  if (!file.Replaces.empty()) {
    std::string command = "::notice ";
    AddProperty(command, "title", "map-natives");
    WriteErrorCommand(Out_, std::move(command),
                      FillText(Language_, txReplacementNotice, {{"name", file.Name}, {"file", file.Replaces}}));
  }
  if (file.Failure) {
    // Written piece by piece, as in the other line formats.
    Out_("::error file=");
    PutGithubProperty(Out_, file.Name);
    Out_(",line=");
    PutDecimal(Out_, file.Failure->Line);
    Out_(",title=");
    PutGithubProperty(Out_, file.Failure->Kind);
    Out_("::");
    PutFailureMessage([this](std::string_view piece) { PutGithubData(Out_, piece); }, Language_, *file.Failure);
    Out_("\n");
    return;
  }
  if (!file.Note.empty()) {
    std::string command = "::notice ";
    AddProperty(command, "file", file.Name);
    AddProperty(command, "title", "map-data");
    WriteErrorCommand(Out_, std::move(command), std::string(file.Name) + ": " + std::string(file.Note));
  }
  const char* text = file.Text.data();
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    TTextRange range = DiagnosticRange(*error, text);
    std::string command = error->Severity == TSeverity::Warning ? "::warning " : "::error ";
    AddProperty(command, "file", file.Name);
    AddProperty(command, "line", range.Start.Line);
    AddProperty(command, "col", range.Start.Column);
    AddProperty(command, "endLine", range.End.Line);
    AddProperty(command, "endColumn", range.End.Column);
    AddProperty(command, "title", DiagnosticCode(error->Kind));
    WriteErrorCommand(Out_, std::move(command), ErrorMessage(*error, Language_));
    ++*file.Written;
  }
}

void TGithubWriter::FinishFile(const TFileReport& file) {
  WriteFileSummaryLine(Out_, file, TNameForm::GithubPlain, Language_);
  Out_.Flush();
}
