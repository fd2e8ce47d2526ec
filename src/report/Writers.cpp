/*
 * Maps a format's name to its enum value and that value to a new writer, and gives the writer base
 * class its defaults for joining fragments and for runs with targets.
 */
#include "report/Writers.h"

#include "documents/Output.h"
#include "report/JsonWriter.h"
#include "report/LineWriters.h"
#include "report/SarifWriter.h"

namespace {

struct TFormatEntry {
  std::string_view Name;
  TOutputFormat Format;
};

// FormatNames repeats these names by hand, so a new format needs an entry in both, and a case in
// NewReportWriter.
constexpr TFormatEntry Formats[] = {
    {"text", TOutputFormat::Text}, {"gcc", TOutputFormat::Gcc},     {"github", TOutputFormat::Github},
    {"json", TOutputFormat::Json}, {"sarif", TOutputFormat::Sarif},
};

}  // namespace

std::optional<TOutputFormat> FormatByName(std::string_view name) {
  // The match is exact and case-sensitive: "json" is found, "JSON" gives none.
  for (const TFormatEntry& entry : Formats)
    if (entry.Name == name) return entry.Format;
  return std::nullopt;
}

std::string_view FormatNames() { return "text, gcc, github, json, sarif"; }

bool FormatWritesFixes(TOutputFormat format) {
  return format == TOutputFormat::Gcc || format == TOutputFormat::Json || format == TOutputFormat::Sarif;
}

// Ignores the item and note counts, so a format with separators or gathered notifications must
// override this, as sarif does.
void TReportWriter::JoinFragment(std::string_view bytes, const TFragmentInfo&) {
  Out_.Write(bytes);
  Out_.Flush();
}

// Keeps a pointer, not a copy: `names` must outlive its use through Targets_.
void TReportWriter::UseTargets(const std::vector<std::string>& names, const std::vector<TRuleSettings>&) {
  Targets_ = &names;
}

// Drops the targets' totals; a format that reports them overrides this.
void TReportWriter::FinishMergedRun(const TRunTotals& totals, const std::vector<TRunTotals>&) { FinishRun(totals); }

std::unique_ptr<TReportWriter> NewReportWriter(TOutputFormat format, TOutput& out, const TRuleSettings& rules,
                                               const TLanguage& language) {
  switch (format) {
    // Leaves the switch for the final return, which also serves values outside the enum, so the
    // result is never null.
    case TOutputFormat::Text: break;
    case TOutputFormat::Gcc: return std::make_unique<TGccWriter>(out, language);
    case TOutputFormat::Github: return std::make_unique<TGithubWriter>(out, language);
    case TOutputFormat::Json: return std::make_unique<TJsonWriter>(out, language);
    case TOutputFormat::Sarif: return std::make_unique<TSarifWriter>(out, rules, language);
  }
  return std::make_unique<TTextWriter>(out, language);
}
