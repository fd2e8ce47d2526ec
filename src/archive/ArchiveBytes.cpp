/*
 * Read clips a request to Size(), then the subclass's ReadAt fills the string from memory or a
 * file.
 */
#include "archive/ArchiveBytes.h"

#include <algorithm>
#include <cstring>

#include "platform/Platform.h"

std::string TArchiveBytes::Read(std::uint64_t offset, std::size_t count) {
  const std::uint64_t size = Size();
  if (offset >= size) return {};
  // Clipped before allocating, so a huge count cannot size the string: of 10 bytes, offset 8 and
  // count 5 give 2.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
  std::string bytes(count, '\0');
  bytes.resize(ReadAt(offset, bytes.data(), count));
  return bytes;
}

std::size_t TMemoryArchiveBytes::ReadAt(std::uint64_t offset, char* out, std::size_t count) {
  if (offset >= Bytes_.size()) return 0;
  count = std::min<std::size_t>(count, Bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(out, Bytes_.data() + offset, count);
  return count;
}

std::size_t TFileArchiveBytes::ReadAt(std::uint64_t offset, char* out, std::size_t count) {
  int error = 0;
  std::size_t got = 0;
  // Only a false result throws; a short count goes back to Read, which trims the string to it.
  if (!ReadFileAt(File_, offset, out, count, got, error))
    throw TArchiveError("the file cannot be read: " + SystemErrorText(error));
  return got;
}
