/*
 * Turns checked files into lines for TOutput in three forms: plain text, compiler-style lines and
 * workflow commands. A run without targets goes through ReportFile, which writes the replacement
 * note and then either the failure alone or the check note and the diagnostics; FinishFile and
 * FinishRun add the summary and the total. A run with targets goes through
 * TTextWriter::WriteMergedFile, which fixes the order of the lines and leaves their wording to
 * virtual methods. RecordDiagnostic brings a parse error into the form merged reports hold, so
 * both paths of the gcc and github writers share their line builders. Targets_ must point to the
 * target names before a merged file is written.
 */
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

// "NAME: note: checked in place of FILE", the line before the report of a
// map's natives checked in place of a file of the command line.
std::string ReplacementNote(std::string_view name, std::string_view replaces, const TLanguage& language) {
  // Both names are made visible here, so callers pass them raw.
  return VisibleText(name) + ": note: " + FillText(language, txReplacementNote, {{"file", VisibleText(replaces)}});
}

// Does nothing unless the file stands in for another, so ReportFile can call it first without a
// test.
void WriteReplacementNote(const TFileReport& file, TOutput& out, const TLanguage& language) {
  if (file.Replaces.empty()) return;
  out.WriteLine(ReplacementNote(file.Name, file.Replaces, language));
}

}  // namespace

// The checks of a map's script that its map's data left undone say so,
// before its diagnostics: "NAME: note: cannot check RULE: PART: WHY".
void TTextWriter::WriteCheckNote(std::string_view name, std::string_view note) {
  if (note.empty()) return;
  Out_.WriteLine(VisibleText(name) + ": note: " + VisibleText(note));
}

void TTextWriter::ReportFile(const TFileReport& file) {
  WriteReplacementNote(file, Out_, Language_);
  // A failure ends the report: Document is dereferenced only when there is none, and the check
  // note is left out as well.
  if (file.Failure) {
    WriteFailureLine(Out_, file.Name, *file.Failure, Language_);
    return;
  }
  WriteCheckNote(file.Name, file.Note);
  // Hands on the counter behind file.Written; the gcc and github writers, which loop over the
  // errors themselves, advance it line by line.
  PrintDocumentErrors(*file.Document, *file.Written, Out_, Language_);
}

void TTextWriter::FinishFile(const TFileReport& file) {
  // The name form is fixed here, since SummaryForm() is asked only for merged files; a writer with
  // another form has to override both, as TGithubWriter does.
  WriteFileSummaryLine(Out_, file, TNameForm::Visible, Language_);
  Out_.Flush();
}

void TTextWriter::FinishRun(const TRunTotals& totals) {
  WriteTotalLine(Out_, totals, Language_);
  Out_.Flush();
}

void TTextWriter::WriteNote(const TMergedFile& file, std::string_view replaces, const std::string& suffix) {
  Out_.WriteLine(ReplacementNote(file.Name, replaces, Language_) + suffix);
}

void TTextWriter::WriteDiagnostic(const TMergedFile& file, const TRecordedDiagnostic& diagnostic,
                                  const std::string& suffix) {
  Out_.WriteLine(DiagnosticLine(VisibleText(file.Name), diagnostic.TextLine, diagnostic.Severity, diagnostic.Kind,
                                diagnostic.Message) +
                 suffix);
}

void TTextWriter::WriteFailure(const TMergedFile& file, const TRecordedFailure& failure, const std::string& suffix) {
  // The TFailureView temporary lives until the end of the statement, so the failure it gives stays
  // valid while the line is built.
  Out_.WriteLine(FailureLine(file.Name, TFailureView(failure).Failure, Language_) + suffix);
}

