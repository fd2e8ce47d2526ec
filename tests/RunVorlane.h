// Runs the built `vorlane` executable as a child process, for the tests that
// check the program from the outside: what it prints, its exit status, and
// how it behaves when its standard output cannot be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Where the child's standard output goes.
enum class TStdout {
  Capture,     // a pipe read into TRunResult::Stdout
  DevFull,     // /dev/full: every write fails with ENOSPC (not on Windows)
  ClosedPipe,  // a pipe whose reading end is already closed: every write fails
  Merged,      // the pipe of Capture, with standard error into it too (in the order written)
};

struct TRunResult {
  std::string Stdout;
  std::string Stderr;
  int Status = -1;  // exit status as a POSIX shell sees it (0 to 255), or -1 when the process did not exit normally
  std::int64_t RawStatus = -1;  // as the system gives it: on Windows the whole 32-bit exit code
  int Signal = 0;   // the signal that ended it, if any
  bool TimedOut = false;
};

// Runs vorlane with `args` in the working directory `workDir` and waits for it
// to finish. Standard error is always captured. A run that takes longer than
// `timeoutSeconds` is killed and reported as TimedOut (with whatever output it
// had produced by then). Throws std::runtime_error when the process cannot be
// started; a failure to enter `workDir` shows as exit status 126, a failure
// to execute the program as 127.
TRunResult RunVorlane(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                      TStdout stdoutMode = TStdout::Capture, int timeoutSeconds = 60);
