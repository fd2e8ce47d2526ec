#include "documents/RuleDocs.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "documents/DiagnosticCodes.h"
#include "documents/Language.h"
#include "documents/Rules.h"

namespace {

std::string_view SeverityName(const TDiagnosticKindInfo& info, const TLanguage& language = English()) {
  if (info.OptIn) return language.Text(info.Recommended ? txSeverityRecommended : txSeverityOptIn);
  return language.Text(info.Natural == TSeverity::Warning ? txSeverityWarning : txSeverityError);
}

std::string_view ProfilesName(const TDiagnosticKindInfo& info, const TLanguage& language = English()) {
  switch (info.Profiles) {
    case TRuleProfiles::Strict: return "strict";
    case TRuleProfiles::Game: return "game";
    case TRuleProfiles::Both: break;
  }
  return language.Text(txProfileBoth);
}

TErrorKind KindOf(const TDiagnosticKindInfo& info) { return *KindByCode(info.Code); }

template <typename TRow>
void ForEachRule(TRow&& row) {
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    if (info.Raised) row(info);
  }
}

// The text and blanks after it up to `width` columns, at least one.
std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  const std::size_t shown = DisplayWidth(text);
  padded.append(shown < width ? width - shown : 1, ' ');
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

// The length of the UTF-8 sequence that starts with `byte` (1 for a byte
// that starts none).
std::size_t SequenceLength(unsigned char byte) {
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

bool IsOneOf(std::string_view character, std::initializer_list<std::string_view> marks) {
  return std::find(marks.begin(), marks.end(), character) != marks.end();
}

// Chinese punctuation that no line may start with, and that no line may end with.
bool Closing(std::string_view c) { return IsOneOf(c, {"，", "。", "；", "：", "、", "）", "”", "？", "！", "…"}); }
bool Opening(std::string_view c) { return IsOneOf(c, {"（", "“"}); }

// A piece of text that a line break may come before: a word after a blank,
// and, inside a word, a wide character (Chinese has no blanks) or the text
// after one; punctuation stays with the character it belongs to.
struct TPiece {
  std::string_view Text;
  bool BlankBefore;     // a blank stands before it, written unless the line breaks there
  bool CanBreakBefore;
};

std::vector<TPiece> Pieces(std::string_view text) {
  std::vector<TPiece> pieces;
  bool firstWord = true;
  while (true) {
    const std::size_t blankAt = text.find(' ');
    const std::string_view word = text.substr(0, blankAt);
    bool blank = !firstWord;
    bool canBreak = !firstWord;
    std::size_t start = 0;
    bool previousWide = false;
    bool previousOpening = false;
    for (std::size_t i = 0; i < word.size();) {
      const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(word[i])), word.size() - i);
      const std::string_view character = word.substr(i, length);
      const bool wide = DisplayWidth(character) == 2;
      const bool cut = i > start && !previousOpening && !Closing(character) && (wide || previousWide);
      if (cut) {
        pieces.push_back({word.substr(start, i - start), blank, canBreak});
        blank = false;
        canBreak = true;
        start = i;
      }
      previousWide = wide;
      previousOpening = Opening(character);
      i += length;
    }
    pieces.push_back({word.substr(start), blank, canBreak});
    firstWord = false;
    if (blankAt == std::string_view::npos) break;
    text.remove_prefix(blankAt + 1);
  }
  return pieces;
}

// The text broken into lines of at most 78 columns (at blanks, and between
// the characters of Chinese text).
std::string Wrapped(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  for (const TPiece& piece : Pieces(text)) {
    const std::size_t width = DisplayWidth(piece.Text);
    const std::size_t blank = piece.BlankBefore ? 1 : 0;
    if (column > 0 && piece.CanBreakBefore && column + blank + width > 78) {
      out += '\n';
      column = 0;
    } else if (column > 0 && blank) {
      out += ' ';
      ++column;
    }
    out += piece.Text;
    column += width;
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

std::string RulesText(const TLanguage& language) {
  std::string text = Padded(language.Text(txRulesRule), 28) + Padded(language.Text(txRulesSeverity), 22) +
                     Padded(language.Text(txRulesProfile), 8) + std::string(language.Text(txRulesSummary)) + "\n";
  ForEachRule([&](const TDiagnosticKindInfo& info) {
    text += Padded(info.Code, 28) + Padded(SeverityName(info, language), 22) + Padded(ProfilesName(info, language), 8);
    text += language.Rule(KindOf(info)).Description;
    text += '\n';
  });
  text += language.Text(txRulesFooter);
  text += '\n';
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

std::string ExplainText(std::string_view rule, const TLanguage& language) {
  std::optional<TErrorKind> kind = RuleByName(rule);
  if (!kind) return {};
  const TDiagnosticKindInfo& info = DiagnosticKindInfo(*kind);
  const TRuleTexts& texts = language.Rule(*kind);
  std::string text = std::string(info.Code) + ": " + std::string(texts.Description) + "\n";
  if (!info.Raised) return text + std::string(language.Text(txExplainNotRaised)) + "\n";
  text += FillText(language, txExplainSeverity,
                   {{"severity", SeverityName(info, language)}, {"profile", ProfilesName(info, language)}}) +
          "\n";
  text += "\n" + Wrapped(FillText(language, txExplainWhy, {{"why", texts.Why}})) + "\n";
  text += "\n" + std::string(language.Text(txExplainExample)) + "\n" + Indented(info.Example) + "\n";
  text += "\n" + Wrapped(FillText(language, txExplainFix, {{"fix", texts.Fix}})) + "\n";
  if (info.OptIn)
    text += "\n" +
            FillText(language,
                     info.MapRule       ? txExplainOptInMap
                     : info.Recommended ? txExplainOptInRecommended
                                        : txExplainOptIn,
                     {{"rule", info.Code}}) +
            "\n";
  return text;
}
