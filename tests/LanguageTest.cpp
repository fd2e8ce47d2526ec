// The languages: every catalogue translates every text with the English
// text's slots; a broken or missing translation falls back to English; the
// tags and locales; the texts of every language fit a console's lines.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Language.h"
#include "documents/RuleDocs.h"
#include "main/Options.h"
#include "scanner/Tokens.h"

namespace {

// Every rule's messages, summary, why and fix, and every other text, in
// every catalogue, naming the slots the English text names. A rule added to
// the table fails here until each catalogue translates it.
TEST(Languages, EveryCatalogueTranslatesEveryTextWithItsSlots) {
  ASSERT_FALSE(Catalogues().empty());
  for (const TCatalogue* catalogue : Catalogues()) {
    SCOPED_TRACE(std::string(catalogue->Tag));
    std::map<std::string_view, const TRuleTexts*> rows;
    for (const TRuleTexts& row : catalogue->Rules) {
      EXPECT_TRUE(KindByCode(row.Code).has_value()) << "a translation of no rule: " << row.Code;
      EXPECT_TRUE(rows.emplace(row.Code, &row).second) << "rule translated twice: " << row.Code;
    }
    for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
      const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
      auto found = rows.find(info.Code);
      if (found == rows.end()) {
        ADD_FAILURE() << "rule " << info.Code << " has no translation";
        continue;
      }
      const TRuleTexts& row = *found->second;
      const std::pair<std::string_view, std::string_view> texts[] = {
          {info.Description, row.Description}, {info.Message, row.Message}, {info.Others[0], row.Others[0]},
          {info.Others[1], row.Others[1]},     {info.Others[2], row.Others[2]}, {info.Why, row.Why},
          {info.Fix, row.Fix}};
      const char* const names[] = {"summary", "message", "second message", "third message", "fourth message", "why",
                                   "fix"};
      for (std::size_t i = 0; i < std::size(texts); ++i) {
        const auto& [english, translated] = texts[i];
        if (english.empty()) {
          EXPECT_TRUE(translated.empty()) << info.Code << ": a " << names[i] << " the rule does not have";
          continue;
        }
        EXPECT_FALSE(translated.empty()) << info.Code << ": its " << names[i] << " has no translation";
        if (!translated.empty()) {
          EXPECT_TRUE(SameSlots(english, translated))
              << info.Code << ": the " << names[i] << " \"" << translated << "\" has other slots than \"" << english
              << "\"";
        }
      }
    }
    std::set<TText> seen;
    for (const TTextEntry& entry : catalogue->Texts) {
      ASSERT_LT(entry.Id, TextCount);
      EXPECT_TRUE(seen.insert(entry.Id).second) << "text " << entry.Id << " translated twice";
      EXPECT_FALSE(entry.Text.empty()) << "text " << entry.Id << " is empty";
      EXPECT_TRUE(SameSlots(EnglishText(entry.Id), entry.Text))
          << "\"" << entry.Text << "\" has other slots than \"" << EnglishText(entry.Id) << "\"";
    }
    for (int id = 0; id < TextCount; ++id)
      EXPECT_TRUE(seen.count(static_cast<TText>(id))) << "no translation of \"" << EnglishText(static_cast<TText>(id))
                                                      << "\"";
  }
}

TEST(Languages, SlotsCompareAsSetsWithTheirCounts) {
  struct TCase {
    const char* A;
    const char* B;
    bool Same;
  };
  const TCase cases[] = {
      {"a {x} b {y}", "{y} then {x}", true},
      {"no slots", "没有", true},
      {"{x}", "", false},
      {"{x}", "{x} {x}", false},
      {"{x} {y}", "{x} {z}", false},
      {"{x}", "{x} {", false},  // an unclosed brace is no slot, and no text either
      {"{x} {", "{x} {", true},
      {"{}", "{}", true},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SameSlots(c.A, c.B), c.Same) << c.A << " / " << c.B;
    EXPECT_EQ(SameSlots(c.B, c.A), c.Same) << c.B << " / " << c.A;
  }
}

// A catalogue with faults of every kind: each broken text is taken in
// English, each good one as it is, and nothing fails.
TEST(Languages, ABrokenTranslationFallsBackToEnglish) {
  static constexpr TRuleTexts Rules[] = {
      {.Code = "undeclared-identifier", .Description = "d", .Message = "未声明 '{name}' {oops}"},  // a slot too many
      {.Code = "type-mismatch", .Description = "", .Message = "'{from}' 不能转换"},                  // one too few
      {.Code = "expected", .Description = "期望", .Message = "{text}|{found}|{expected}",
       .Others = {"{found}<{expected}"}},                                                            // reordered
      {.Code = "no-such-rule", .Description = "x", .Message = "x"},
  };
  static constexpr TTextEntry Texts[] = {
      {txSuccess, "通过 {lines} {warnings} {name"},  // unclosed
      {txOutOfMemory, "内存不足"},
      {txErrorsMany, "{count} 个错误"},
      {static_cast<TText>(TextCount + 5), "beyond the ids"},
  };
  const TLanguage language = LanguageFromCatalogue({"xx", Rules, Texts});
  EXPECT_EQ(language.Tag(), "xx");
  EXPECT_FALSE(language.IsEnglish());

  EXPECT_EQ(language.Rule(ekUndeclaredIdentifier).Message, English().Rule(ekUndeclaredIdentifier).Message);
  EXPECT_EQ(language.Rule(ekUndeclaredIdentifier).Description, "d");
  EXPECT_EQ(language.Rule(ekTypeMismatch).Message, English().Rule(ekTypeMismatch).Message);
  EXPECT_EQ(language.Rule(ekTypeMismatch).Description, English().Rule(ekTypeMismatch).Description);
  EXPECT_EQ(language.Rule(ekLogicType).Message, English().Rule(ekLogicType).Message);  // not translated
  EXPECT_EQ(language.Text(txSuccess), EnglishText(txSuccess));
  EXPECT_EQ(language.Text(txOutOfMemory), "内存不足");
  EXPECT_EQ(language.Text(txErrorsOne), EnglishText(txErrorsOne));
  EXPECT_EQ(language.Text(static_cast<TText>(TextCount + 5)), "");

  // The slots are filled by name, in the translation's order.
  TParseError error;
  error.Kind = ekExpected;
  error.Param1 = ttThen;
  error.Param2 = ttIdentifier;
  error.Text = "x";
  EXPECT_EQ(ErrorMessage(error, language), "x|identifier|then");
  error.Text = nullptr;
  error.Param2 = ttNewLine;
  EXPECT_EQ(ErrorMessage(error, language), "newline<then");
  EXPECT_EQ(ErrorMessage(error, English()), "Expected 'then', but found 'newline'");
  error.Kind = ekUndeclaredIdentifier;
  error.Text = "foo";
  EXPECT_EQ(ErrorMessage(error, language), "Undeclared identifier 'foo'");
}

