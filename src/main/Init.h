// `vorlane init`: writes a vorlane.toml for the folder it runs in, with the
// natives files found below it (project/NativesSearch.h), the game profile,
// the recommended warnings and the files a project checks; prints what it
// wrote and the next command. An existing vorlane.toml is never replaced,
// and nothing is written anywhere but that one new file in the current
// folder (not in the root folder of the system).
#pragma once

#include <string>

#include "documents/Language.h"
#include "project/NativesSearch.h"

class TOutput;

// The project file's text for what was found in the folder.
std::string InitProjectText(const TFoundNatives& found);

// Runs init in the current folder; answers the exit status: 0 when the file
// was written, 1 when a vorlane.toml is there already or it cannot be
// written (one line on standard error says why). What it prints is in the
// language given; the file it writes is the same in every language.
int RunInit(TOutput& out, const TLanguage& language);
