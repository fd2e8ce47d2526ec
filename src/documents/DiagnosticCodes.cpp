/*
 * Holds the built-in table of rule kinds and answers two questions about it: which row belongs to
 * a kind, and which kind belongs to a code. The table is laid out so that a kind's number is its
 * row, which makes the first question a bounds check and an array index. For the second, a smaller
 * list of code and kind pairs is derived from the same rows and sorted by code while the program
 * is compiled, then searched by halving. Both tables are constants, so lookups need no set-up
 * call, change nothing and can run in any order.
 */
#include "documents/DiagnosticCodes.h"

#include <algorithm>
#include <array>

namespace {

using enum TSeverity;
using enum TRuleProfiles;

// Indexed by TErrorKind.
constexpr TDiagnosticKindInfo KindInfos[DiagnosticKindCount] = {
    {"invalid-character", "A character that cannot appear in a script", true, Error, false, Both, false,
     "Bytes outside the language (such as '%', '@' or a lone '!') stop the game from loading the script.",
     "set x = 5 % 2", "Remove the characters, or write the operation with the language's operators."},
    {"numeral-identifier", "An identifier that begins with a numeral", false},
    {"expected", "A token other than the one the grammar requires", true, Error, false, Both, false,
     "The statement or declaration is incomplete: the game refuses the whole script.",
     "if x > 0\n    call f()\nendif", "Write the missing token (here 'then')."},
    {"unexpected", "A token that cannot start or continue anything here", true, Error, false, Both, false,
     "A token the grammar does not allow where it stands: the game refuses the script.",
     "function f takes nothing returns nothing\n    endloop\nendfunction",
     "Remove the token, or add the construct it belongs to."},
    {"document-has-errors", "A document with errors", false},
    {"already-declared", "A name declared twice", true, Error, false, Both, false,
     "Every type, global, function and native has one name in the whole run; a local may hide a plain global "
     "variable but nothing else.",
     "globals\n    integer count\nendglobals\nfunction count takes nothing returns nothing\nendfunction",
     "Rename one of the two declarations."},
    {"wrong-identifier-kind", "A name of the wrong kind (type, variable or function)", true, Error, false, Both,
     false, "A type was needed and a variable or function was named (or the other way round).",
     "local count x", "Name a declared type (or variable, or function) where one is needed."},
    {"undeclared-identifier", "A name that is not declared", true, Error, false, Both, false,
     "The name is declared nowhere before its use: in the script, the files before it or the natives. "
     "A function must be declared before the functions that call it.",
     "call CreateUnitt(p, 'hfoo', 0, 0, 0)",
     "Fix the spelling, move the declaration above the use, or name the natives files (common.j, Blizzard.j) "
     "before the script."},
    {"constant-needs-init", "A constant without an initial value", true, Error, false, Both, false,
     "A constant global is given its value where it is declared; it has no other place to get one.",
     "globals\n    constant integer MAX\nendglobals", "Give it a value: constant integer MAX = 12."},
    {"unexpected-identifier", "A declared name where it cannot stand", true, Error, false, Both, false,
     "A declared name stands where the grammar allows no name of its kind.",
     "type unit extends unit", "Use a name of the right kind here."},
    {"parameter-count", "A call with the wrong number of arguments", true, Error, false, Both, false,
     "Every call passes exactly as many arguments as the function takes.",
     "call KillUnit(u, true)", "Pass one argument per parameter."},
    {"return-mismatch", "A return with a value where none is returned, or without one where one is", true, Error,
     false, Both, false,
     "A function that returns nothing cannot return a value, and one that returns a type must return one.",
     "function f takes nothing returns integer\n    return\nendfunction",
     "Return a value of the function's type, or change what the function returns."},
    {"single-equals", "A single equal sign used as a comparison", true, Error, false, Both, false,
     "'=' only assigns, in set statements and declarations; a comparison is written '=='.",
     "if x = 1 then", "Write '==': if x == 1 then"},
    {"exitwhen-outside-loop", "An exitwhen outside a loop", true, Error, false, Both, false,
     "'exitwhen' leaves the loop around it; outside a loop it has nothing to leave.",
     "function f takes nothing returns nothing\n    exitwhen true\nendfunction",
     "Put it inside loop ... endloop, or use return."},
    {"invalid-float", "A malformed real number", true, Error, false, Both, false,
     "A real is digits with a point and digits after it. The game profile also accepts digits and a point "
     "with no digit after it (1.); a point alone is never a number.",
     "set r = 1.", "Write the digits after the point: 1.0 (or use --profile game)."},
    {"invalid-hex", "A malformed hexadecimal number", true, Error, false, Both, false,
     "'$' and '0x' must be followed by hexadecimal digits.", "set i = 0x", "Write the digits: 0x1F."},
    {"invalid-octal", "A malformed octal number", true, Error, false, Both, false,
     "A number that starts with 0 is octal and has no digit 8 or 9.", "set i = 019",
     "Drop the leading zero: 19."},
    {"rawid-not-terminated", "A raw id without its closing quote", true, Error, false, Both, false,
     "A raw id such as 'hfoo' ends with a single quote on the same line.", "set id = 'hfoo",
     "Close it: 'hfoo'."},
    {"rawid-size", "A raw id whose length is neither 1 nor 4", true, Error, false, Both, false,
     "A raw id holds one or four characters: an object code such as 'hfoo', or one character.",
     "set id = 'hfo'", "Write the four characters of the code."},
    {"string-not-terminated", "A string without its closing quote", true, Error, false, Both, false,
     "The string runs to the end of the file: the rest of the script is lost inside it.",
     "call BJDebugMsg(\"hello)", "Close the string with a double quote."},
    {"invalid-escape", "An escape sequence that strings do not have", true, Error, false, Both, false,
     "Strings know the escapes \\\\ \\b \\f \\n \\r \\t; the game also reads \\\" as a double quote "
     "(accepted in the game profile).",
     "call BJDebugMsg(\"C:\\maps\")", "Double the backslash: \"C:\\\\maps\"."},
    {"late-local", "A local declaration after the first statement of a function", true, Error, false, Both, false,
     "Locals are declared at the start of a function, before its first statement.",
     "function f takes nothing returns nothing\n    call g()\n    local integer i\nendfunction",
     "Move the declaration to the start of the function."},
    {"arithmetic-type", "Arithmetic on a type that has none", true, Error, false, Both, false,
     "Only integers and reals have arithmetic (and '+' joins strings); ordering comparisons also need numbers.",
     "set b = true + 1", "Compute with numbers, or convert the value first (I2R, R2I, S2I, ...)."},
    {"type-mismatch", "A value of a type that does not convert to the required one", true, Error, false, Both,
     false, "The value's type does not convert to the type needed there (an integer converts to a real, a type "
     "to its ancestors, null to handles, strings, integers and code).",
     "local integer i = 1.5", "Pass a value of the needed type, or convert it (R2I, I2R, ...)."},
    {"logic-type", "A logic operation on a type that is not boolean", true, Error, false, Both, false,
     "'and', 'or' and 'not' take booleans.", "if not 5 then", "Compare the value instead: if x != 5 then"},
    {"used-in-own-declaration", "A variable used in its own initial value", true, Error, false, Both, false,
     "A variable has no value yet while its initial value is computed.", "local integer i = i + 1",
     "Use another variable, or set it in a statement after the declaration."},
    {"used-before-init", "A variable used before it is given a value", true, Error, false, Strict, false,
     "Reading a local before any value was set ends the running function in the game. (In the game profile, "
     "which loads such scripts, this is the warning uninit-local.)",
     "local integer i\ncall BJDebugMsg(I2S(i))", "Give the local a value first: local integer i = 0"},
    {"variable-not-constant", "A variable that is not constant", false},
    {"user-function-in-globals", "A call of a script's own function in the globals block", true, Error, false,
     Both, false, "Global initial values may call natives only: the script's functions are not declared yet.",
     "globals\n    integer n = CountThings()\nendglobals", "Set the global in an initialisation function."},
    {"array-initialized", "An array variable with an initial value", true, Error, false, Both, false,
     "Arrays cannot have an initial value in their declaration.",
     "globals\n    integer array a = 0\nendglobals", "Set the elements in a function."},
    {"function-not-constant", "A function that is not constant", false},
    {"unknown", "An unknown error", false},
    {"assign-in-constant-function", "An assignment to a global variable in a constant function", true, Error,
     false, Both, false, "A constant function must not change global variables.",
     "constant function f takes nothing returns nothing\n    set g = 1\nendfunction",
     "Drop 'constant' from the function, or do not set the global there."},
    {"not-an-array", "An index on a variable that is not an array", true, Error, false, Both, false,
     "Only arrays take an index.", "set x[1] = 0", "Declare the variable as an array, or drop the index."},
    {"is-an-array", "An array variable used without an index", true, Error, false, Both, false,
     "An array is used one element at a time.", "set a = 0", "Give the index: set a[0] = 0"},
    {"code-array", "An array of type code", true, Error, false, Both, false,
     "The game has no arrays of code.", "globals\n    code array callbacks\nendglobals",
     "Keep triggers, or boolexprs made with Filter/Condition, in an array instead."},
    {"constant-local", "A local variable declared constant", true, Error, false, Both, false,
     "Only globals can be constant.", "constant local integer i = 1", "Drop 'constant'."},
    {"code-with-parameters", "A function with parameters passed as code", true, Error, false, Strict, false,
     "Code values are run without arguments. (In the game profile, which loads such scripts, this is the "
     "warning code-takes-params.)",
     "call TimerStart(t, 1.0, false, function OnTimer)  // OnTimer takes timer t",
     "Pass a function that takes nothing, and get the value through a native (GetExpiredTimer())."},
    {"recursive-in-locals", "A recursive call in a local declaration", true, Error, false, Both, false,
     "A function cannot call itself in the initial value of one of its locals.",
     "function f takes nothing returns integer\n    local integer i = f()\n    return i\nendfunction",
     "Call it in a statement after the declarations."},
    {"call-without-parens", "A function call without its parameter list", true, Error, false, Both, false,
     "A call always has its parentheses, even without arguments.", "call DoNothing",
     "Write the parentheses: call DoNothing()"},
    // Rules of the game profile and the opt-in warnings.
    {"late-declaration", "A globals block, native or type after the first function", true, Error, false, Game,
     false,
     "The game reads the declarations of a script (types, globals, natives) before its functions; one after "
     "the first function stops the script from loading.",
     "function f takes nothing returns nothing\nendfunction\nglobals\n    integer x\nendglobals",
     "Move the declaration above the first function."},
    {"shadow-global", "A local or parameter with the name of a global variable", true, Warning, true, Both, false,
     "Inside the function the name means the local, not the global, which is easy to misread; old patches broke "
     "triggers that hid globals.",
     "globals\n    integer count\nendglobals\nfunction f takes nothing returns nothing\n    local integer count = 0\n"
     "endfunction",
     "Rename the local or parameter."},
    {"shadow-param", "A local or parameter that repeats a parameter's name", true, Warning, true, Game, false,
     "The game takes the last declaration of the name, so the parameter's value is lost.",
     "function f takes integer id returns nothing\n    local integer id = 'A000'\nendfunction",
     "Give the local a name of its own."},
    {"code-takes-params", "A function with parameters used as code", true, Warning, true, Game, false,
     "The game loads the script, but code values are run without arguments: the parameters have no value.",
     "call TimerStart(t, 1.0, false, function OnTimer)  // OnTimer takes timer t",
     "Pass a function that takes nothing, and get the value through a native (GetExpiredTimer())."},
    {"uninit-local", "A local read before it is given a value", true, Warning, true, Game, false,
     "The game loads the script, but reading a local that has no value ends the running function.",
     "local integer i\ncall BJDebugMsg(I2S(i))", "Give the local a value first: local integer i = 0"},
    {"return-in-loop", "A return inside a loop whose value does not fit the function's type", true, Warning, true,
     Game, false,
     "Patches 1.24 to 1.28 accept it (maps used it to convert between types); a value that does not convert "
     "breaks the map on patches that check returns everywhere.",
     "function H2I takes handle h returns integer\n    loop\n        return h\n    endloop\n    return 0\n"
     "endfunction",
     "Return a value of the function's type (GetHandleId(h))."},
    {"unused-suppression", "A suppression comment that suppressed nothing", true, Warning, true, Both, true,
     "A '// vorlane: ignore' comment that hides nothing (or names no rule) is left over from code that changed.",
     "set x = 1  // vorlane: ignore[type-mismatch]", "Remove the comment, or correct the rule names in it."},
    {"uninit-global", "A global variable read but never given a value", true, Warning, true, Both, false,
     "Reading a variable that has no value ends the running function in the game. A global without an initial "
     "value that no statement of the run ever sets has no value. (Judged at the end of the file that reads it.)",
     "globals\n    integer level\nendglobals\nfunction f takes nothing returns integer\n    return level\n"
     "endfunction",
     "Give the global an initial value (integer level = 0), or set it before it is read."},
    {"sleep-in-callback", "A function that waits, used as a callback", true, Warning, true, Both, false,
     "TriggerSleepAction (and PolledWait, which calls it) works only in trigger actions and ExecuteFunc threads: "
     "in conditions, filters, ForGroup/ForForce/enumeration callbacks and timer callbacks it does nothing or "
     "stops the callback. A function that calls such a function (declared before it) waits too.",
     "function Wait takes nothing returns nothing\n    call TriggerSleepAction(1.0)\nendfunction\n"
     "function Start takes nothing returns nothing\n    call ForGroup(g, function Wait)\nendfunction",
     "Start a timer, or run the waiting part through a trigger action or ExecuteFunc."},
    {"filter-return", "A filter or condition function that does not return a boolean", true, Warning, true, Both,
     false,
     "The game takes a filter's or condition's result as a boolean: 0, 0.0, null and no value at all count as "
     "false. Filter(function f) with f returning nothing is always false. (Condition with a function that returns "
     "nothing is a common way to run code through TriggerEvaluate, and is not reported.)",
     "function IsAlive takes nothing returns integer\n    return 1\nendfunction\n...\n"
     "call GroupEnumUnitsInRange(g, x, y, 500.0, Filter(function IsAlive))",
     "Make the function return a boolean: return GetWidgetLife(GetFilterUnit()) > 0.405"},
    {"init-unsafe-native", "A native that misbehaves in a global initializer", true, Warning, true, Both, false,
     "GetObjectName crashes the game when a global's initial value calls it; OrderId answers 0 there, and "
     "OrderId2String and UnitId2String answer null.",
     "globals\n    string name = GetObjectName('hfoo')\nendglobals",
     "Set the global in an initialisation function instead."},
    {"executefunc-unknown", "ExecuteFunc with the name of no function, or of one with parameters", true, Warning,
     true, Both, false,
     "ExecuteFunc runs the function of that name in a new thread; a name that no function of the run has (judged "
     "at the end of the file), or a function that takes parameters, runs nothing.",
     "call ExecuteFunc(\"InitTrig_Spawn\")  // the function is InitTrig_Spawns",
     "Name a function of the script that takes nothing."},
    {"and-or-mix", "'and' and 'or' in one expression without parentheses", true, Warning, true, Both, false,
     "Readers take 'and' to bind tighter than 'or', but in the game a false first operand of 'and' ends the "
     "whole rest of the expression (false and true or true is false).",
     "if a and b or c then", "Put parentheses around the part that belongs together: if (a and b) or c then"},
    {"long-string", "A string literal longer than 1023 bytes", true, Warning, true, Both, false,
     "The game keeps at most 1023 bytes of one string literal (1024 with its end); longer literals are cut or "
     "break the map on some patches.",
     "call BJDebugMsg(\"... 1100 characters ...\")", "Split the text and join the parts with +."},
    {"array-index-range", "A constant array index below 0 or at least JASS_MAX_ARRAY_SIZE", true, Warning, true,
     Both, false,
     "Arrays have JASS_MAX_ARRAY_SIZE elements (8192 up to patch 1.28, 32768 after), as the natives files of the "
     "run declare it; an index outside them reads or writes nothing.",
     "set slots[8192] = 1  // with JASS_MAX_ARRAY_SIZE = 8192", "Keep indexes from 0 to JASS_MAX_ARRAY_SIZE - 1."},
    {"int-range", "An integer literal that does not fit 32 bits", true, Warning, true, Both, false,
     "Integers are 32 bits: a decimal literal above 2147483647 (or a hexadecimal or octal one above 0xFFFFFFFF) "
     "does not keep its value in the game.",
     "set x = 9999999999", "Use a value that fits, or a real."},
    {"div-zero", "An integer division by the literal 0", true, Warning, true, Both, false,
     "Dividing an integer by zero stops the running thread. (Some generated code does it on purpose after an "
     "error message.)",
     "set x = y / 0", "Divide by something else, or stop the thread with return."},
    {"unused-local", "A local variable that is never read", true, Warning, true, Both, true,
     "A local that no statement reads is left over, or a name was mistyped where it should have been read.",
     "function f takes nothing returns nothing\n    local integer unused = 5\nendfunction",
     "Remove it, or use it where it was meant to be read."},
    {"unused-parameter", "A parameter that is never read", true, Warning, true, Both, true,
     "A parameter that the function never reads is passed for nothing. (Not reported for functions used as code.)",
     "function f takes unit u, integer n returns integer\n    return n\nendfunction",
     "Remove the parameter, and the argument at every call."},
    {"unreachable-code", "Statements after a return in the same block", true, Warning, true, Both, true,
     "A statement after 'return' in the same block never runs.",
     "function f takes nothing returns integer\n    return 1\n    call g()\nendfunction",
     "Remove the statements, or move them before the return."},
    {"empty-block", "An if, elseif, else or loop block without statements", true, Warning, true, Both, false,
     "An empty block is often a leftover or a body that was meant to be written. (Empty functions, and blocks "
     "that hold a comment saying why they are empty, are not reported.)",
     "if x > 0 then\nendif", "Remove the block, or write its statements."},
};

}  // namespace

