// The documentation of a rule as a file an editor can open, for the link
// (codeDescription) of each diagnostic: what `vorlane --explain RULE` prints,
// written once per version into the user's cache folder
// ($XDG_CACHE_HOME/vorlane, ~/.cache/vorlane, or %LOCALAPPDATA%\vorlane).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The user's cache folder for them: $XDG_CACHE_HOME/vorlane, else
// ~/.cache/vorlane ($HOME), on Windows %LOCALAPPDATA%\vorlane; a variable
// that is not an absolute path is ignored. Empty when there is none.
std::filesystem::path RuleDocumentCacheFolder();

class TLanguage;

// The file: URI of the rule's documentation in the language given (RULE.txt
// in English, RULE.TAG.txt in another), written on first use; empty when it
// cannot be written (no cache folder, a read-only disk).
std::string RuleDocumentUri(std::string_view rule, const TLanguage& language);
