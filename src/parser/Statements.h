// The parser state, the document loop, declarations and statements.
#pragma once

#include "types/Scopes.h"

// Parses one whole document opened for scanning; returns at ttEnd.
void ParseDocument(TScope& scope);

// Puts the parser state back to its values outside any document (after a
// parse that a failure cut short).
void ResetParserState();
