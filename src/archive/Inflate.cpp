#include "archive/Inflate.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Thrown inside the reader when the stream is damaged or ends early.
struct TDamaged {};
// Thrown when the output would go past its limit.
struct TTooLong {};

constexpr int MaxBits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols
// in the order of their codes.
struct THuffman {
  std::array<std::uint16_t, MaxBits + 1> Count{};
  std::array<std::uint16_t, 288> Symbol{};
};

// Which codes a set of lengths may leave unused (zlib's rule): none for the
// code lengths' own code; for the literals and distances, one code of one
// bit may stand alone.
enum class TCodeKind { CodeLengths, LiteralsOrDistances };

// Makes the code of `lengths`; false when it is over-subscribed, or
// incomplete where that is not allowed. No lengths at all is a code whose
// every use is damaged.
bool BuildCode(THuffman& code, const std::uint8_t* lengths, int count, TCodeKind kind) {
  code.Count.fill(0);
  for (int symbol = 0; symbol < count; ++symbol) ++code.Count[lengths[symbol]];
  int longest = MaxBits;
  while (longest > 0 && code.Count[longest] == 0) --longest;
  if (longest == 0) return true;
  int left = 1;
  for (int length = 1; length <= MaxBits; ++length) {
    left <<= 1;
    left -= code.Count[length];
    if (left < 0) return false;
  }
  if (left > 0 && (kind == TCodeKind::CodeLengths || longest != 1)) return false;
  std::array<std::uint16_t, MaxBits + 2> offset{};
  for (int length = 1; length <= MaxBits; ++length) offset[length + 1] = offset[length] + code.Count[length];
  for (int symbol = 0; symbol < count; ++symbol)
    if (lengths[symbol]) code.Symbol[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  return true;
}

// The lengths 3 to 258 and the distances 1 to 32768: each symbol's base
// and its extra bits.
constexpr std::uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The order in which a dynamic block gives the code lengths' own lengths.
constexpr std::uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

class TInflater {
 public:
  TInflater(std::string_view in, std::string& out, std::size_t size)
      : In_(in), Out_(out), Start_(out.size()), Limit_(size + 1) {}

  void Run() {
    ReadHeader();
    for (bool last = false; !last;) {
      last = Bits(1) != 0;
      switch (Bits(2)) {
        case 0:
          StoredBlock();
          break;
        case 1:
          FixedBlock();
          break;
        case 2:
          DynamicBlock();
          break;
        default:
          throw TDamaged{};
      }
    }
    // The Adler-32 of the output, most significant byte first, from the
    // next whole byte.
    BitCount_ = 0;
    std::uint32_t expected = 0;
    for (int i = 0; i < 4; ++i) expected = (expected << 8) | Byte();
    if (expected != Adler32()) throw TDamaged{};
  }

 private:
  std::uint8_t Byte() {
    if (Next_ == In_.size()) throw TDamaged{};
    return static_cast<std::uint8_t>(In_[Next_++]);
  }

  // The next `count` bits (at most 16), the first one lowest.
  std::uint32_t Bits(int count) {
    while (BitCount_ < count) {
      BitBuffer_ |= static_cast<std::uint32_t>(Byte()) << BitCount_;
      BitCount_ += 8;
    }
    const std::uint32_t value = BitBuffer_ & ((1u << count) - 1);
    BitBuffer_ >>= count;
    BitCount_ -= count;
    return value;
  }

  // The two bytes before the blocks: deflate, a window of at most 32 KiB,
  // the check, and no preset dictionary (which a sector cannot have).
  void ReadHeader() {
    const std::uint32_t method = Byte();
    const std::uint32_t flags = Byte();
    if (((method << 8) | flags) % 31 != 0 || (method & 0x0F) != 8 || (method >> 4) > 7 || (flags & 0x20) != 0)
      throw TDamaged{};
  }

  int Decode(const THuffman& code) {
    int value = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= MaxBits; ++length) {
      value |= static_cast<int>(Bits(1));
      const int count = code.Count[length];
      if (value - count < first) return code.Symbol[index + (value - first)];
      index += count;
      first += count;
      first <<= 1;
      value <<= 1;
    }
    throw TDamaged{};  // a code the lengths left unused
  }

  // The output stops at its limit, one byte past the size allowed.
  void Put(char byte) {
    Out_.push_back(byte);
    if (Out_.size() - Start_ == Limit_) throw TTooLong{};
  }

  void StoredBlock() {
    BitBuffer_ = 0;
    BitCount_ = 0;
    std::uint32_t length = Byte();
    length |= static_cast<std::uint32_t>(Byte()) << 8;
    std::uint32_t complement = Byte();
    complement |= static_cast<std::uint32_t>(Byte()) << 8;
    if (length != (~complement & 0xFFFF)) throw TDamaged{};
    for (; length > 0; --length) Put(static_cast<char>(Byte()));
  }

  void FixedBlock() {
    if (!FixedMade_) {
      // Literals and lengths 286 and 287, and distances 30 and 31, have
      // codes that no stream may use.
      std::uint8_t lengths[288];
      std::fill(lengths, lengths + 144, 8);
      std::fill(lengths + 144, lengths + 256, 9);
      std::fill(lengths + 256, lengths + 280, 7);
      std::fill(lengths + 280, lengths + 288, 8);
      BuildCode(FixedLiterals_, lengths, 288, TCodeKind::LiteralsOrDistances);
      std::uint8_t distances[32];
      std::fill(distances, distances + 32, 5);
      BuildCode(FixedDistances_, distances, 32, TCodeKind::LiteralsOrDistances);
      FixedMade_ = true;
    }
    Codes(FixedLiterals_, FixedDistances_);
  }

  void DynamicBlock() {
    const int literals = static_cast<int>(Bits(5)) + 257;
    const int distances = static_cast<int>(Bits(5)) + 1;
    const int codeLengths = static_cast<int>(Bits(4)) + 4;
    if (literals > 286 || distances > 30) throw TDamaged{};
    std::uint8_t lengths[286 + 30] = {};
    for (int i = 0; i < codeLengths; ++i) lengths[CodeLengthOrder[i]] = static_cast<std::uint8_t>(Bits(3));
    THuffman lengthCode;
    if (!BuildCode(lengthCode, lengths, 19, TCodeKind::CodeLengths)) throw TDamaged{};
    const int total = literals + distances;
    for (int have = 0; have < total;) {
      const int symbol = Decode(lengthCode);
      if (symbol < 16) {
        lengths[have++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t repeated = 0;
      int copies = 0;
      if (symbol == 16) {
        if (have == 0) throw TDamaged{};
        repeated = lengths[have - 1];
        copies = 3 + static_cast<int>(Bits(2));
      } else if (symbol == 17) {
        copies = 3 + static_cast<int>(Bits(3));
      } else {
        copies = 11 + static_cast<int>(Bits(7));
      }
      if (have + copies > total) throw TDamaged{};
      while (copies-- > 0) lengths[have++] = repeated;
    }
    if (lengths[256] == 0) throw TDamaged{};  // no end of block
    THuffman literalCode;
    THuffman distanceCode;
    if (!BuildCode(literalCode, lengths, literals, TCodeKind::LiteralsOrDistances) ||
        !BuildCode(distanceCode, lengths + literals, distances, TCodeKind::LiteralsOrDistances))
      throw TDamaged{};
    Codes(literalCode, distanceCode);
  }

  void Codes(const THuffman& literalCode, const THuffman& distanceCode) {
    for (;;) {
      int symbol = Decode(literalCode);
      if (symbol < 256) {
        Put(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return;
      symbol -= 257;
      if (symbol >= 29) throw TDamaged{};
      const std::size_t length = LengthBase[symbol] + Bits(LengthExtra[symbol]);
      const int distanceSymbol = Decode(distanceCode);
      if (distanceSymbol >= 30) throw TDamaged{};
      const std::size_t distance = DistanceBase[distanceSymbol] + Bits(DistanceExtra[distanceSymbol]);
      if (distance > Out_.size() - Start_) throw TDamaged{};
      for (std::size_t i = 0; i < length; ++i) Put(Out_[Out_.size() - distance]);
    }
  }

  std::uint32_t Adler32() const {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t i = Start_; i < Out_.size(); ++i) {
      a = (a + static_cast<std::uint8_t>(Out_[i])) % 65521;
      b = (b + a) % 65521;
    }
    return (b << 16) | a;
  }

  std::string_view In_;
  std::size_t Next_ = 0;
  std::uint32_t BitBuffer_ = 0;
  int BitCount_ = 0;
  std::string& Out_;
  std::size_t Start_;
  std::size_t Limit_;
  bool FixedMade_ = false;
  THuffman FixedLiterals_;
  THuffman FixedDistances_;
};

}  // namespace

TUnpacked InflateZlibStream(std::string_view in, std::string& out, std::size_t size) {
  TInflater inflater(in, out, size);
  try {
    inflater.Run();
  } catch (const TDamaged&) {
    return TUnpacked::Damaged;
  } catch (const TTooLong&) {
    return TUnpacked::TooLong;
  }
  return TUnpacked::Done;
}
