// Path patterns of the project file and of Windows command lines: "*" stands
// for any run of characters within one path segment, "?" for one character
// of a segment, and "**" as a whole segment for any number of segments (none
// included), so "**/*.j" matches "a.j" and "maps/x/a.j", and "natives/**"
// everything under natives/. Paths and patterns use "/" between segments.
#pragma once

#include <cstddef>
#include <string_view>

// The longest pattern a project file may hold: a path pattern is a few
// dozen bytes, and matching costs up to its length times a path's depth.
inline constexpr std::size_t MaxGlobPatternSize = 1024;

bool GlobMatches(std::string_view pattern, std::string_view path);

// Whether the text holds "*" or "?" (is a pattern, not a name).
bool IsGlobPattern(std::string_view text);
