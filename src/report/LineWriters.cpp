#include "report/LineWriters.h"

#include <string>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Output.h"
#include "documents/Positions.h"
#include "report/Summary.h"

// --- text -------------------------------------------------------------------

void TTextWriter::ReportFile(const TFileReport& file) {
  if (file.Failure) {
    WriteFailureLine(file.Name, *file.Failure);
    return;
  }
  PrintDocumentErrors(*file.Document, *file.Written);
}

void TTextWriter::FinishFile(const TFileReport& file) {
  WriteFileSummaryLine(file);
  FlushOut();
}

void TTextWriter::FinishRun(const TRunTotals& totals) {
  WriteTotalLine(totals);
  FlushOut();
}

// --- gcc --------------------------------------------------------------------

void TGccWriter::ReportFile(const TFileReport& file) {
  if (file.Failure) {
    const TCheckFailure& failure = *file.Failure;
    std::string line(file.Name);
    line += ':' + std::to_string(failure.Line) + ": error: ";
    line += failure.Kind;
    line += ": ";
    line += failure.Message;
    WriteOutLine(line);
    return;
  }
  const char* text = file.Text.data();
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    TTextRange range = DiagnosticRange(*error, text);
    bool warning = error->Severity == TSeverity::Warning;
    std::string line(file.Name);
    line += ':' + std::to_string(range.Start.Line) + ':' + std::to_string(range.Start.Column) +
            (warning ? ": warning: " : ": error: ");
    line += ErrorMessage(*error);
    if (warning) {
      line += " [";
      line += DiagnosticCode(error->Kind);
      line += ']';
    }
    WriteOutLine(line);
    ++*file.Written;
  }
}

// --- github -----------------------------------------------------------------

namespace {

// Escapes a workflow command's message: '%', CR and LF.
std::string EscapeData(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '%': escaped += "%25"; break;
      case '\r': escaped += "%0D"; break;
      case '\n': escaped += "%0A"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Escapes a workflow command's property value: as a message, and ':' and ','.
std::string EscapeProperty(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : EscapeData(value)) {
    switch (c) {
      case ':': escaped += "%3A"; break;
      case ',': escaped += "%2C"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

void AddProperty(std::string& command, std::string_view name, std::string_view value) {
  command += command.back() == ' ' ? "" : ",";
  command += name;
  command += '=';
  command += EscapeProperty(value);
}

void AddProperty(std::string& command, std::string_view name, std::uint64_t value) {
  AddProperty(command, name, std::to_string(value));
}

void WriteErrorCommand(std::string command, std::string_view message) {
  command += "::";
  command += EscapeData(message);
  WriteOutLine(command);
}

// A plain line must not run over into a second one: a line break in a file
// name is written escaped, as in a command.
std::string OneLine(const std::string& line) {
  return line.find_first_of("\r\n") == std::string::npos ? line : EscapeData(line);
}

}  // namespace

void TGithubWriter::ReportFile(const TFileReport& file) {
  if (file.Failure) {
    std::string command = "::error ";
    AddProperty(command, "file", file.Name);
    AddProperty(command, "line", file.Failure->Line);
    AddProperty(command, "title", file.Failure->Kind);
    WriteErrorCommand(std::move(command), file.Failure->Message);
    return;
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
    WriteErrorCommand(std::move(command), ErrorMessage(*error));
    ++*file.Written;
  }
}

void TGithubWriter::FinishFile(const TFileReport& file) {
  WriteOutLine(OneLine(FileSummaryLine(file)));
  FlushOut();
}
