// Reading a source file into memory, up to its first zero byte, followed by
// one zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// The text's bytes followed by one zero byte, in a buffer that the text owns
// and gives back when it goes. A long text is the file itself, mapped
// (MapFileText: no copy, no fresh memory), where the system allows; else a
// long text's buffer is whole pages taken from the system (AllocatePages), on
// huge pages where it has them: a text of tens of megabytes then fills in a
// few hundred page faults instead of tens of thousands. A short one comes
// from the heap.
class TSourceText {
 public:
  TSourceText() = default;
  // Room for `capacity` bytes and the zero byte after them; no text yet.
  explicit TSourceText(std::size_t capacity);
  ~TSourceText();
  TSourceText(TSourceText&& other) noexcept { Swap(other); }
  TSourceText& operator=(TSourceText&& other) noexcept {
    TSourceText(std::move(other)).Swap(*this);
    return *this;
  }
  TSourceText(const TSourceText&) = delete;
  TSourceText& operator=(const TSourceText&) = delete;

  // A mapped text of `size` bytes (MapFileText), given back when it goes.
  static TSourceText Mapped(const char* bytes, std::size_t size);

  // The buffer, to read into; not for a mapped text, which is read-only.
  char* Bytes() { return Bytes_; }
  const char* Bytes() const { return Bytes_; }
  bool IsMapped() const { return Mapped_; }
  std::size_t Capacity() const { return Capacity_; }

  // Bytes of text, before the zero byte. A mapped text is measured the
  // first time it is asked (the checker never asks: it stops at the zero).
  std::size_t Size() const;
  void SetSize(std::size_t size) { Size_ = size; }

 private:
  void Swap(TSourceText& other) noexcept {
    std::swap(Bytes_, other.Bytes_);
    std::swap(Capacity_, other.Capacity_);
    std::swap(Size_, other.Size_);
    std::swap(Mapped_, other.Mapped_);
  }

  char* Bytes_ = nullptr;
  std::size_t Capacity_ = 0;
  mutable std::size_t Size_ = 0;  // Unmeasured in a mapped text not measured yet
  bool Mapped_ = false;

  static constexpr std::size_t Unmeasured = SIZE_MAX;
};

// Texts whose buffer is at least this long are read into whole pages.
inline constexpr std::size_t PagedTextSize = std::size_t{1} << 20;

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

// For a text that was mapped: fails with "EReadError", as reading would
// have, when the system could not give a page of the file while it was
// checked (its bytes read as zero). Called once the text has been scanned.
void CheckTextWasRead(const char* name, const TSourceText& text);
