// The message reader: whole bodies out of bytes fed in any pieces, and
// header blocks it cannot use dropped without losing the messages after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/Transport.h"

namespace {

// Bodies and problems are kept apart, so their order relative to each other is lost.
struct TRead {
  std::vector<std::string> Bodies;
  std::vector<std::string> Problems;
};

TRead ReadAll(TMessageReader& reader) {
  TRead read;
  std::string body, problem;
  for (;;) {
    // Next yields one result per call, and only NeedMore ends the loop. A bad header is noted and
    // reading goes on, so messages behind it are still collected.
    TReadStatus status = reader.Next(body, problem);
    if (status == TReadStatus::NeedMore) return read;
    if (status == TReadStatus::Message) read.Bodies.push_back(body);
    if (status == TReadStatus::BadHeader) read.Problems.push_back(problem);
  }
}

TEST(LspTransport, MessagesSplitAnywhereComeOutWhole) {
  const std::string stream = FrameMessage("{\"a\":1}") + FrameMessage("") + FrameMessage("{\"b\":\"\xC3\xA9\"}");
  // Pieces of 1 byte cut through header names, line ends and the two-byte letter, while the last
  // size feeds the whole stream at once. The empty body in the middle must come out as a message
  // of its own.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
    TMessageReader reader;
    std::vector<std::string> bodies;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      // substr shortens the last piece when fewer bytes are left.
      reader.Feed(std::string_view(stream).substr(at, piece));
      for (const std::string& body : ReadAll(reader).Bodies) bodies.push_back(body);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"a\":1}", "", "{\"b\":\"\xC3\xA9\"}"})) << piece;
    EXPECT_FALSE(reader.InsideMessage());
  }
}

TEST(LspTransport, AcceptsOtherHeadersAnyCaseAndBareLineFeeds) {
  TMessageReader reader;
  reader.Feed("content-length: 2\nContent-Type: application/vscode-jsonrpc; charset=utf-8\n\n{}");
  // The blank line in front of the header is skipped, not taken for an empty header block, and the
  // spaces around the 3 are ignored.
  reader.Feed("\r\nCONTENT-LENGTH:   3  \r\n\r\n[1]");
  EXPECT_EQ(ReadAll(reader).Bodies, (std::vector<std::string>{"{}", "[1]"}));
}

TEST(LspTransport, BadHeaderBlocksAreDroppedAndReadingGoesOn) {
  const std::string next = FrameMessage("{}");
  const struct {
    const char* Block;
    const char* Problem;
  } cases[] = {
      {"Content-Length 5\r\n\r\n", "Header line without a colon"},
      {"Content-Length: five\r\n\r\n", "Invalid Content-Length"},
      {"Content-Length: -1\r\n\r\n", "Invalid Content-Length"},
      {"Content-Length: 99999999999\r\n\r\n", "Invalid Content-Length"},
      {"Content-Length: 2\r\nContent-Length: 2\r\n\r\n", "Content-Length given twice"},
      {"Content-Type: text/plain\r\n\r\n", "Missing Content-Length"},
  };
  for (const auto& c : cases) {
    TMessageReader reader;
    reader.Feed(std::string(c.Block) + next);
    TRead read = ReadAll(reader);
    // Exactly one problem per block: the rest of a bad block must not be reported a second time.
    EXPECT_EQ(read.Problems, std::vector<std::string>{c.Problem}) << c.Block;
    EXPECT_EQ(read.Bodies, std::vector<std::string>{"{}"}) << c.Block;
  }
}

TEST(LspTransport, EndlessHeaderIsRefusedWithoutWaitingForever) {
  TMessageReader reader;
  // There is no line end in these bytes, so the limit alone makes the reader give up on them.
  reader.Feed(std::string(MaxHeaderSize + 10, 'x'));
  TRead read = ReadAll(reader);
  EXPECT_EQ(read.Problems, std::vector<std::string>{"Header block too long"});
  // All the refused bytes must be gone by now, including the 10 past the limit, or they would run
  // into this message's header.
  reader.Feed(FrameMessage("{}"));
  EXPECT_EQ(ReadAll(reader).Bodies, std::vector<std::string>{"{}"});
}

TEST(LspTransport, AnnouncedBodyIsAwaitedNotAllocated) {
  TMessageReader reader;
  // A length of 1000000000 is accepted, unlike the 99999999999 above. One byte of the body has
  // come, so the reader reports no problem and waits inside the message.
  reader.Feed("Content-Length: 1000000000\r\n\r\n{");
  TRead read = ReadAll(reader);
  EXPECT_TRUE(read.Bodies.empty());
  EXPECT_TRUE(read.Problems.empty());
  EXPECT_TRUE(reader.InsideMessage());
}

}  // namespace
