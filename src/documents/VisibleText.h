// How the reports show bytes that would break their lines. A file name, a
// path in a failure message or a character quoted from a script may hold
// any byte; printed raw, a line feed or carriage return would start a line
// of its own, and an escape sequence (ESC '[' ...) or another control byte
// would move the cursor, erase or repaint a terminal. So every control byte
// below 0x20 except the tab is shown as its ASCII name in angle brackets:
// "<LF>", "<CR>", "<ESC>", "<NUL>", "<BEL>", ... Every other byte, tab,
// DEL, bytes of 0x80 and above (valid UTF-8 or not), is shown as it is.
#pragma once

#include <string>
#include <string_view>

// Whether a byte is shown by its name rather than as it is.
inline bool IsHiddenByte(unsigned char byte) { return byte < 0x20 && byte != '\t'; }

// The visible form of a hidden byte ("<ESC>"); empty for any other byte.
std::string_view HiddenByteName(unsigned char byte);

// Hands `text` to `put` in pieces, its hidden bytes in their visible form.
// Allocates nothing, so the failure reports can use it when memory is out.
template <typename TPut>
void PutVisible(TPut&& put, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (!IsHiddenByte(byte)) continue;
    if (i > start) put(text.substr(start, i - start));
    put(HiddenByteName(byte));
    start = i + 1;
  }
  if (start < text.size()) put(text.substr(start));
}

bool HasHiddenBytes(std::string_view text);
// `text` with its hidden bytes in their visible form.
std::string VisibleText(std::string_view text);
