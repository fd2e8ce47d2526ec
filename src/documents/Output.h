// Buffered output: to a stream of the system (the program's standard
// output), or into a string in memory (a report written apart, to be joined
// to the run's report later). Report writers are given one; nothing in the
// checker writes anywhere else.
//
// A write to a stream that fails is a failure ("EOutputError"); once output
// has failed, every later write fails at once, so a broken stream can never
// make the run loop or hang. Output into memory fails only when memory does
// (std::bad_alloc).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class TOutput {
 public:
  // Into the stream, through a buffer of BufferSize bytes.
  explicit TOutput(std::FILE* stream);
  // Appended to `into` as it is written.
  explicit TOutput(std::string& into) : Memory_(&into) {}
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  static constexpr std::size_t BufferSize = 1 << 16;

  void Write(std::string_view text) {
    if (Memory_) {
      Memory_->append(text);
      return;
    }
    if (Failed_ || text.size() > BufferSize - Used_) return WriteLong(text);
    std::memcpy(Buffer_.get() + Used_, text.data(), text.size());
    Used_ += text.size();
  }
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\n");
  }
  // Hands what is buffered to the stream and flushes it.
  void Flush();
  // For the Put... helpers, which hand their pieces to a callable.
  void operator()(std::string_view piece) { Write(piece); }

  // Drops what is buffered and forgets an earlier failure.
  void Reset();

  // Whether writing failed because the reader went away (a closed pipe, as
  // after `vorlane ... | head`): the run ends without a word, since nobody
  // is left to read one.
  bool ReaderGone() const { return Failed_ && ReaderGone_; }

 private:
  void WriteLong(std::string_view text);
  [[noreturn]] void Failed(int error);
  void WriteThrough(const char* data, std::size_t size);

  std::string* Memory_ = nullptr;
  std::FILE* Stream_ = nullptr;
  std::unique_ptr<char[]> Buffer_;
  std::size_t Used_ = 0;
  bool Failed_ = false;
  int FailedError_ = 0;
  bool ReaderGone_ = false;
};
