// Reading a source file whole into memory, followed by one zero byte.
#pragma once

#include <cstddef>
#include <memory>

// The file's bytes followed by one zero byte.
struct TSourceText {
  std::unique_ptr<char[]> Bytes;
  std::size_t Size = 0;
};

// Reads the named file (the argument as typed). A file that cannot be opened
// fails with "EFOpenError", one that cannot be read with "EReadError".
TSourceText ReadSourceFile(const char* name);