TEST(Languages, TagsAndLocales) {
  ASSERT_NE(LanguageByTag("zh-CN"), nullptr);
  EXPECT_EQ(LanguageByTag("ZH-cn"), LanguageByTag("zh-CN"));
  EXPECT_EQ(LanguageByTag("EN"), &English());
  for (const char* unknown : {"", "zh", "zh_CN", "zh-CN ", "fr", "\x01\xff"}) EXPECT_EQ(LanguageByTag(unknown), nullptr);
  EXPECT_EQ(LanguageTags(), "en, zh-CN");

  const TLanguage& chinese = *LanguageByTag("zh-CN");
  for (const char* locale : {"zh-cn", "zh-CN", "zh-Hans", "zh-hans-cn", "zh", "zh_CN", "zh-SG"})
    EXPECT_EQ(&LanguageForLocale(locale), &chinese) << locale;
  const std::string huge(100000, 'z');
  for (const std::string& locale : std::vector<std::string>{"zh-TW", "zh-Hant", "zh-hant-tw", "zh-HK", "en", "en-US", "", "fr", "zhx",
                             std::string("zh\0cn", 5), huge})
    EXPECT_TRUE(LanguageForLocale(locale).IsEnglish()) << locale.substr(0, 20);
}

TEST(Languages, DisplayWidth) {
  EXPECT_EQ(DisplayWidth(""), 0u);
  EXPECT_EQ(DisplayWidth("rule"), 4u);
  EXPECT_EQ(DisplayWidth("规则"), 4u);
  EXPECT_EQ(DisplayWidth("，（）"), 6u);
  EXPECT_EQ(DisplayWidth("é"), 1u);
  EXPECT_EQ(DisplayWidth("\xff\xfe"), 2u);  // bytes that are no UTF-8: a column each
  EXPECT_EQ(DisplayWidth("\xe8\xa7"), 2u);  // a sequence cut short
}

// What --help, --rules and --explain print fits a console of 80 columns in
// every language (two columns for each Chinese character): the translated
// help's lines as written (the English help keeps the lines it had, some
// longer), --explain's lines broken at 78, never before a closing mark of
// Chinese punctuation; the rules' columns line up.
TEST(Languages, HelpRulesAndExplanationsFitTheConsole) {
  std::vector<const TLanguage*> languages = {&English()};
  for (const TCatalogue* catalogue : Catalogues()) languages.push_back(LanguageByTag(catalogue->Tag));
  auto lines = [](const std::string& text) {
    std::vector<std::string> split;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      split.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return split;
  };
  for (const TLanguage* language : languages) {
    SCOPED_TRACE(std::string(language->Tag()));
    if (!language->IsEnglish()) {
      for (const std::string& line : lines(HelpText(*language))) EXPECT_LE(DisplayWidth(line), 80u) << line;
    }
    for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
      const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
      if (!info.Raised) continue;
      for (const std::string& line : lines(ExplainText(info.Code, *language))) {
        if (line.starts_with("    ")) continue;  // the example, script text as written
        if (line.starts_with(std::string(info.Code) + ": ")) continue;  // the summary's line
        EXPECT_LE(DisplayWidth(line), 78u) << line;
        for (const char* closing : {"，", "。", "）", "："}) EXPECT_FALSE(line.starts_with(closing)) << line;
      }
    }
    const std::vector<std::string> table = lines(RulesText(*language));
    ASSERT_GT(table.size(), 2u);
    std::size_t row = 1;
    for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
      const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
      if (!info.Raised) continue;
      ASSERT_LT(row, table.size());
      const std::string& line = table[row++];
      const std::string_view summary = language->Rule(static_cast<TErrorKind>(kind)).Description;
      ASSERT_TRUE(line.ends_with(summary)) << line;
      EXPECT_EQ(DisplayWidth(std::string_view(line).substr(0, line.size() - summary.size())), 58u) << line;
    }
    const std::string_view header = language->Text(txRulesSummary);
    EXPECT_EQ(DisplayWidth(std::string_view(table[0]).substr(0, table[0].size() - header.size())), 58u) << table[0];
  }
}

}  // namespace
