// Pieces of report lines written without allocating: numbers, JSON strings
// and the escapes of GitHub's workflow commands. Each hands its text to a
// `put` callable in pieces (string_views), which either writes them out or
// collects them; written out, nothing here needs memory, so that the lines
// a writer prints after running out of memory (a failure, a summary, the
// total) can always be printed.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "documents/VisibleText.h"

template <typename TPut>
void PutDecimal(TPut&& put, std::uint64_t n, const char* format = "%" PRIu64) {
  char digits[24];
  int length = std::snprintf(digits, sizeof digits, format, n);
  put(std::string_view(digits, static_cast<std::size_t>(length)));
}

// Every byte of `text` found in `special` written as '%' and two upper-case
// hex digits, the rest as it is.
template <typename TPut>
void PutPercentEscaped(TPut&& put, std::string_view text, std::string_view special) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (special.find(text[i]) == std::string_view::npos) continue;
    if (i > start) put(text.substr(start, i - start));
    unsigned char byte = static_cast<unsigned char>(text[i]);
    const char escaped[3] = {'%', Hex[byte >> 4], Hex[byte & 15]};
    put(std::string_view(escaped, 3));
    start = i + 1;
  }
  if (start < text.size()) put(text.substr(start));
}

// --- GitHub workflow commands -----------------------------------------------
// "::error PROPERTIES::MESSAGE": the runner reads '%', CR and LF escaped in
// the message, and also ':' and ',' in property values (which end at ','
// and, with all of them, at "::"). Both show control bytes in their visible
// form first, as every other format does, so no CR or LF is left to escape
// and no terminal escape reaches the log.

template <typename TPut>
void PutGithubData(TPut&& put, std::string_view text) {
  PutVisible([&put](std::string_view piece) { PutPercentEscaped(put, piece, std::string_view("%")); }, text);
}

template <typename TPut>
void PutGithubProperty(TPut&& put, std::string_view text) {
  PutVisible([&put](std::string_view piece) { PutPercentEscaped(put, piece, std::string_view("%:,")); }, text);
}

// Whether a plain line holding `text` could be read as a command by the
// runner: one that starts (after blanks) with "::", or an older command
// ("##[name]...") anywhere in the line.
inline bool LooksLikeGithubCommand(std::string_view text) {
  return text.find("::") != std::string_view::npos || text.find("##[") != std::string_view::npos;
}

// A file name in a plain (summary) line of the github format: shown as the
// text format shows it, and when it holds "::" or "##[", its '%', ':' and
// '#' percent-escaped, so that no name can make the line a command.
template <typename TPut>
void PutGithubPlainName(TPut&& put, std::string_view name) {
  if (!LooksLikeGithubCommand(name)) return PutVisible(put, name);
  PutVisible([&put](std::string_view piece) { PutPercentEscaped(put, piece, std::string_view("%:#")); }, name);
}

// --- JSON strings -----------------------------------------------------------

// The length of the UTF-8 sequence at text[at] when it is valid (`valid`
// set), else the length of its longest start that could begin a valid
// sequence (at least 1): one U+FFFD replaces that much.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, bool& valid);

// A JSON string as the json and sarif formats write every string (the same
// bytes as JsonText): quoted, '"', '\\' and control characters escaped,
// non-ASCII kept, and each invalid UTF-8 sequence replaced by U+FFFD.
// The inside of a JSON string, without its quotes.
template <typename TPut>
void PutJsonStringBody(TPut&& put, std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::size_t start = 0;
  auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    if (at > start) put(text.substr(start, at - start));
    put(with);
    start = at + length;
  };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      bool valid = false;
      std::size_t length = Utf8SequenceAt(text, i, valid);
      if (!valid) replace(i, length, "\xEF\xBF\xBD");
      i += length;
      continue;
    }
    switch (byte) {
      case '"': replace(i, 1, "\\\""); break;
      case '\\': replace(i, 1, "\\\\"); break;
      case '\b': replace(i, 1, "\\b"); break;
      case '\f': replace(i, 1, "\\f"); break;
      case '\n': replace(i, 1, "\\n"); break;
      case '\r': replace(i, 1, "\\r"); break;
      case '\t': replace(i, 1, "\\t"); break;
      default:
        if (byte < 0x20) {
          const char escaped[6] = {'\\', 'u', '0', '0', Hex[byte >> 4], Hex[byte & 15]};
          replace(i, 1, std::string_view(escaped, 6));
        }
    }
    ++i;
  }
  if (start < text.size()) put(text.substr(start));
}

template <typename TPut>
void PutJsonString(TPut&& put, std::string_view text) {
  put("\"");
  PutJsonStringBody(put, text);
  put("\"");
}
