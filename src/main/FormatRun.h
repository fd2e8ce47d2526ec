// `vorlane format`: lays out scripts in place (or checks, or shows as a
// diff, what it would change), one line per file it changes or cannot
// format. The paths are files and folders searched as a project run
// searches them (the project's patterns, never its natives, never a map
// archive, a map folder's war3map.j only when asked); none: the project's
// scripts; "-": standard input to standard output.
#pragma once

#include "documents/Language.h"
#include "documents/Output.h"
#include "main/Options.h"

// Answers the exit status: 0, 1 when --check found a file to format, 255
// when a file could not be formatted; -1 when the command line or the
// project file cannot be used (said on standard error).
int RunFormat(const TOptions& options, TOutput& out, const TLanguage& language);
