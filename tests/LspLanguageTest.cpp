// The language server's diagnostics in the editor's language: the client's
// locale from initialize, the setting "lang" over it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LspTestSupport.h"
#include "documents/Language.h"
#include "documents/RuleDocs.h"
#include "lsp/Uri.h"

namespace {

// A script with one fault, checked without natives.
const std::string Script =
    "function F takes nothing returns nothing\n"
    "    call Missing()\n"
    "endfunction\n";

void InitializeWith(TServerTranscript& t, TJson locale, TJson options) {
  TJson params = {{"processId", nullptr}, {"capabilities", TJson::object()}};
  if (!locale.is_null()) params["locale"] = std::move(locale);
  if (!options.is_null()) params["initializationOptions"] = std::move(options);
  t.Request(0, "initialize", std::move(params));
  t.Notify("initialized", TJson::object());
  t.Response(0);
}

// How many of the messages shown are about the setting "lang" (the others
// say that no natives were found).
std::size_t LangMessages(TServerTranscript& t) {
  std::size_t count = 0;
  for (const TJson& shown : t.Shown()) count += shown["message"].get<std::string>().find("\"lang\"") != std::string::npos;
  return count;
}

std::string FirstMessage(TServerTranscript& t) {
  t.Open("file:///w/x.j", Script);
  t.Server.CheckChanged();
  const std::vector<TJson> published = t.Published();
  if (published.empty() || published.back()["diagnostics"].empty()) return "";
  return published.back()["diagnostics"][0]["message"].get<std::string>();
}

TEST(LspLanguage, TheClientsLocaleAndTheSettingChooseTheLanguage) {
  const std::string chinese = "未声明的标识符 'Missing'";
  const std::string english = "Undeclared identifier 'Missing'";
  struct TCase {
    TJson Locale;
    TJson Options;
    std::string Message;
  };
  const TCase cases[] = {
      {nullptr, nullptr, english},
      {"zh-cn", nullptr, chinese},
      {"zh-Hans", nullptr, chinese},
      {"zh-tw", nullptr, english},
      {"de", nullptr, english},
      {42, nullptr, english},                           // not a string: as if not sent
      {"zh-cn", {{"lang", "en"}}, english},             // the setting goes over the locale
      {"en", {{"lang", "zh-CN"}}, chinese},
      {"en", {{"vorlane", {{"lang", "ZH-cn"}}}}, chinese},
      {"zh-cn", {{"lang", nullptr}}, chinese},          // null: not set
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Locale.dump() + " " + c.Options.dump());
    TServerTranscript t;
    InitializeWith(t, c.Locale, c.Options);
    EXPECT_EQ(FirstMessage(t), c.Message);
    EXPECT_EQ(LangMessages(t), 0u);
  }
}

TEST(LspLanguage, ABadSettingIsToldAndLeftOut) {
  for (const TJson& bad : {TJson("fr"), TJson(7), TJson::array({"zh-CN"})}) {
    SCOPED_TRACE(bad.dump());
    TServerTranscript t;
    InitializeWith(t, "zh-cn", {{"lang", bad}});
    EXPECT_EQ(FirstMessage(t), "未声明的标识符 'Missing'");
    EXPECT_EQ(LangMessages(t), 1u);
  }
}

// A change of the setting checks again in the new language, and the link of
// each diagnostic leads to the rule's explanation in that language.
TEST(LspLanguage, AChangedSettingAndTheRulesDocumentation) {
  TServerTranscript t;
  InitializeWith(t, "en", nullptr);
  EXPECT_EQ(FirstMessage(t), "Undeclared identifier 'Missing'");
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"vorlane", {{"lang", "zh-CN"}}}}}});
  t.Server.CheckChanged();
  const std::vector<TJson> published = t.Published();
  ASSERT_FALSE(published.empty());
  const TJson diagnostic = published.back()["diagnostics"].at(0);
  EXPECT_EQ(diagnostic["message"], "未声明的标识符 'Missing'");
  EXPECT_EQ(diagnostic["code"], "undeclared-identifier");
  const std::string path = PathFromUri(diagnostic["codeDescription"]["href"].get<std::string>());
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), ExplainText("undeclared-identifier", *LanguageByTag("zh-CN")));
  EXPECT_NE(text.str(), ExplainText("undeclared-identifier", English()));
}

}  // namespace
