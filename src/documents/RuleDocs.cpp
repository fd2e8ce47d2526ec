#include "documents/RuleDocs.h"

#include <algorithm>

#include "documents/DiagnosticCodes.h"
#include "documents/Rules.h"

namespace {

std::string_view SeverityName(const TDiagnosticKindInfo& info) {
  if (info.OptIn) return "warning, opt-in";
  return info.Natural == TSeverity::Warning ? "warning" : "error";
}

std::string_view ProfilesName(const TDiagnosticKindInfo& info) {
  switch (info.Profiles) {
    case TRuleProfiles::Strict: return "strict";
    case TRuleProfiles::Game: return "game";
    case TRuleProfiles::Both: break;
  }
  return "both";
}

template <typename TRow>
void ForEachRule(TRow&& row) {
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    if (info.Raised) row(info);
  }
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(std::max(width, text.size() + 1), ' ');
  return padded;
}

// In roff a backslash is "\e" and a minus "\-"; a text line starts with
// "\&", so that no "." or "'" at its start reads as a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// The text broken into lines of at most 78 columns at blanks.
std::string Wrapped(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    if (column > 0 && column + 1 + word.size() > 78) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
  }
  return out;
}

std::string Indented(std::string_view text) {
  std::string out = "    ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

}  // namespace

std::string RulesText() {
  std::string text = Padded("rule", 28) + Padded("severity", 17) + Padded("profile", 8) + "summary\n";
  ForEachRule([&](const TDiagnosticKindInfo& info) {
    text += Padded(info.Code, 28) + Padded(SeverityName(info), 17) + Padded(ProfilesName(info), 8);
    text += info.Description;
    text += '\n';
  });
  text += "\"vorlane --explain RULE\" tells more; \"warnings\" names every opt-in warning, \"map\" the checks "
          "against a map's data, \"all\" every rule.\n";
  return text;
}

std::string RulesMarkdown() {
  std::string text = "| rule | severity | profile | summary |\n|---|---|---|---|\n";
  ForEachRule([&](const TDiagnosticKindInfo& info) {
    text += "| `" + std::string(info.Code) + "` | " + std::string(SeverityName(info)) + " | " +
            std::string(ProfilesName(info)) + " | " + std::string(info.Description) + " |\n";
  });
  return text;
}

std::string RulesRoff() {
  std::string text;
  ForEachRule([&](const TDiagnosticKindInfo& info) {
    text += ".TP\n.B " + Roff(info.Code) + "\n\\&" + Roff(info.Description) + " (" + std::string(SeverityName(info)) +
            "; profile: " + std::string(ProfilesName(info)) + ")\n";
  });
  return text;
}

std::string ExplainText(std::string_view rule) {
  std::optional<TErrorKind> kind = RuleByName(rule);
  if (!kind) return {};
  const TDiagnosticKindInfo& info = DiagnosticKindInfo(*kind);
  std::string text = std::string(info.Code) + ": " + std::string(info.Description) + "\n";
  if (!info.Raised) return text + "No check reports it; the name is kept so that it never means anything else.\n";
  text += "Severity: " + std::string(SeverityName(info)) + ". Profile: " + std::string(ProfilesName(info)) + ".\n";
  text += "\n" + Wrapped("Why: " + std::string(info.Why)) + "\n";
  text += "\nExample:\n" + Indented(info.Example) + "\n";
  text += "\n" + Wrapped("Fix: " + std::string(info.Fix)) + "\n";
  if (info.OptIn)
    text += "\nOff unless selected: --select " + std::string(info.Code) +
            (info.MapRule ? " (or --select map, or --select warnings).\n" : " (or --select warnings).\n");
  return text;
}
