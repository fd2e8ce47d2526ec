#include "archive/Bunzip.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Thrown when the stream is damaged or ends early.
struct TDamaged {};
// Thrown when a block's bytes run past its end: libbzip2 then forgets how
// much of the block it wrote, so that this damage is not "too long" -- but
// in a randomised block, whose bytes libbzip2 writes asking for room first,
// it stops at a full output before it reads on, and the stream is too long.
struct TRunPastEnd {};
// Thrown when a byte is to be written with the output at its limit.
struct TTooLong {};

constexpr int MaxGroups = 6;
constexpr int MaxAlphabet = 258;
constexpr int MaxCodeLength = 23;  // the tables' size; codes are at most 20 bits
constexpr int MaxSelectors = 18002;
constexpr int RunA = 0;
constexpr int RunB = 1;

// Where a randomised block's bytes have their lowest bit flipped: the gaps
// between the flips, taken in turn (the format's own table).
constexpr std::uint16_t RandomGaps[512] = {
    619, 720, 127, 481, 931, 816, 813, 233, 566, 247, 985, 724, 205, 454, 863, 491,
    741, 242, 949, 214, 733, 859, 335, 708, 621, 574, 73, 654, 730, 472, 419, 436,
    278, 496, 867, 210, 399, 680, 480, 51, 878, 465, 811, 169, 869, 675, 611, 697,
    867, 561, 862, 687, 507, 283, 482, 129, 807, 591, 733, 623, 150, 238, 59, 379,
    684, 877, 625, 169, 643, 105, 170, 607, 520, 932, 727, 476, 693, 425, 174, 647,
    73, 122, 335, 530, 442, 853, 695, 249, 445, 515, 909, 545, 703, 919, 874, 474,
    882, 500, 594, 612, 641, 801, 220, 162, 819, 984, 589, 513, 495, 799, 161, 604,
    958, 533, 221, 400, 386, 867, 600, 782, 382, 596, 414, 171, 516, 375, 682, 485,
    911, 276, 98, 553, 163, 354, 666, 933, 424, 341, 533, 870, 227, 730, 475, 186,
    263, 647, 537, 686, 600, 224, 469, 68, 770, 919, 190, 373, 294, 822, 808, 206,
    184, 943, 795, 384, 383, 461, 404, 758, 839, 887, 715, 67, 618, 276, 204, 918,
    873, 777, 604, 560, 951, 160, 578, 722, 79, 804, 96, 409, 713, 940, 652, 934,
    970, 447, 318, 353, 859, 672, 112, 785, 645, 863, 803, 350, 139, 93, 354, 99,
    820, 908, 609, 772, 154, 274, 580, 184, 79, 626, 630, 742, 653, 282, 762, 623,
    680, 81, 927, 626, 789, 125, 411, 521, 938, 300, 821, 78, 343, 175, 128, 250,
    170, 774, 972, 275, 999, 639, 495, 78, 352, 126, 857, 956, 358, 619, 580, 124,
    737, 594, 701, 612, 669, 112, 134, 694, 363, 992, 809, 743, 168, 974, 944, 375,
    748, 52, 600, 747, 642, 182, 862, 81, 344, 805, 988, 739, 511, 655, 814, 334,
    249, 515, 897, 955, 664, 981, 649, 113, 974, 459, 893, 228, 433, 837, 553, 268,
    926, 240, 102, 654, 459, 51, 686, 754, 806, 760, 493, 403, 415, 394, 687, 700,
    946, 670, 656, 610, 738, 392, 760, 799, 887, 653, 978, 321, 576, 617, 626, 502,
    894, 679, 243, 440, 680, 879, 194, 572, 640, 724, 926, 56, 204, 700, 707, 151,
    457, 449, 797, 195, 791, 558, 945, 679, 297, 59, 87, 824, 713, 663, 412, 693,
    342, 606, 134, 108, 571, 364, 631, 212, 174, 643, 304, 329, 343, 97, 430, 751,
    497, 314, 983, 374, 822, 928, 140, 206, 73, 263, 980, 736, 876, 478, 430, 305,
    170, 514, 364, 692, 829, 82, 855, 953, 676, 246, 369, 970, 294, 750, 807, 827,
    150, 790, 288, 923, 804, 378, 215, 828, 592, 281, 565, 555, 710, 82, 896, 831,
    547, 261, 524, 462, 293, 465, 502, 56, 661, 821, 976, 991, 658, 869, 905, 758,
    745, 193, 768, 550, 608, 933, 378, 286, 215, 979, 792, 961, 61, 688, 793, 644,
    986, 403, 106, 366, 905, 644, 372, 567, 466, 434, 645, 210, 389, 550, 919, 135,
    780, 773, 635, 389, 707, 100, 626, 958, 165, 504, 920, 176, 193, 713, 857, 265,
    203, 50, 668, 108, 645, 990, 626, 197, 510, 357, 358, 850, 858, 364, 936, 638
};

