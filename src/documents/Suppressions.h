// Suppression comments: "// vorlane: ignore" hides the diagnostics of its
// line, or of the next line when the comment stands on a line of its own;
// "// vorlane: ignore[RULE,...]" hides only those rules; "// vorlane:
// ignore-file" and "// vorlane: ignore-file[RULE,...]" anywhere hide them in
// the whole file. To the game and every other tool they are comments.
#pragma once

#include "documents/Documents.h"

// The operations are the checker's (check/Checker.h): NoteSuppressionComment,
// called by the scanner for a comment whose text (after "//" and blanks)
// begins with "vorlane:", records the suppression in the current document;
// ApplySuppressions takes the diagnostics that the document's suppression
// comments hide out of its list, then, when the rule is on, reports every
// suppression comment that hid nothing, names no rule or cannot be read
// (unused-suppression).
