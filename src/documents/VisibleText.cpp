/*
 * Replaces control bytes by their names for printing: VisibleText first scans for one and returns
 * a plain copy if there is none, otherwise it lets PutVisible append the pieces to a new string.
 */
#include "documents/VisibleText.h"

namespace {

// Indexed by byte value; slot 9, the tab, is empty because IsHiddenByte excludes it.
constexpr std::string_view HiddenByteNames[0x20] = {
    "<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>", "<BS>",  "",     "<LF>",
    "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",  "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>",
    "<SYN>", "<ETB>", "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>",
};

}  // namespace

std::string_view HiddenByteName(unsigned char byte) { return IsHiddenByte(byte) ? HiddenByteNames[byte] : ""; }

bool HasHiddenBytes(std::string_view text) {
  for (char c : text)
    if (IsHiddenByte(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string VisibleText(std::string_view text) {
  if (!HasHiddenBytes(text)) return std::string(text);
  std::string shown;
  shown.reserve(text.size() + 8);
  PutVisible([&shown](std::string_view piece) { shown += piece; }, text);
  return shown;
}
