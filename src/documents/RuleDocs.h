// The documentation of the rules, made from the rule table itself, so that
// `--rules`, `--explain`, doc/manual.md and the manual page never disagree.
#pragma once

#include <string>
#include <string_view>

class TLanguage;

// Every rule that a check reports: name, severity, profiles and summary, as
// aligned columns of text (what --rules prints), in the language given.
std::string RulesText(const TLanguage& language);
// The same table in Markdown (doc/manual.md) and in roff (the manual page).
std::string RulesMarkdown();
std::string RulesRoff();
// What --explain prints for a rule, in the language given; empty for an
// unknown name.
std::string ExplainText(std::string_view rule, const TLanguage& language);
