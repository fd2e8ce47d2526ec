/*
 * Checks a script's block structure with a stack of open blocks. Line judges a line by its first
 * word, pushes or pops the stack and gives the line's level; Finish then requires an empty stack.
 * One reader must get the lines in text order, and a refused line leaves the stack as it was.
 */
#include "format/Blocks.h"

namespace {

// The longest word a refusal quotes.
constexpr std::size_t MaxQuotedWord = 64;

std::string Quoted(std::string_view word) { return std::string(word.substr(0, MaxQuotedWord)); }

const char* OpenerText(TTokenKind kind) {
  switch (kind) {
    case ttGlobals: return "globals";
    case ttFunction: return "function";
    case ttIf: return "if";
    default: return "loop";
  }
}

}  // namespace

bool TBlockReader::Line(const TLineHead& head, std::uint32_t line, std::uint32_t& level, TFormatRefusal& refusal) {
  const TTokenKind top = Open_.empty() ? ttNone : Open_.back().Kind;
  const bool inFunction = !Open_.empty() && Open_.front().Kind == ttFunction;
  // `debug` before a statement, `constant` before a declaration: the word
  // after it tells.
  TTokenKind word = head.First;
  // Inside a function `debug set` is judged as `set`, and a lone `debug` becomes ttNone, which the
  // last switch refuses. Elsewhere the word stays ttDebug and is refused as well.
  if (word == ttDebug && inFunction) word = head.Second;
  auto refuse = [&](TFormatProblem problem) {
    refusal = {problem, line, Quoted(head.FirstText), {}, 0};
    return false;
  };
  auto open = [&](TTokenKind kind) {
    // Taken before the push, so the opening line stands outside its own block: a `function` line
    // gets 0, an `if` directly in it 1.
    level = Level();
    if (Open_.size() >= MaxBlockDepth) return refuse(TFormatProblem::TooDeep);
    Open_.push_back({kind, line});
    return true;
  };
  // A word that closes (or goes on with) the block `kind`.
  auto close = [&](TTokenKind kind, bool reopen) {
    if (top != kind) {
      const bool anyOpen = inFunction || top == ttGlobals;
      if (!anyOpen) return refuse(TFormatProblem::UnmatchedEnd);
      refusal = {TFormatProblem::WrongEnd, line, Quoted(head.FirstText), OpenerText(top), Open_.back().Line};
      return false;
    }
    // Popped before the level is read, so `else` lines up with its `if`; pushing the same kind
    // again lets one `endif` close the whole chain.
    Open_.pop_back();
    level = Level();
    if (reopen) Open_.push_back({kind, line});
    return true;
  };
  level = Level();
  if (Open_.empty()) {
    switch (word) {
      case ttGlobals: return open(ttGlobals);
      case ttFunction: return open(ttFunction);
      case ttType:
      case ttNative: return true;
      case ttConstant:
        if (head.Second == ttFunction) return open(ttFunction);
        if (head.Second == ttNative) return true;
        return refuse(TFormatProblem::UnexpectedStart);
      case ttEndGlobals:
      case ttEndFunction:
      case ttEndIf:
      case ttEndLoop:
      case ttElse:
      case ttElseIf: return refuse(TFormatProblem::UnmatchedEnd);
      default: return refuse(TFormatProblem::UnexpectedStart);
    }
  }
  if (top == ttGlobals) {
    switch (word) {
      case ttEndGlobals: return close(ttGlobals, false);
      case ttConstant:
      case ttIdentifier: return true;
      default: return refuse(TFormatProblem::UnexpectedStart);
    }
  }
  switch (word) {
    case ttLocal:
    case ttSet:
    case ttCall:
    case ttReturn:
    case ttExitWhen: return true;
    case ttIf: return open(ttIf);
    case ttLoop: return open(ttLoop);
    case ttElseIf:
    case ttElse: return close(ttIf, true);
    case ttEndIf: return close(ttIf, false);
    case ttEndLoop: return close(ttLoop, false);
    case ttEndFunction: return close(ttFunction, false);
    // ttGlobals cannot be on top here, since globals open only on an empty stack, so this refuses
    // with WrongEnd and names the block that is open.
    case ttEndGlobals: return close(ttGlobals, false);
    default: return refuse(TFormatProblem::UnexpectedStart);
  }
}

bool TBlockReader::Finish(TFormatRefusal& refusal) const {
  if (Open_.empty()) return true;
  // The innermost open block is the one named: with a loop open in a function, the loop.
  const TOpen& last = Open_.back();
  refusal = {TFormatProblem::UnclosedBlock, last.Line, OpenerText(last.Kind), OpenerText(last.Kind), last.Line};
  return false;
}
