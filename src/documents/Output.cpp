#include "documents/Output.h"

#include <cerrno>
#include <cstring>

#include "documents/Failure.h"
#include "platform/Platform.h"

TOutput::TOutput(std::FILE* stream) : Stream_(stream), Buffer_(new char[BufferSize]) {}

void TOutput::Failed(int error) {
  if (!Failed_) {
    FailedError_ = error ? error : EIO;
    ReaderGone_ = WriteFailedForGoneReader(error);
  }
  Failed_ = true;
  Used_ = 0;
  Fail("EOutputError", txOutputError, {{"reason", std::strerror(FailedError_)}});
}

void TOutput::WriteThrough(const char* data, std::size_t size) {
  while (size > 0) {
    errno = 0;
    std::size_t written = std::fwrite(data, 1, size, Stream_);
    if (written == 0 || std::ferror(Stream_)) Failed(errno);
    data += written;
    size -= written;
  }
  errno = 0;
  if (std::fflush(Stream_) != 0) Failed(errno);
}

void TOutput::Flush() {
  if (Memory_) return;
  if (Failed_) Failed(0);
  std::size_t size = Used_;
  Used_ = 0;
  WriteThrough(Buffer_.get(), size);
}

// A text that does not fit what is left of the buffer (or output that has
// failed): the buffer goes out first, then a text as long as the buffer
// goes straight through.
void TOutput::WriteLong(std::string_view text) {
  if (Failed_) Failed(0);
  Flush();
  if (text.size() >= BufferSize) {
    WriteThrough(text.data(), text.size());
    return;
  }
  std::memcpy(Buffer_.get() + Used_, text.data(), text.size());
  Used_ += text.size();
}

void TOutput::Reset() {
  Used_ = 0;
  Failed_ = false;
  FailedError_ = 0;
  ReaderGone_ = false;
  if (Stream_) std::clearerr(Stream_);
}
