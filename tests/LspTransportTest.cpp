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

// Drains the reader until it needs more bytes. A bad header does not end the loop, so messages
// behind it are collected in the same call.
TRead ReadAll(TMessageReader& reader) {
  TRead read;
  std::string body, problem;
  for (;;) {
    TReadStatus status = reader.Next(body, problem);
    if (status == TReadStatus::NeedMore) return read;
    if (status == TReadStatus::Message) read.Bodies.push_back(body);
    if (status == TReadStatus::BadHeader) read.Problems.push_back(problem);
  }
}

TEST(LspTransport, MessagesSplitAnywhereComeOutWhole) {
  // The empty body must still count as a message. The last body is 10 bytes but 9 characters, as
  // \xC3\xA9 is one character in UTF-8, so a length counted in characters would cut it short.
  const std::string stream = FrameMessage("{\"a\":1}") + FrameMessage("") + FrameMessage("{\"b\":\"\xC3\xA9\"}");
  // Size 1 splits at every possible place, within line ends and the two-byte character too;
  // stream.size() feeds everything at once.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
    TMessageReader reader;
    std::vector<std::string> bodies;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      // substr shortens the last piece when fewer than `piece` bytes are left.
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
  // The leading blank line comes right after the first body and must be skipped, not taken for an
  // empty header block. The spaces around 3 are not part of the number.
  reader.Feed("\r\nCONTENT-LENGTH:   3  \r\n\r\n[1]");
  EXPECT_EQ(ReadAll(reader).Bodies, (std::vector<std::string>{"{}", "[1]"}));
}

TEST(LspTransport, BadHeaderBlocksAreDroppedAndReadingGoesOn) {
  const std::string next = FrameMessage("{}");
  // No body follows these blocks: the next message starts right after the blank line, so skipping
  // must not swallow it.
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
    EXPECT_EQ(read.Problems, std::vector<std::string>{c.Problem}) << c.Block;
    EXPECT_EQ(read.Bodies, std::vector<std::string>{"{}"}) << c.Block;
  }
}

// A refused block's body is skipped, whatever it holds (a "Content-Length"
// of its own inside a string among them), and every well-formed message
// after it is read, fed whole or a byte at a time.
TEST(LspTransport, TheBodyOfARefusedBlockIsSkipped) {
  // In a raw string \r\n stays as backslashes and letters, so the inner "Content-Length: 7" is not
  // followed by a real line break.
  const std::string body = R"({"jsonrpc":"2.0","method":"x","params":{"text":"Content-Length: 7\r\n\r\n"}})";
  // One block for each kind of refusal: a repeated length, a header over MaxHeaderSize, a length
  // over the limit and no length at all.
  const std::string refused[] = {
      "Content-Length: 92\r\nContent-Length: 92\r\n\r\n" + body,
      "Content-Length: 92\r\nX-Long: " + std::string(MaxHeaderSize, 'h') + "\r\n\r\n" + body,
      "Content-Length: 2000000000\r\n\r\n" + body,
      "Content-Type: text/plain\r\n\r\n" + body,
  };
  std::string after;
  std::vector<std::string> expected;
  // Twenty numbered messages show whether any was lost, repeated or reordered while the reader
  // found its place again.
  for (int i = 0; i < 20; ++i) {
    expected.push_back("{\"id\":" + std::to_string(i) + "}");
    after += FrameMessage(expected.back());
  }
  for (const std::string& block : refused) {
    // Cut to 40 characters, as one of the blocks holds MaxHeaderSize filler bytes.
    SCOPED_TRACE(block.substr(0, 40));
    for (std::size_t piece : {std::size_t{1}, block.size() + after.size()}) {
      const std::string stream = block + after;
      TMessageReader reader;
      TRead read;
      for (std::size_t at = 0; at < stream.size(); at += piece) {
        reader.Feed(std::string_view(stream).substr(at, piece));
        TRead some = ReadAll(reader);
        read.Bodies.insert(read.Bodies.end(), some.Bodies.begin(), some.Bodies.end());
        read.Problems.insert(read.Problems.end(), some.Problems.begin(), some.Problems.end());
      }
      // Exactly one: the skipped body must not be reported as further bad headers.
      EXPECT_EQ(read.Problems.size(), 1u);
      EXPECT_EQ(read.Bodies, expected);
    }
  }
}

TEST(LspTransport, EndlessHeaderIsRefusedWithoutWaitingForever) {
  TMessageReader reader;
  // There is no line end in these bytes, so only the size limit can end the block.
  reader.Feed(std::string(MaxHeaderSize + 10, 'x'));
  TRead read = ReadAll(reader);
  EXPECT_EQ(read.Problems, std::vector<std::string>{"Header block too long"});
  // The new header follows the x's with no line break between them and must still be recognized.
  reader.Feed(FrameMessage("{}"));
  EXPECT_EQ(ReadAll(reader).Bodies, std::vector<std::string>{"{}"});
}

TEST(LspTransport, AnnouncedBodyIsAwaitedNotAllocated) {
  TMessageReader reader;
  // One byte of 1000000000 has arrived. This length is accepted, unlike the 2000000000 above, so
  // the reader reports neither a body nor a problem and stays inside the message.
  reader.Feed("Content-Length: 1000000000\r\n\r\n{");
  TRead read = ReadAll(reader);
  EXPECT_TRUE(read.Bodies.empty());
  EXPECT_TRUE(read.Problems.empty());
  EXPECT_TRUE(reader.InsideMessage());
}

}  // namespace
