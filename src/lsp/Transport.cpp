#include "lsp/Transport.h"

#include <cctype>

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A decimal length of at most MaxBodySize; false for anything else.
bool ParseLength(std::string_view text, std::size_t& length) {
  // Ten digits are enough for MaxBodySize (1073741824) and cannot overflow a 64-bit size_t below;
  // "00000000005", eleven characters, is refused.
  if (text.empty() || text.size() > 10) return false;
  length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length <= MaxBodySize;
}

// One header line; answers a problem, or an empty text when it is fine.
std::string ReadHeaderLine(std::string_view line, std::size_t& length, bool& haveLength) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return "Header line without a colon";
  std::string_view name = Trim(line.substr(0, colon));
  std::string_view value = Trim(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Content-Length")) {
    if (haveLength) return "Content-Length given twice";
    if (!ParseLength(value, length)) return "Invalid Content-Length";
    haveLength = true;
  }
  // Content-Type and unknown headers are accepted and ignored.
  return {};
}

}  // namespace

void TMessageReader::Feed(std::string_view bytes) { Buffer_.append(bytes); }

void TMessageReader::Compact() {
  if (Position_ == Buffer_.size()) {
    Buffer_.clear();
    Position_ = 0;
  } else if (Position_ > Buffer_.size() / 2 && Position_ > 4096) {
    // Erasing shifts the unread rest to the front, so it waits until more than half is consumed:
    // fewer bytes are moved than dropped.
    Buffer_.erase(0, Position_);
    if (HaveHeaders_) BodyStart_ -= Position_;
    Position_ = 0;
  }
}

// Reads a complete header block at Position_. Lines end with CR LF (a lone
// LF is accepted too); blank lines before a block are skipped.
TReadStatus TMessageReader::ReadHeaders(std::string& problem) {
  while (Position_ < Buffer_.size() && (Buffer_[Position_] == '\r' || Buffer_[Position_] == '\n')) ++Position_;
  std::size_t length = 0;
  bool haveLength = false;
  std::string firstProblem;
  std::size_t at = Position_;
  for (;;) {
    std::size_t newline = Buffer_.find('\n', at);
    if (newline == std::string::npos) {
      if (Buffer_.size() - Position_ > MaxHeaderSize) {
        problem = "Header block too long";
        Position_ = Buffer_.size();
        return TReadStatus::BadHeader;
      }
      // Position_ stays at the block's start, so the next call scans the block again from there.
      return TReadStatus::NeedMore;
    }
    // A bare LF line has newline == at; the first test keeps the previous line's last byte out of
    // it.
    std::size_t lineEnd = newline > at && Buffer_[newline - 1] == '\r' ? newline - 1 : newline;
    std::string_view line(Buffer_.data() + at, lineEnd - at);
    at = newline + 1;
    if (line.empty()) break;
    // After the first problem the lines are only skipped up to the empty one, so that the whole
    // block is dropped at once.
    if (firstProblem.empty()) firstProblem = ReadHeaderLine(line, length, haveLength);
    if (at - Position_ > MaxHeaderSize && firstProblem.empty()) firstProblem = "Header block too long";
  }
  if (firstProblem.empty() && !haveLength) firstProblem = "Missing Content-Length";
  if (!firstProblem.empty()) {
    problem = std::move(firstProblem);
    Position_ = at;
    return TReadStatus::BadHeader;
  }
  HaveHeaders_ = true;
  BodyStart_ = at;
  BodyLength_ = length;
  return TReadStatus::Message;
}

// Moves to the next "Content-Length" (in any case) in what was fed; when
// there is none yet, drops what was fed but the bytes that could begin one.
bool TMessageReader::FindNextHeader() {
  constexpr std::string_view Name = "content-length";
  for (std::size_t at = Position_; at + Name.size() <= Buffer_.size(); ++at) {
    if ((Buffer_[at] | 0x20) != 'c' || !EqualsIgnoringCase(std::string_view(Buffer_).substr(at, Name.size()), Name))
      continue;
    Position_ = at;
    return true;
  }
  if (Buffer_.size() - Position_ >= Name.size()) Position_ = Buffer_.size() - (Name.size() - 1);
  return false;
}

TReadStatus TMessageReader::Next(std::string& body, std::string& problem) {
  while (!HaveHeaders_) {
    if (Resync_ && !FindNextHeader()) {
      Compact();
      return TReadStatus::NeedMore;
    }
    const std::size_t start = Position_;
    TReadStatus status = ReadHeaders(problem);
    if (status == TReadStatus::Message) {
      Resync_ = false;
      break;
    }
    if (status == TReadStatus::BadHeader && Resync_) {
      // Not the start of a usable block (a "Content-Length" inside a
      // body): the search goes on just after it, silently.
      problem.clear();
      Position_ = start + 1;
      continue;
    }
    // The first block refused: said once, then the search for the next.
    if (status == TReadStatus::BadHeader) Resync_ = true;
    Compact();
    return status;
  }
  if (Buffer_.size() - BodyStart_ < BodyLength_) return TReadStatus::NeedMore;
  body.assign(Buffer_, BodyStart_, BodyLength_);
  Position_ = BodyStart_ + BodyLength_;
  HaveHeaders_ = false;
  Compact();
  return TReadStatus::Message;
}

// The length counts bytes, not characters: "{}" is framed as "Content-Length: 2", an empty line
// and the two bytes.
std::string FrameMessage(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}
