/*
 * Gives each token kind its display name, looked up by the kind's value.
 */
#include "scanner/Tokens.h"

// The order must follow TTokenKind exactly, since the value is the index: ttAssign is 20 and finds
// "assignment". A kind added to the enum needs its text at the same place here.
const char* const TokenKindNames[TokenKindCount] = {
  "none", "expression", "newline", "end", "identifier", "number",
  "octal number", "floating point", "hex number", "raw id", "string", "colon",
  "comma", "semicolon", "opening curly bracket", "closing curly bracket",
  "opening parenthesis", "closing parenthesis", "opening square bracket",
  "closing square bracket", "assignment", "equal", "not equal", "less",
  "less or equal", "greater", "greater or equal", "addition", "subtraction",
  "division", "multiplication", "globals", "endglobals", "function",
  "endfunction", "null", "true", "false", "takes", "returns", "nothing",
  "constant", "native", "type", "extends", "array", "set", "call", "and",
  "not", "or", "return", "local", "if", "endif", "then", "else", "elseif",
  "loop", "endloop", "exitwhen", "debug",
};

// The unsigned parameter turns a negative value into a large one, so a single comparison covers
// both ends of the range.
const char* TokenKindName(unsigned kind) {
  return kind < TokenKindCount ? TokenKindNames[kind] : TokenKindNames[ttNone];
}