namespace {

// The codes in sorted order, for lookups by halving: suppression comments
// may name rules thousands of times.
struct TNamedKind {
  // The sort key. It is a view of the characters that the row in KindInfos already names, not a
  // copy of them; those are string literals, which last as long as the program, so the view cannot
  // dangle. Codes have to differ from row to row: with two equal ones the search would stop at the
  // first of the pair, and std::sort promises no order between equals, so the other kind could not
  // be found by its code.
  std::string_view Code;
  // Remembers which row the code came from. Before sorting, the position in the list gives the
  // kind, but sorting destroys that link, so the number has to travel with the code. For example
  // "expected" is row 2 of KindInfos and keeps Kind 2, although codes such as "already-declared"
  // and "empty-block" stand before it in the sorted list.
  TErrorKind Kind;
};

// Built by a lambda that is called on the spot, and constexpr makes the compiler run it. The
// finished list is therefore part of the program: no start-up cost, and no dependence on the order
// in which static objects are initialised, so even another static object's constructor could look
// up a code. Since it is derived from KindInfos, a new or renamed rule is entered there alone and
// this list follows at the next build.
constexpr std::array<TNamedKind, DiagnosticKindCount> SortedCodes = [] {
  // The braces give each element a defined starting value before the loop overwrites it. The array
  // has the same length as KindInfos, one slot for each kind, so the loop below fills it
  // completely and no placeholder is left to be sorted among the real codes.
  std::array<TNamedKind, DiagnosticKindCount> codes{};
  // Pairs row and kind by position, which is right only while the rows of KindInfos stand in the
  // order of TErrorKind. Row 0 gives {"invalid-character", 0} and row 2 gives {"expected", 2}. A
  // surplus row would not compile, but two swapped rows would, and each code would then silently
  // answer the other's kind. So a new kind needs its row at the same place as its enumerator.
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) codes[kind] = {KindInfos[kind].Code, static_cast<TErrorKind>(kind)};
  // Compares codes byte by byte, with a shorter code before a longer one that starts with it:
  // "unexpected" comes before "unexpected-identifier", and "array-index-range" before
  // "array-initialized", because 'd' is less than 'i' at the first difference. KindByCode searches
  // with this same order; if one of the two comparisons changed alone, say to ignore case, the
  // halving could turn the wrong way and miss codes that are present. std::sort can run at compile
  // time from C++20 on.
  std::sort(codes.begin(), codes.end(), [](const TNamedKind& a, const TNamedKind& b) { return a.Code < b.Code; });
  // Hands the sorted array over as the value of the constant. As the whole lambda is evaluated
  // during compilation, a mistake in it such as an index past the end of KindInfos stops the build
  // instead of showing up in a run.
  return codes;
}();

}  // namespace