// The CRC of bzip2: CRC-32 with the bits taken most significant first.
const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> made{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i << 24;
      for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
      made[i] = c;
    }
    return made;
  }();
  return table;
}

// A group's decoding tables, made as libbzip2 makes them (for any lengths,
// complete or not: a code past them is found damaged while decoding).
struct TGroupCode {
  std::array<std::int32_t, MaxCodeLength> Limit{};
  std::array<std::int32_t, MaxCodeLength> Base{};
  std::array<std::int32_t, MaxAlphabet> Perm{};
  int MinLength = 0;
};

void MakeGroupCode(TGroupCode& code, const std::uint8_t* lengths, int alphabet) {
  int minLength = 32;
  int maxLength = 0;
  for (int i = 0; i < alphabet; ++i) {
    minLength = std::min<int>(minLength, lengths[i]);
    maxLength = std::max<int>(maxLength, lengths[i]);
  }
  int next = 0;
  for (int length = minLength; length <= maxLength; ++length)
    for (int symbol = 0; symbol < alphabet; ++symbol)
      if (lengths[symbol] == length) code.Perm[next++] = symbol;
  code.Base.fill(0);
  for (int symbol = 0; symbol < alphabet; ++symbol) ++code.Base[lengths[symbol] + 1];
  for (int i = 1; i < MaxCodeLength; ++i) code.Base[i] += code.Base[i - 1];
  code.Limit.fill(0);
  std::int32_t value = 0;
  for (int length = minLength; length <= maxLength; ++length) {
    value += code.Base[length + 1] - code.Base[length];
    code.Limit[length] = value - 1;
    value <<= 1;
  }
  for (int length = minLength + 1; length <= maxLength; ++length)
    code.Base[length] = ((code.Limit[length - 1] + 1) << 1) - code.Base[length];
  code.MinLength = minLength;
}

class TBunzipper {
 public:
  TBunzipper(std::string_view in, std::string& out, std::size_t size)
      : In_(in), Out_(out), Start_(out.size()), Limit_(size + 1) {}

  void Run() {
    if (Bits(8) != 'B' || Bits(8) != 'Z' || Bits(8) != 'h') throw TDamaged{};
    const std::uint32_t level = Bits(8);
    if (level < '1' || level > '9') throw TDamaged{};
    BlockMax_ = 100000u * (level - '0');
    std::uint32_t combined = 0;
    for (;;) {
      const std::uint32_t high = Bits(24);
      const std::uint32_t low = Bits(24);
      if (high == 0x177245 && low == 0x385090) {
        if (Bits(32) != combined) throw TDamaged{};
        return;
      }
      if (high != 0x314159 || low != 0x265359) throw TDamaged{};
      const std::uint32_t stored = Bits(32);
      const std::uint32_t crc = Block();
      if (crc != stored) throw TDamaged{};
      combined = ((combined << 1) | (combined >> 31)) ^ crc;
    }
  }

 private:
  std::uint32_t Bits(int count) {
    while (BitCount_ < count) {
      if (Next_ == In_.size()) throw TDamaged{};
      BitBuffer_ = (BitBuffer_ << 8) | static_cast<std::uint8_t>(In_[Next_++]);
      BitCount_ += 8;
    }
    BitCount_ -= count;
    return static_cast<std::uint32_t>((BitBuffer_ >> BitCount_) & ((std::uint64_t{1} << count) - 1));
  }

  // The next symbol of the block: the group changes every 50 symbols.
  int Symbol() {
    if (GroupLeft_ == 0) {
      if (++Group_ >= Selectors_.size()) throw TDamaged{};
      GroupLeft_ = 50;
    }
    --GroupLeft_;
    const TGroupCode& code = Codes_[Selectors_[Group_]];
    int length = code.MinLength;
    std::int32_t value = static_cast<std::int32_t>(Bits(length));
    for (;;) {
      if (length > 20) throw TDamaged{};
      if (value <= code.Limit[length]) break;
      ++length;
      value = (value << 1) | static_cast<std::int32_t>(Bits(1));
    }
    const std::int32_t at = value - code.Base[length];
    if (at < 0 || at >= MaxAlphabet) throw TDamaged{};
    return code.Perm[at];
  }

