// Limits on a message's JSON, checked in one pass over its bytes before the
// JSON library parses it. The library has no limit of its own: a body of a
// gigabyte of '[' would become a billion nested arrays, and a gigabyte of
// "0," half a billion values of 16 bytes each. Within these limits a
// message's values take at most a few hundred MiB, and nothing recurses
// deeper than the limit.
#pragma once

#include <cstddef>
#include <string_view>

// Arrays and objects nested deeper than this are refused.
inline constexpr std::size_t MaxJsonDepth = 1000;
// A message with more values than this is refused.
inline constexpr std::size_t MaxJsonValues = std::size_t{1} << 22;

// Answers what is wrong with `body` ("JSON nested more than 1000 levels
// deep"), or an empty text when it is within the limits. Only the limits
// are checked: the library still finds whether the text is valid JSON.
std::string_view JsonLimitProblem(std::string_view body);