// Matches the whole code exactly, including case and hyphens, with no trimming and no prefixes:
// "type-mismatch" is found, while "Type-Mismatch" and "type" are not. The answer is an optional
// because no kind number is free to mean "not found": 0 is itself a kind, the one for
// "invalid-character". It does not look at the other columns of the row, so the code "unknown"
// also answers a kind; a caller that wants only some of the rules must narrow the result itself,
// through DiagnosticKindInfo.
std::optional<TErrorKind> KindByCode(std::string_view code) {
  // Finds the first entry whose code is not less than the one asked for. Each comparison halves
  // what is left, so about sixty rules take around six steps instead of a walk through the table.
  // The comparison takes an entry on the left and a bare text on the right, the order in which
  // lower_bound passes them, so no TNamedKind has to be made up for the key.
  auto found = std::lower_bound(SortedCodes.begin(), SortedCodes.end(), code,
                                [](const TNamedKind& rule, std::string_view key) { return rule.Code < key; });
  // The search gives a place, not a match, so both tests are needed. A text greater than all the
  // codes, such as "zzz", ends at end(), which must not be dereferenced; that is why this test
  // comes first. Otherwise the entry may merely be the next one in order: "array" stops at
  // "array-index-range", which differs, so the answer is none.
  if (found == SortedCodes.end() || found->Code != code) return std::nullopt;
  // The kind is copied into the result, so the caller holds nothing that refers to the sorted
  // list. Given to DiagnosticKindInfo, it leads back to the row that carries this code, because
  // both tables number the kinds by the same row positions.
  return found->Kind;
}

// Answers a reference and not a copy, since a row holds many texts and settings. The row is a
// constant that lives as long as the program, so callers may keep the reference, or views of its
// texts, for the whole run. DiagnosticCode, DefaultSeverity and TakesTokenLatch in the header all
// read their answers through here.
const TDiagnosticKindInfo& DiagnosticKindInfo(TErrorKind kind) {
  // The bound is tested before indexing, so a number at or past the end of the table,
  // DiagnosticKindCount itself for instance, gets the "unknown" row and not memory beyond the
  // array. Callers thus get a row in that case too and need no error path. The fallback index is
  // not tested, so ekUnknown has to stay a kind with a row of its own.
  return kind < DiagnosticKindCount ? KindInfos[kind] : KindInfos[ekUnknown];
}
