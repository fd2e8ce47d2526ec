/*
 * Handles the reads that run out of bytes, by an exception or, in the soft mode, by an empty
 * result and a mark.
 */
#include "mapdata/MapBytes.h"

void TMapBytes::End(std::string message) {
  if (!Soft_) throw TMapDataError(std::move(message), true);
  Ended_ = true;
  // Nothing is left after this, so later numbers read as zeros too, not as bytes from the middle
  // of a record.
  At_ = Bytes_.size();
}

const char* TMapBytes::TakePastEnd() {
  static constexpr char Zeros[8] = {};
  End("it ends early, at byte " + std::to_string(Bytes_.size()));
  return Zeros;
}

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

void TMapBytes::SkipPastEnd() { End("it ends early, at byte " + std::to_string(Bytes_.size())); }
