// Where an archive's bytes come from: an open file, read at offsets (only
// the parts a lookup needs: header, tables, the file asked for), or bytes in
// memory (tests, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class TArchiveBytes {
 public:
  virtual ~TArchiveBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to `count` bytes at `offset` into `out`; answers how many were
  // read, fewer only at the end of the bytes. Throws TArchiveError when the
  // system cannot read them.
  virtual std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) = 0;

  // The bytes in [offset, offset + count) that exist, clipped to the end.
  std::string Read(std::uint64_t offset, std::size_t count);
};

class TMemoryArchiveBytes final : public TArchiveBytes {
 public:
  explicit TMemoryArchiveBytes(std::string_view bytes) : Bytes_(bytes) {}
  std::uint64_t Size() const override { return Bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override;

 private:
  std::string_view Bytes_;
};

// A regular file, borrowed open; its size taken once.
class TFileArchiveBytes final : public TArchiveBytes {
 public:
  TFileArchiveBytes(std::FILE* file, std::uint64_t size) : File_(file), Size_(size) {}
  std::uint64_t Size() const override { return Size_; }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override;

 private:
  std::FILE* File_;
  std::uint64_t Size_;
};

// What is wrong with an archive, in words for a failure line.
class TArchiveError {
 public:
  explicit TArchiveError(std::string message) : Message(std::move(message)) {}
  std::string Message;
};
