// Generators of hostile inputs for the complexity benchmarks: texts of a
// requested size whose cost must grow linearly with their size, whatever
// they hold.
#pragma once

#include <cstddef>
#include <string>

// A diagnostic every few bytes, of several kinds: bad numbers, raw ids of the
// wrong size, invalid characters, stray identifiers, undeclared names and
// type mismatches inside a function.
std::string ManyDiagnosticsText(std::size_t bytes);
// `$` only: one "Invalid hex number" per byte.
std::string DollarsText(std::size_t bytes);
// Huge single tokens and lines: one identifier, one comment, one string
// literal, each as long as the text.
std::string HugeIdentifierText(std::size_t bytes);
std::string HugeCommentText(std::size_t bytes);
std::string HugeStringText(std::size_t bytes);
// Line breaks only (mixed LF, CR and CR LF).
std::string LineBreaksText(std::size_t bytes);
// For the multiplayer and leak warnings (checked with every warning on):
// functions of local-player branches nested 900 deep, alternating == and
// != with an else; functions of a thousand leaking locals and a thousand
// returns in local branches; one function of statements without end that
// leak, kill in local branches (on a global set at the end) and call the
// function itself.
std::string DeepLocalBranchesText(std::size_t bytes);
std::string LeakingLocalsText(std::size_t bytes);
std::string LongLocalFunctionText(std::size_t bytes);
// A diagnostic and a file-wide suppression comment (of another rule) on
// every line: each diagnostic is tested against the file's suppressions.
std::string FileSuppressionsText(std::size_t bytes);
// Natives of 5000 names of one length and a script that calls, on every
// line, a distinct undeclared name one edit from one of them: each asks for
// a suggestion among all of them, until the file's work for suggestions is
// spent.
std::string SuggestionNativesText();
std::string NearNamesText(std::size_t bytes);
