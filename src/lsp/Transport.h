// The base protocol's framing: each message is a block of header lines
// ("Name: value", ended by CR LF), an empty line, and a body of exactly
// Content-Length bytes. The reader is fed bytes as they arrive and hands out
// whole bodies; it never waits and never allocates more than what was fed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bodies larger than this are refused (the header block is dropped).
inline constexpr std::size_t MaxBodySize = std::size_t{1} << 30;
// A header block that has not ended after this many bytes is refused.
inline constexpr std::size_t MaxHeaderSize = 1 << 16;

enum class TReadStatus {
  Message,    // a whole body was taken out
  NeedMore,   // what was fed ends inside a message (or is empty)
  BadHeader,  // a header block that cannot be used was dropped
};

class TMessageReader {
 public:
  void Feed(std::string_view bytes);
  // Takes the next message out of what was fed. On BadHeader, `problem`
  // says what was wrong; the body that followed the dropped block (whose
  // length is not known) is skipped too: reading goes on at the next
  // "Content-Length" that starts a header block that can be used.
  TReadStatus Next(std::string& body, std::string& problem);
  // Whether bytes of a message that has not yet fully arrived are held.
  bool InsideMessage() const { return Position_ < Buffer_.size(); }

 private:
  TReadStatus ReadHeaders(std::string& problem);
  bool FindNextHeader();
  void Compact();

  std::string Buffer_;
  std::size_t Position_ = 0;        // start of what has not been taken yet
  std::size_t BodyStart_ = 0;       // when a header block was read: where its body begins
  std::size_t BodyLength_ = 0;
  bool HaveHeaders_ = false;
  bool Resync_ = false;             // after a dropped block: looking for the next header block
};

// The framed form of a body, ready to be written.
std::string FrameMessage(std::string_view body);
