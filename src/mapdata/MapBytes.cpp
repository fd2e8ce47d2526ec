#include "mapdata/MapBytes.h"

void TMapBytes::End(std::string message) {
  if (!Soft_) throw TMapDataError(std::move(message), true);
  Ended_ = true;
  At_ = Bytes_.size();
}

const char* TMapBytes::Take(std::size_t count) {
  static constexpr char Zeros[8] = {};
  if (Left() < count) {
    End("it ends early, at byte " + std::to_string(Bytes_.size()));
    return Zeros;
  }
  const char* at = Bytes_.data() + At_;
  At_ += count;
  return at;
}

std::uint32_t TMapBytes::Word() {
  const auto* b = reinterpret_cast<const unsigned char*>(Take(4));
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

std::uint32_t TMapBytes::Id() { return RawId(Take(4)); }

std::string_view TMapBytes::String() {
  const std::size_t end = Bytes_.find('\0', At_);
  if (end == std::string_view::npos) {
    End("a string at byte " + std::to_string(At_) + " has no end");
    return {};
  }
  const std::string_view text = Bytes_.substr(At_, end - At_);
  At_ = end + 1;
  return text;
}

void TMapBytes::Skip(std::size_t count) {
  if (Left() < count) return End("it ends early, at byte " + std::to_string(Bytes_.size()));
  At_ += count;
}
