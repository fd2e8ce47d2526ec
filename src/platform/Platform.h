// What differs by operating system: opening a file by its name as typed,
// the text of a system error, a file's full path, and the last-resort
// report of a failure that ends the run.
#pragma once

#include <cstdio>
#include <string>

// Opens a file for reading in binary mode. The name is the command-line
// argument as typed (UTF-8 on Windows). Answers null and sets `error` to the
// system's error number when it cannot be opened (a directory included).
std::FILE* OpenFileForReading(const char* name, int& error);

// The operating system's text for an error number of OpenFileForReading or
// of reading.
std::string SystemErrorText(int error);

// The file's full path, for failure messages; the name unchanged when it
// cannot be made absolute.
std::string FullPath(const char* name);

// The last-resort report of a failure: a message box captioned "Vorlane" on
// Windows, standard error elsewhere.
void ShowFailure(const char* kind, const char* message);

// Standard input and output for the language server: both in binary mode
// (no line-ending translation); reading what is there, at least one byte,
// waiting for it (answers 0 at the end of input, -1 on an error); and
// whether input is waiting to be read, without waiting.
void UseBinaryStandardStreams();
long ReadStandardInput(char* buffer, unsigned long size);
bool StandardInputPending();
