// The report writers, one per output format, all fed the same per-file
// results by CheckInputs. Each writes to the buffered standard output and
// flushes it once a file's report is complete, so that a later file that
// blocks, or a kill, never loses a finished report.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "main/Check.h"

enum class TOutputFormat { Text, Gcc, Github, Json, Sarif };

// The format of a name given to --format, or none for an unknown name.
std::optional<TOutputFormat> FormatByName(std::string_view name);
// The names of the formats, separated by ", ", the default first.
std::string_view FormatNames();

// `rules` are the run's rules (the formats that list rules list those that are on).
std::unique_ptr<TCheckSink> NewReportWriter(TOutputFormat format, const TRuleSettings& rules = {});