  // Reads a block, writes its bytes out and answers their CRC.
  std::uint32_t Block() {
    Randomised_ = Bits(1) != 0;
    const std::uint32_t origin = Bits(24);
    if (origin > 10 + BlockMax_) throw TDamaged{};

    // The bytes the block uses.
    std::array<std::uint8_t, 256> used{};
    int usedCount = 0;
    const std::uint32_t ranges = Bits(16);
    for (int range = 0; range < 16; ++range) {
      if (!(ranges & (0x8000u >> range))) continue;
      const std::uint32_t bytes = Bits(16);
      for (int i = 0; i < 16; ++i)
        if (bytes & (0x8000u >> i)) used[usedCount++] = static_cast<std::uint8_t>(range * 16 + i);
    }
    if (usedCount == 0) throw TDamaged{};
    const int alphabet = usedCount + 2;

    const int groups = static_cast<int>(Bits(3));
    if (groups < 2 || groups > MaxGroups) throw TDamaged{};
    const std::uint32_t selectors = Bits(15);
    if (selectors < 1) throw TDamaged{};
    std::array<std::uint8_t, MaxGroups> order = {0, 1, 2, 3, 4, 5};
    Selectors_.clear();
    for (std::uint32_t i = 0; i < selectors; ++i) {
      int j = 0;
      while (Bits(1)) {
        if (++j >= groups) throw TDamaged{};
      }
      // Past the most a block needs, selectors are read and dropped.
      if (i < MaxSelectors) {
        const std::uint8_t group = order[j];
        for (; j > 0; --j) order[j] = order[j - 1];
        order[0] = group;
        Selectors_.push_back(group);
      }
    }

    for (int group = 0; group < groups; ++group) {
      std::uint8_t lengths[MaxAlphabet];
      int length = static_cast<int>(Bits(5));
      for (int symbol = 0; symbol < alphabet; ++symbol) {
        for (;;) {
          if (length < 1 || length > 20) throw TDamaged{};
          if (!Bits(1)) break;
          length += Bits(1) ? -1 : 1;
        }
        lengths[symbol] = static_cast<std::uint8_t>(length);
      }
      MakeGroupCode(Codes_[group], lengths, alphabet);
    }

    // The symbols: move-to-front positions and runs of the front byte.
    Group_ = static_cast<std::size_t>(-1);
    GroupLeft_ = 0;
    std::array<std::uint8_t, 256> front;
    for (int i = 0; i < 256; ++i) front[i] = static_cast<std::uint8_t>(i);
    std::array<std::uint32_t, 256> counts{};
    Table_.clear();
    const int endOfBlock = usedCount + 1;
    int symbol = Symbol();
    while (symbol != endOfBlock) {
      if (symbol == RunA || symbol == RunB) {
        std::int32_t run = -1;
        std::int32_t weight = 1;
        do {
          if (weight >= 2 * 1024 * 1024) throw TDamaged{};
          run += symbol == RunA ? weight : 2 * weight;
          weight *= 2;
          symbol = Symbol();
        } while (symbol == RunA || symbol == RunB);
        ++run;
        const std::uint8_t byte = used[front[0]];
        counts[byte] += static_cast<std::uint32_t>(run);
        for (; run > 0; --run) {
          if (Table_.size() >= BlockMax_) throw TDamaged{};
          Table_.push_back(byte);
        }
        continue;
      }
      if (Table_.size() >= BlockMax_) throw TDamaged{};
      // A symbol past the end of block comes only from lengths that leave
      // codes unused (libbzip2 reads whatever its tables held there).
      if (symbol > endOfBlock) throw TDamaged{};
      int at = symbol - 1;
      const std::uint8_t index = front[at];
      for (; at > 0; --at) front[at] = front[at - 1];
      front[0] = index;
      ++counts[used[index]];
      Table_.push_back(used[index]);
      symbol = Symbol();
    }
    const std::uint32_t blockSize = static_cast<std::uint32_t>(Table_.size());
    if (origin >= blockSize) throw TDamaged{};

    // The Burrows-Wheeler transform undone: each entry links to the next.
    std::array<std::uint32_t, 256> starts{};
    for (int i = 1; i < 256; ++i) starts[i] = starts[i - 1] + counts[i - 1];
    for (std::uint32_t i = 0; i < blockSize; ++i) Table_[starts[Table_[i] & 0xFF]++] |= i << 8;
    Position_ = Table_[origin] >> 8;
    return WriteBlock(blockSize);
  }