// Notes come first, then diagnostics, then failures, with the summary last. Each suffix is worked
// out from the targets of its own line, so two lines of one file can end differently.
void TTextWriter::WriteMergedFile(const TMergedFile& file) {
  const std::vector<std::string>& names = *Targets_;
  for (const TMergedReplacement& note : file.Replacements)
    WriteNote(file, note.Replaces, TargetSuffix(Language_, names, file, note.Targets));
  // No suffix here: the merge keeps one check note for the file, without the targets that gave it.
  WriteCheckNote(file.Name, file.Note);
  for (const TMergedDiagnostic& diagnostic : file.Diagnostics)
    WriteDiagnostic(file, *diagnostic.Diagnostic, TargetSuffix(Language_, names, file, diagnostic.Targets));
  for (const TMergedFailure& failure : file.Failures)
    WriteFailure(file, *failure.Failure, TargetSuffix(Language_, names, file, failure.Targets));
  WriteFileSummaryLine(Out_, file.Summary(), SummaryForm(), Language_);
  Out_.Flush();
}

void TTextWriter::FinishMergedRun(const TRunTotals& totals, const std::vector<TRunTotals>& targets) {
  WriteTotalLine(Out_, totals, Language_);
  // Totals and names are matched by position, so `targets` must follow the order of *Targets_ and
  // be no longer than it.
  for (std::size_t target = 0; target < targets.size(); ++target)
    WriteTargetTotalLine(Out_, targets[target], (*Targets_)[target], Language_);
  Out_.Flush();
}

// --- gcc --------------------------------------------------------------------

namespace {

// "NAME:LINE:COLUMN: error: MESSAGE", a warning "...: warning: MESSAGE [RULE]".
// "NAME:LINE:COLUMN: error: MESSAGE [RULE]", and a suggestion as a note at
// the same place on the line after, as compilers give them (`suffix` goes
// after the rule's name: a merged report's targets, which the note shares).
std::string GccLine(const std::string& name, const TRecordedDiagnostic& diagnostic, const std::string& suffix = {}) {
  const bool warning = diagnostic.Severity == TSeverity::Warning;
  const std::string place =
      name + ':' + std::to_string(diagnostic.Range.Start.Line) + ':' + std::to_string(diagnostic.Range.Start.Column);
  std::string line = place + (warning ? ": warning: " : ": error: ");
  line += diagnostic.Message;
  line += " [";
  line += DiagnosticCode(diagnostic.Kind);
  line += ']';
  line += suffix;
  // The suffix is already on the first line, so the note goes out without it. Both lines form one
  // string, which the callers pass to WriteLine in a single call.
  if (!diagnostic.Fix.Hint.empty()) {
    line += '\n';
    line += place;
    line += ": note: ";
    line += diagnostic.Fix.Hint;
  }
  return line;
}

}  // namespace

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
    // The message arrives in pieces and each goes straight to Out_, so no string holds the whole
    // of it here.
    PutFailureMessage([this](std::string_view piece) { PutVisible(Out_, piece); }, Language_, failure);
    Out_("\n");
    return;
  }
  WriteCheckNote(file.Name, file.Note);
  // Leaves before VisibleText builds a name that no line would use.
  if (!file.Document->FirstError) return;
  const std::string name = VisibleText(file.Name);
  const char* text = file.Text.data();
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    Out_.WriteLine(GccLine(name, RecordDiagnostic(*error, text, Language_)));
    // Counted after the line is handed over, so if building or writing a line throws, the counter
    // holds the lines passed on before it.
    ++*file.Written;
  }
}

void TGccWriter::WriteDiagnostic(const TMergedFile& file, const TRecordedDiagnostic& diagnostic,
                                 const std::string& suffix) {
  Out_.WriteLine(GccLine(VisibleText(file.Name), diagnostic, suffix));
}

// A recorded failure holds its message as finished text, so the line is joined as one string, with
// the suffix at its end. There is a line but no column: "a.j:12: error: KIND: MESSAGE".
void TGccWriter::WriteFailure(const TMergedFile& file, const TRecordedFailure& failure, const std::string& suffix) {
  Out_.WriteLine(VisibleText(file.Name) + ":" + std::to_string(failure.Line) + ": error: " + failure.Kind + ": " +
                 VisibleText(failure.Message) + suffix);
}

// --- github -----------------------------------------------------------------

