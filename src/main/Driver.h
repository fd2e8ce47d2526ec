// The command-line driver: checks every file named on the command line, in
// order, prints each file's diagnostics and summary line and the total line,
// and answers the process exit status.
#pragma once

// Runs the whole check; answers the exit status (0, 1 or -1). A failure that
// escapes the per-file handling is shown with ShowFailure.
int RunChecker(int argc, const char* const* argv);

