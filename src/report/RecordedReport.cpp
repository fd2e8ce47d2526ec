/*
 * Keeps each input's report in memory as an entry of Files_. ReportFile and FinishFile both go
 * through Open, so Files_.back() is the input being recorded until FinishFile closes it. TakeFiles
 * hands over the batch and leaves the list empty for the next one.
 */
#include "report/RecordedReport.h"

#include <utility>

#include "report/Summary.h"

// A failure after some diagnostics were recorded (memory ran out while
// reporting them) comes as a second report of the same input: the
// diagnostics recorded stay, as the lines a writer wrote would.
void TRecordingWriter::Open(const TFileReport& file) {
  if (Open_) return;
  TRecordedFile recorded;
  recorded.Name = file.Name;
  recorded.InnerName = file.InnerName;
  recorded.Replaces = file.Replaces;
  Files_.push_back(std::move(recorded));
  Open_ = true;
}

void TRecordingWriter::ReportFile(const TFileReport& file) {
  Open(file);
  TRecordedFile& recorded = Files_.back();
  if (file.Failure) {
    std::string message;
    PutFailureMessage([&message](std::string_view piece) { message += piece; }, Language_, *file.Failure);
    recorded.Failure = TRecordedFailure{std::string(file.Failure->Kind), std::move(message), file.Failure->Line};
    return;
  }
  recorded.Note = file.Note;
  const char* text = file.Text.data();
  TUtf16Cursor cursor;
  std::size_t cursorLine = SIZE_MAX;
  auto utf16 = [&](std::size_t lineOffset, std::size_t offset) {
    // The cursor only goes forward, so another line or an earlier offset restarts it. Four ASCII
    // bytes into a line, offset - lineOffset is 4 and the column 5.
    if (lineOffset != cursorLine || offset - lineOffset < cursor.Byte()) {
      cursorLine = lineOffset;
      cursor = TUtf16Cursor(file.Text.substr(lineOffset));
    }
    return cursor.UnitsBefore(offset - lineOffset) + 1;
  };
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    TRecordedDiagnostic diagnostic = RecordDiagnostic(*error, text, Language_);
    if (Utf16_) {
      diagnostic.Utf16Start = utf16(diagnostic.Range.StartLineOffset, diagnostic.Range.StartOffset);
      diagnostic.Utf16End = utf16(diagnostic.Range.EndLineOffset, diagnostic.Range.EndOffset);
    }
    recorded.Diagnostics.push_back(std::move(diagnostic));
    // Counted after the push, so that Errors(), which subtracts Warnings from the size, stays
    // right if the push throws.
    if (error->Severity == TSeverity::Warning) ++recorded.Warnings;
    ++*file.Written;
  }
}

void TRecordingWriter::FinishFile(const TFileReport& file) {
  // An input finished without a report still gets an entry.
  Open(file);
  Open_ = false;
  TRecordedFile& recorded = Files_.back();
  recorded.Lines = file.Lines;
  if (std::optional<TMapDescription> map = Maps_.Take(file.Name)) recorded.Map = std::move(map);
}

std::vector<TRecordedFile> TRecordingWriter::TakeFiles() {
  std::vector<TRecordedFile> files;
  files.swap(Files_);
  // Left set, the next report would use back() of an empty list.
  Open_ = false;
  return files;
}
