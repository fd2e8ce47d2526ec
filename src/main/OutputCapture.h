// Standard output sent into a temporary file for a while, so that a report
// written by a writer can be taken as bytes (a fragment) and joined to the
// run's report later, in order. The writers write to standard output
// unbuffered, so everything they wrote is in the file once they flushed.
#pragma once

#include <cstdio>
#include <string>

class TOutputCapture {
 public:
  // Makes the file, in the folder TMPDIR names (an absolute path) or else
  // the system's temporary folder; fails ("EOutputError") when it cannot.
  TOutputCapture();
  ~TOutputCapture();
  TOutputCapture(const TOutputCapture&) = delete;
  TOutputCapture& operator=(const TOutputCapture&) = delete;

  // Standard output into the file, from its start.
  void Start();
  // Whether standard output goes into the file now.
  bool Started() const { return Started_; }
  // A failure to write standard output while it goes into the file, told
  // as what it is: "Cannot write the report to a temporary file in DIR".
  [[noreturn]] static void FailWriting(const std::string& message);
  // Standard output back where it went before; answers the bytes written
  // since Start.
  std::string Stop();

 private:
  std::FILE* File_ = nullptr;
  int Saved_ = -1;  // the descriptor standard output had
  bool Started_ = false;
};
