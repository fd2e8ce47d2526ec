// What the WebAssembly module offers the JavaScript around it (wasm/npm/):
// the command line, run as the native program runs it, and checker sessions
// that keep their natives checked between checks of a script, with the
// reports written into memory. Every entry answers; none lets a C++
// exception out into JavaScript.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/Checker.h"
#include "documents/DiagnosticCodes.h"
#include "documents/Failure.h"
#include "documents/Language.h"
#include "documents/Output.h"
#include "documents/RuleDocs.h"
#include "main/Driver.h"
#include "main/Options.h"
#include "platform/Platform.h"
#include "report/JsonText.h"
#include "report/Writers.h"
#include "types/Arena.h"

namespace {

// The language of the texts: --lang's, else English.
const TLanguage& LanguageOf(const TOptions& options) { return options.Language ? *options.Language : English(); }

// Answers of the session entries besides an exit status (0, 1, 255).
constexpr int UnusableOptions = -2;  // the options are no check's: Output says why
constexpr int OutOfMemory = -3;      // the session's memory ran out: it holds no natives now

// The exit status as a process gives it: -1 is 255.
int ProcessStatus(int status) { return status & 0xFF; }

// A check that finds its natives checked: the natives are checked once,
// the state marked after them, and each script is checked from the mark and
// rewound to it.
class TSession {
 public:
  ~TSession() { Release(); }

  // Checks the natives from a new run under the options' rules; their
  // report is the output.
  int SetNatives(const TOptions& options, std::vector<std::string> names, std::vector<std::string> texts) {
    Release();
    Names_ = std::move(names);
    Texts_ = std::move(texts);
    Rules_ = options.Rules;
    Output.clear();
    TOutput out(Output);
    auto writer = NewReportWriter(options.Format, out, Rules_, LanguageOf(options));
    Checker_.BeginCheckRun();
    Begun_ = true;
    TRunTotals totals;
    int status = 0;
    for (std::size_t i = 0; i < Names_.size(); ++i) {
      TFileReport report = Checker_.CheckNextInput({Names_[i], &Texts_[i]}, *writer, Rules_);
      Count(report, totals);
      status = StatusAfter(report, status);
      writer->FinishFile(report);
    }
    writer->FinishRun(totals);
    out.Flush();
    Mark_ = Checker_.MarkCheckState();
    return ProcessStatus(status);
  }

  // Checks a script after the natives under the options' rules (the
  // natives' own rules stay) and rewinds; its report is the output.
  int Check(const TOptions& options, const std::string& name, const std::string& text) {
    if (!Begun_) SetNatives(options, {}, {});
    Output.clear();
    TOutput out(Output);
    auto writer = NewReportWriter(options.Format, out, options.Rules, LanguageOf(options));
    TRunTotals totals;
    TFileReport report = Checker_.CheckNextInput({name, &text}, *writer, options.Rules);
    const bool failed = report.Failure != nullptr;
    Count(report, totals);
    const int status = StatusAfter(report, 0);
    writer->FinishFile(report);
    writer->FinishRun(totals);
    out.Flush();
    // A script that failed gives back what it took; one that checked
    // leaves the arenas' blocks for the next.
    Checker_.RewindCheckState(Mark_, failed);
    Checker_.UseRuleSettings(TRuleSettings{});
    return ProcessStatus(status);
  }

  // Forgets the natives and gives their memory back.
  void Release() {
    if (Begun_) Checker_.ReleaseCheckState();
    Begun_ = false;
    Mark_ = TCheckMark();
  }

  std::string Output;

 private:
  static void Count(const TFileReport& report, TRunTotals& totals) {
    ++totals.Files;
    totals.Errors += report.Errors();
    totals.Warnings += report.Warnings;
    totals.Lines += report.Lines;
  }
  // The command line's exit status: that of the last input with a problem.
  static int StatusAfter(const TFileReport& report, int before) {
    if (report.Failure) return -1;
    if (report.Errors() > 0) return 1;
    return before;
  }