  std::uint8_t NextByte() {
    if (Position_ >= BlockMax_) throw TRunPastEnd{};
    Position_ = Table_[Position_];
    auto byte = static_cast<std::uint8_t>(Position_ & 0xFF);
    Position_ >>= 8;
    if (Randomised_) {
      if (RandomLeft_ == 0) {
        RandomLeft_ = RandomGaps[RandomAt_];
        RandomAt_ = (RandomAt_ + 1) % 512;
      }
      if (--RandomLeft_ == 1) byte ^= 1;
    }
    return byte;
  }

  // The output holds at most one byte more than allowed; a stream that
  // would write past that is too long, as is one that fails or ends after
  // filling it (what libbzip2 wrote then counts for the caller).
  void Put(std::uint8_t byte, std::uint32_t& crc) {
    if (Full()) throw TTooLong{};
    crc = (crc << 8) ^ CrcTable()[(crc >> 24) ^ byte];
    Out_.push_back(static_cast<char>(byte));
  }

 public:
  bool Full() const { return Out_.size() - Start_ == Limit_; }
  bool Randomised() const { return Randomised_; }

 private:

  // The block's bytes, four equal bytes followed by how many more of them
  // there are, written out as libbzip2 reads them (past the block's last
  // entry it reads on along the links, and a run that goes past the end is
  // damage).
  std::uint32_t WriteBlock(std::uint32_t blockSize) {
    std::uint32_t crc = 0xFFFFFFFFu;
    RandomLeft_ = 0;
    RandomAt_ = 0;
    const std::uint32_t end = blockSize + 1;
    std::uint32_t used = 1;
    std::uint8_t current = NextByte();
    std::uint32_t pending = 0;
    std::uint8_t pendingByte = 0;
    for (;;) {
      for (; pending > 0; --pending) Put(pendingByte, crc);
      if (used == end) break;
      if (used > end) throw TRunPastEnd{};
      pending = 1;
      pendingByte = current;
      std::uint8_t next = NextByte();
      ++used;
      bool more = true;
      for (int repeat = 2; repeat <= 3 && more; ++repeat) {
        if (used == end || next != current) {
          more = false;
          break;
        }
        pending = static_cast<std::uint32_t>(repeat);
        next = NextByte();
        ++used;
      }
      if (!more || used == end || next != current) {
        current = next;
        continue;
      }
      pending = static_cast<std::uint32_t>(NextByte()) + 4;
      ++used;
      current = NextByte();
      ++used;
    }
    return ~crc;
  }

  std::string_view In_;
  std::size_t Next_ = 0;
  std::uint64_t BitBuffer_ = 0;
  int BitCount_ = 0;
  std::string& Out_;
  std::size_t Start_;
  std::size_t Limit_;
  std::uint32_t BlockMax_ = 0;
  std::vector<std::uint8_t> Selectors_;
  std::array<TGroupCode, MaxGroups> Codes_;
  std::size_t Group_ = 0;
  int GroupLeft_ = 0;
  std::vector<std::uint32_t> Table_;
  std::uint32_t Position_ = 0;
  bool Randomised_ = false;
  std::uint32_t RandomLeft_ = 0;
  std::uint32_t RandomAt_ = 0;
};

}  // namespace

const std::uint16_t* BunzipRandomGaps() { return RandomGaps; }

TUnpacked BunzipStream(std::string_view in, std::string& out, std::size_t size) {
  TBunzipper bunzipper(in, out, size);
  try {
    bunzipper.Run();
  } catch (const TDamaged&) {
    return bunzipper.Full() ? TUnpacked::TooLong : TUnpacked::Damaged;
  } catch (const TRunPastEnd&) {
    return bunzipper.Randomised() && bunzipper.Full() ? TUnpacked::TooLong : TUnpacked::Damaged;
  } catch (const TTooLong&) {
    return TUnpacked::TooLong;
  }
  return bunzipper.Full() ? TUnpacked::TooLong : TUnpacked::Done;
}
