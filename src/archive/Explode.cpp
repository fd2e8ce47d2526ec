#include "archive/Explode.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int MaxCodeBits = 13;

// A canonical prefix code as the format stores it: the bits of a code come
// least significant first and are inverted, so that, read one by one, codes
// of each length count up from zero in the order of their symbols.
struct TPrefixCode {
  std::array<std::uint16_t, MaxCodeBits + 1> Count{};  // codes of each length
  std::array<std::uint16_t, 256> Symbol{};             // symbols by length, then value
};

// Builds a code from run-length packed code lengths: each byte is a length
// (low four bits) repeated (high four bits + 1) times.
TPrefixCode BuildCode(std::initializer_list<unsigned char> packed) {
  std::array<std::uint8_t, 256> lengths{};
  int symbols = 0;
  for (unsigned char run : packed)
    for (int i = 0; i <= run >> 4; ++i) lengths[static_cast<std::size_t>(symbols++)] = run & 15;
  TPrefixCode code;
  for (int s = 0; s < symbols; ++s) ++code.Count[lengths[static_cast<std::size_t>(s)]];
  std::array<std::uint16_t, MaxCodeBits + 2> offset{};
  for (int len = 1; len <= MaxCodeBits; ++len) offset[len + 1] = static_cast<std::uint16_t>(offset[len] + code.Count[len]);
  for (int s = 0; s < symbols; ++s)
    if (int len = lengths[static_cast<std::size_t>(s)]) code.Symbol[offset[len]++] = static_cast<std::uint16_t>(s);
  return code;
}

struct TCodes {
  TPrefixCode Literal = BuildCode({11, 124, 8, 7, 28, 7, 188, 13, 76, 4, 10, 8, 12, 10, 12, 10, 8, 23, 8,
                                   9, 7, 6, 7, 8, 7, 6, 55, 8, 23, 24, 12, 11, 7, 9, 11, 12, 6, 7, 22, 5,
                                   7, 24, 6, 11, 9, 6, 7, 22, 7, 11, 38, 7, 9, 8, 25, 11, 8, 11, 9, 12,
                                   8, 12, 5, 38, 5, 38, 5, 11, 7, 5, 6, 21, 6, 10, 53, 8, 7, 24, 10, 27,
                                   44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45,
                                   44, 173});
  TPrefixCode Length = BuildCode({2, 35, 36, 53, 38, 23});
  TPrefixCode Distance = BuildCode({2, 20, 53, 230, 247, 151, 248});
};

const TCodes& Codes() {
  static const TCodes codes;
  return codes;
}

// The length symbols' base lengths and extra bits; base 519 is the end code.
constexpr std::array<std::uint16_t, 16> LengthBase = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<std::uint8_t, 16> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr unsigned EndLength = 519;

// Bits of the input, least significant first; reading past the end is an
// error the caller sees through Ended().
class TBitReader {
 public:
  explicit TBitReader(std::string_view in) : In_(in) {}

  unsigned Bits(int count) {
    while (Held_ < count) {
      if (Next_ == In_.size()) {
        Ended_ = true;
        return 0;
      }
      Buffer_ |= std::uint32_t{static_cast<unsigned char>(In_[Next_++])} << Held_;
      Held_ += 8;
    }
    const unsigned value = Buffer_ & ((1u << count) - 1);
    Buffer_ >>= count;
    Held_ -= count;
    return value;
  }

  // A symbol of `code`, or -1 when no code matches.
  int Decode(const TPrefixCode& code) {
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= MaxCodeBits; ++len) {
      value |= static_cast<int>(Bits(1) ^ 1);
      if (Ended_) return -1;
      const int count = code.Count[static_cast<std::size_t>(len)];
      if (value < first + count) return code.Symbol[static_cast<std::size_t>(index + value - first)];
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    return -1;
  }

  bool Ended() const { return Ended_; }

 private:
  std::string_view In_;
  std::size_t Next_ = 0;
  std::uint32_t Buffer_ = 0;
  int Held_ = 0;
  bool Ended_ = false;
};

}  // namespace

const char* Explode(std::string_view in, std::string& out, std::size_t limit) {
  const TCodes& codes = Codes();
  TBitReader reader(in);
  const unsigned codedLiterals = reader.Bits(8);
  const unsigned dictionaryBits = reader.Bits(8);
  if (reader.Ended()) return "the imploded data ends before its header";
  if (codedLiterals > 1) return "the imploded data has an unknown literal mode";
  if (dictionaryBits < 4 || dictionaryBits > 6) return "the imploded data has an unknown dictionary size";
  const std::size_t start = out.size();
  const std::size_t end = start + limit;
  while (out.size() < end) {
    const unsigned isCopy = reader.Bits(1);
    if (reader.Ended()) return "the imploded data ends early";
    if (!isCopy) {
      const int literal = codedLiterals ? reader.Decode(codes.Literal) : static_cast<int>(reader.Bits(8));
      if (reader.Ended() || literal < 0) return "the imploded data ends early";
      out.push_back(static_cast<char>(literal));
      continue;
    }
    const int symbol = reader.Decode(codes.Length);
    if (symbol < 0) return "the imploded data ends early";
    const unsigned length = LengthBase[static_cast<std::size_t>(symbol)] +
                            reader.Bits(LengthExtra[static_cast<std::size_t>(symbol)]);
    if (reader.Ended()) return "the imploded data ends early";
    if (length == EndLength) return nullptr;
    const int lowBits = length == 2 ? 2 : static_cast<int>(dictionaryBits);
    const int high = reader.Decode(codes.Distance);
    if (high < 0) return "the imploded data ends early";
    const std::size_t distance = ((static_cast<std::size_t>(high) << lowBits) | reader.Bits(lowBits)) + 1;
    if (reader.Ended()) return "the imploded data ends early";
    if (distance > out.size() - start) return "the imploded data refers to bytes before its start";
    // Byte by byte: a copy may overlap what it writes (distance < length).
    for (std::size_t n = std::min<std::size_t>(length, end - out.size()); n; --n) out.push_back(out[out.size() - distance]);
  }
  return nullptr;
}