  TChecker Checker_;
  TCheckMark Mark_;
  TRuleSettings Rules_;
  std::vector<std::string> Names_;
  std::vector<std::string> Texts_;  // alive while the checker's state refers to them
  bool Begun_ = false;
};

// The options of a session's check: the command line's, without files.
bool SessionOptions(int argc, const char* const* argv, TOptions& options, std::string& error) {
  options = ParseOptions(argc, argv);
  if (!options.Error.empty())
    error = options.Error;
  else if (!options.Files.empty())
    error = "unknown option '" + options.Files.front() + "'";
  return error.empty();
}

// The rules as JSON, their summaries in the language given.
std::string RulesJson(const TLanguage& language) {
  nlohmann::ordered_json rules = nlohmann::ordered_json::array();
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    if (!info.Raised) continue;
    const char* profiles = info.Profiles == TRuleProfiles::Strict ? "strict"
                           : info.Profiles == TRuleProfiles::Game ? "game"
                                                                  : "both";
    rules.push_back({{"name", info.Code},
                     {"severity", info.Natural == TSeverity::Warning ? "warning" : "error"},
                     {"optIn", info.OptIn},
                     {"profiles", profiles},
                     {"summary", language.Rule(static_cast<TErrorKind>(kind)).Description}});
  }
  return JsonText(rules);
}

// Runs a session's entry with its options; running out of memory outside
// the checker's own handling forgets the natives (the next check begins
// again).
template <typename TBody>
int Guarded(TSession* session, int argc, char** argv, TBody&& body) {
  try {
    TOptions options;
    std::string error;
    if (!SessionOptions(argc, argv, options, error)) {
      session->Output = error;
      return UnusableOptions;
    }
    return body(options);
  } catch (const std::bad_alloc&) {
  } catch (const TFailure&) {
  }
  session->Release();
  session->Output.clear();
  return OutOfMemory;
}

// The text the last entry answered with, for vorlane_text.
std::string LastText;

}  // namespace

extern "C" {

// The command line, as the native program's main runs it; answers the exit
// status as a process gives it (0 to 255).
int vorlane_main(int argc, char** argv) {
  static bool started = false;
  if (!started) {
    SetBlockSource({AllocatePages, FreePages, true});
    started = true;
  }
  return ProcessStatus(RunChecker(argc, argv));
}

TSession* vorlane_session_new() { return new (std::nothrow) TSession; }

void vorlane_session_free(TSession* session) { delete session; }

// Checks the natives (`count` names and texts of the given lengths) under
// the options (argv as the command line's after the program's name).
int vorlane_session_natives(TSession* session, int argc, char** argv, int count, char** names, char** texts,
                            std::size_t* lengths) {
  return Guarded(session, argc, argv, [&](const TOptions& options) {
    std::vector<std::string> nameList;
    std::vector<std::string> textList;
    for (int i = 0; i < count; ++i) {
      nameList.emplace_back(names[i]);
      textList.emplace_back(texts[i], lengths[i]);
    }
    return session->SetNatives(options, std::move(nameList), std::move(textList));
  });
}

int vorlane_session_check(TSession* session, int argc, char** argv, const char* name, const char* text,
                          std::size_t length) {
  return Guarded(session, argc, argv,
                 [&](const TOptions& options) { return session->Check(options, name, std::string(text, length)); });
}

// Whether options (argv as the command line's after the program's name,
// files aside) are usable: 0, or UnusableOptions with why in vorlane_text.
int vorlane_options(int argc, char** argv) {
  try {
    TOptions options;
    LastText.clear();
    return SessionOptions(argc, argv, options, LastText) ? 0 : UnusableOptions;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

const char* vorlane_session_output(TSession* session) { return session->Output.data(); }
std::size_t vorlane_session_output_size(TSession* session) { return session->Output.size(); }

// The rules as a JSON array, or a rule's explanation (empty for an unknown
// rule), in the language of the options (argv as the command line's after
// the program's name); read with vorlane_text.
int vorlane_rules(int argc, char** argv) {
  try {
    TOptions options;
    LastText.clear();
    if (!SessionOptions(argc, argv, options, LastText)) return UnusableOptions;
    LastText = RulesJson(LanguageOf(options));
    return 0;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

int vorlane_explain(int argc, char** argv, const char* rule) {
  try {
    TOptions options;
    LastText.clear();
    if (!SessionOptions(argc, argv, options, LastText)) return UnusableOptions;
    LastText = ExplainText(rule, LanguageOf(options));
    return 0;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

const char* vorlane_text() { return LastText.c_str(); }
std::size_t vorlane_text_size() { return LastText.size(); }

}  // extern "C"
