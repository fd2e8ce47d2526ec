// A formatted text beside its original as a unified diff, with three lines
// of context, as `diff -u` writes it: each line with its own line break,
// "\ No newline at end of file" after a last line without one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text, each with its line break (LF, CR LF or CR); a last
// line without one, when the text does not end with a line break.
std::vector<std::string_view> LinesOf(std::string_view text);

// The diff of `before` and `after`, where `after` holds the lines of
// `before` but those in `removed` (zero-based, increasing), each line
// maybe changed; empty when nothing changed. Both texts are named `name`.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        const std::vector<std::uint32_t>& removed);
