// The command-line driver: reads the options, checks every file named on the
// command line, in order, through CheckInputs with the writer of the chosen
// format, and answers the process exit status.
#pragma once

// Runs the whole check; answers the exit status (0, 1 or -1). A failure that
// escapes the per-file handling is shown with ShowFailure.
int RunChecker(int argc, const char* const* argv);
