// Reading a source file into memory, up to its first zero byte, followed by
// one zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The text's bytes followed by one zero byte.
struct TSourceText {
  std::unique_ptr<char[]> Bytes;
  std::size_t Size = 0;
};

// The largest text. Positions, lengths and line numbers inside a document
// are 32-bit, and so is the count of a document's diagnostics (at most one
// per token, and a text of n bytes has at most n + 1 tokens): none of them
// can wrap.
inline constexpr std::size_t MaxSourceSize = UINT32_MAX - 1;

// Reads the named file (the argument as typed) up to its end or its first
// zero byte, whichever comes first: a zero byte ends the text, so nothing
// after it is read, and an endless device such as /dev/zero ends at once. A
// file that cannot be opened fails with "EFOpenError"; one that cannot be
// read, or whose text would be longer than `maxSize` bytes, with "EReadError".
TSourceText ReadSourceFile(const char* name, std::size_t maxSize = MaxSourceSize);
