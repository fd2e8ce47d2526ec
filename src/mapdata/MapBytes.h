// Reading the binary files of a map's data: little-endian numbers, four-byte
// ids and zero-terminated strings, from a text held in memory. Every read is
// checked against the end, so a count or size the file only claims costs
// nothing; a file that ends early, or a string without its end, is a
// TMapDataError with the reason in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TMapDataError {
 public:
  explicit TMapDataError(std::string message, bool endsEarly = false)
      : Message(std::move(message)), EndsEarly(endsEarly) {}
  std::string Message;
  bool EndsEarly;  // the bytes end before what they begin (more of the file may hold it)
};

[[noreturn]] inline void BadMapData(std::string message) { throw TMapDataError(std::move(message)); }

// A raw id as the script writes it ('A000'): the four bytes in file order,
// the first in the high byte.
inline std::uint32_t RawId(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

class TMapBytes {
 public:
  // `soft`: bytes that end early set Ended() instead of throwing (the start
  // of a file, read on when more of it comes): reads past the end give
  // zeros and strings give nothing, so that a caller tests Ended() once per
  // record rather than unwinding out of it.
  explicit TMapBytes(std::string_view bytes, bool soft = false) : Bytes_(bytes), Soft_(soft) {}
  bool Ended() const { return Ended_; }

  std::uint8_t Byte() { return static_cast<std::uint8_t>(*Take(1)); }
  std::int32_t Int() { return static_cast<std::int32_t>(Word()); }
  std::uint32_t Word() {
    const auto* b = reinterpret_cast<const unsigned char*>(Take(4));
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
  // A four-byte id (RawId).
  std::uint32_t Id() { return RawId(Take(4)); }
  // The bytes of a zero-terminated string, without its zero.
  std::string_view String();
  void Skip(std::size_t count) {
    if (Left() < count) [[unlikely]]
      return SkipPastEnd();
    At_ += count;
  }

  std::size_t Offset() const { return At_; }
  std::size_t Left() const { return Bytes_.size() - At_; }

 private:
  // At most 8 bytes; inline, as the walks of object files read little else.
  const char* Take(std::size_t count) {
    if (Left() < count) [[unlikely]]
      return TakePastEnd();
    const char* at = Bytes_.data() + At_;
    At_ += count;
    return at;
  }
  const char* TakePastEnd();
  void SkipPastEnd();
  // Past the end: throws, or in the soft mode marks the end.
  void End(std::string message);
  std::string_view Bytes_;
  std::size_t At_ = 0;
  bool Soft_ = false;
  bool Ended_ = false;
};