namespace {

// Appends what a Put... function puts to a string.
struct TAppend {
  // A reference, so a TAppend must not outlive its string.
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

// The number becomes decimal text and takes the same path, separator included.
void AddProperty(std::string& command, std::string_view name, std::uint64_t value) {
  AddProperty(command, name, std::to_string(value));
}

// Takes the command by value, so callers move theirs in and it grows in place. Properties must all
// be added before this call: "::" closes their list, and what follows is the message, escaped by
// PutGithubData instead of PutGithubProperty.
void WriteErrorCommand(TOutput& out, std::string command, std::string_view message) {
  command += "::";
  PutGithubData(TAppend{command}, message);
  out.WriteLine(command);
}

// The command has only a title, so both names stand in the message. They go in raw, because
// WriteErrorCommand escapes the whole text, suffix included.
void WriteNoteCommand(TOutput& out, std::string_view name, std::string_view replaces, const std::string& suffix,
                      const TLanguage& language) {
  std::string command = "::notice ";
  AddProperty(command, "title", "map-natives");
  WriteErrorCommand(out, std::move(command),
                    FillText(language, txReplacementNotice, {{"name", name}, {"file", replaces}}) + suffix);
}

// For a range from 3:5 to 3:9 in a.j, an error begins "::error
// file=a.j,line=3,col=5,endLine=3,endColumn=9,title=".
void WriteDiagnosticCommand(TOutput& out, std::string_view name, const TRecordedDiagnostic& diagnostic,
                            const std::string& suffix) {
  std::string command = diagnostic.Severity == TSeverity::Warning ? "::warning " : "::error ";
  AddProperty(command, "file", name);
  AddProperty(command, "line", diagnostic.Range.Start.Line);
  AddProperty(command, "col", diagnostic.Range.Start.Column);
  AddProperty(command, "endLine", diagnostic.Range.End.Line);
  AddProperty(command, "endColumn", diagnostic.Range.End.Column);
  AddProperty(command, "title", DiagnosticCode(diagnostic.Kind));
  // The chosen string is a temporary that lives until the call returns, which keeps the
  // string_view parameter valid.
  WriteErrorCommand(out, std::move(command), suffix.empty() ? diagnostic.Message : diagnostic.Message + suffix);
}

}  // namespace

void TGithubWriter::ReportFile(const TFileReport& file) {
  if (!file.Replaces.empty()) WriteNoteCommand(Out_, file.Name, file.Replaces, {}, Language_);
  // Writes by hand the properties that WriteFailure adds with AddProperty, in the same order, so a
  // change to one belongs in the other too.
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
  WriteCheckNote(file.Name, file.Note);
  const char* text = file.Text.data();
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    WriteDiagnosticCommand(Out_, file.Name, RecordDiagnostic(*error, text, Language_), {});
    ++*file.Written;
  }
}

// Overridden for the GithubPlain name form, the one SummaryForm() gives for merged files.
void TGithubWriter::FinishFile(const TFileReport& file) {
  WriteFileSummaryLine(Out_, file, TNameForm::GithubPlain, Language_);
  Out_.Flush();
}

// Reached from ReportFile and, being virtual, from TTextWriter::WriteMergedFile, so both paths
// give a notice instead of a plain line.
void TGithubWriter::WriteCheckNote(std::string_view name, std::string_view note) {
  if (note.empty()) return;
  std::string command = "::notice ";
  AddProperty(command, "file", name);
  AddProperty(command, "title", "map-data");
  WriteErrorCommand(Out_, std::move(command), std::string(name) + ": " + std::string(note));
}

void TGithubWriter::WriteNote(const TMergedFile& file, std::string_view replaces, const std::string& suffix) {
  WriteNoteCommand(Out_, file.Name, replaces, suffix, Language_);
}

void TGithubWriter::WriteDiagnostic(const TMergedFile& file, const TRecordedDiagnostic& diagnostic,
                                    const std::string& suffix) {
  WriteDiagnosticCommand(Out_, file.Name, diagnostic, suffix);
}

void TGithubWriter::WriteFailure(const TMergedFile& file, const TRecordedFailure& failure, const std::string& suffix) {
  std::string command = "::error ";
  AddProperty(command, "file", file.Name);
  AddProperty(command, "line", failure.Line);
  AddProperty(command, "title", failure.Kind);
  // The suffix is joined to the message first, so that both are escaped together.
  WriteErrorCommand(Out_, std::move(command), failure.Message + suffix);
}
