/*
 * Maps each diagnostic kind to a constant entry holding its code, its description and whether any
 * check raises it. The lookup indexes the table directly by the kind's numeric value, so the rows
 * must stand in exactly the order of TErrorKind: a kind inserted in the middle of the enum needs
 * its row at the same position, or the later kinds answer with their neighbours' codes. The table
 * is built at compile time and nothing changes it afterwards.
 */
#include "documents/DiagnosticCodes.h"

namespace {

// Indexed by TErrorKind.
constexpr TDiagnosticKindInfo KindInfos[DiagnosticKindCount] = {
    {"invalid-character", "A character that cannot appear in a script", true},
    {"numeral-identifier", "An identifier that begins with a numeral", false},
    {"expected", "A token other than the one the grammar requires", true},
    {"unexpected", "A token that cannot start or continue anything here", true},
    {"document-has-errors", "A document with errors", false},
    {"already-declared", "A name declared twice", true},
    {"wrong-identifier-kind", "A name of the wrong kind (type, variable or function)", true},
    {"undeclared-identifier", "A name that is not declared", true},
    {"constant-needs-init", "A constant without an initial value", true},
    {"unexpected-identifier", "A declared name where it cannot stand", true},
    {"parameter-count", "A call with the wrong number of arguments", true},
    {"return-mismatch", "A return with a value where none is returned, or without one where one is", true},
    {"single-equals", "A single equal sign used as a comparison", true},
    {"exitwhen-outside-loop", "An exitwhen outside a loop", true},
    {"invalid-float", "A malformed real number", true},
    {"invalid-hex", "A malformed hexadecimal number", true},
    {"invalid-octal", "A malformed octal number", true},
    {"rawid-not-terminated", "A raw id without its closing quote", true},
    {"rawid-size", "A raw id whose length is neither 1 nor 4", true},
    {"string-not-terminated", "A string without its closing quote", true},
    {"invalid-escape", "An escape sequence that strings do not have", true},
    {"late-local", "A local declaration after the first statement of a function", true},
    {"arithmetic-type", "Arithmetic on a type that has none", true},
    {"type-mismatch", "A value of a type that does not convert to the required one", true},
    {"logic-type", "A logic operation on a type that is not boolean", true},
    {"used-in-own-declaration", "A variable used in its own initial value", true},
    {"used-before-init", "A variable used before it is given a value", true},
    {"variable-not-constant", "A variable that is not constant", false},
    {"user-function-in-globals", "A call of a script's own function in the globals block", true},
    {"array-initialized", "An array variable with an initial value", true},
    {"function-not-constant", "A function that is not constant", false},
    {"unknown", "An unknown error", false},
    {"assign-in-constant-function", "An assignment to a global variable in a constant function", true},
    {"not-an-array", "An index on a variable that is not an array", true},
    {"is-an-array", "An array variable used without an index", true},
    {"code-array", "An array of type code", true},
    {"constant-local", "A local variable declared constant", true},
    {"code-with-parameters", "A function with parameters passed as code", true},
    {"recursive-in-locals", "A recursive call in a local declaration", true},
    {"call-without-parens", "A function call without its parameter list", true},
};

}  // namespace

// Answers a reference into the static table, so the result stays valid for the whole run and
// callers need neither copy nor release it. The array's declared size rejects surplus rows at
// compile time, but a missing row would compile and leave the last entry with an empty code.
const TDiagnosticKindInfo& DiagnosticKindInfo(TErrorKind kind) {
  // TErrorKind is stored in an unsigned byte, so checking the upper bound is enough. The last
  // kind, ekCallWithoutParens, is 39 and the count 40: 39 reads its own row, while a stray 40 or
  // 200 falls back to row 31, ekUnknown.
  return kind < DiagnosticKindCount ? KindInfos[kind] : KindInfos[ekUnknown];
}
