// Files, folders, full paths and the console on POSIX systems, and in the
// WebAssembly build, whose C library reads the files of the host it runs on
// through the same calls (PlatformWasm.cpp says how).
#ifndef _WIN32

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Platform.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void UseBinaryStandardStreams() {}

std::FILE* OpenFileForReading(const char* name, int& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    error = EISDIR;
    return nullptr;
  }
  errno = 0;
  std::FILE* file = std::fopen(name, "rb");
  if (!file) error = errno ? errno : ENOENT;
  return file;
}

bool RegularFileSize(std::FILE* file, std::uint64_t& size) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool ReadFileAt(std::FILE* file, std::uint64_t offset, char* out, std::size_t count, std::size_t& got, int& error) {
  got = 0;
  errno = 0;
  if (offset > static_cast<std::uint64_t>(INT64_MAX) || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    error = errno ? errno : EINVAL;
    return false;
  }
  got = std::fread(out, 1, count, file);
  if (std::ferror(file)) {
    error = errno ? errno : EIO;
    std::clearerr(file);
    return false;
  }
  return true;
}

bool IsRegularFile(const char* name) {
  struct stat status;
  return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

TListResult ListFolder(const std::filesystem::path& folder, std::vector<TFolderEntry>& entries, int& error) {
  // readdir, not the standard library's iterator: that one is noexcept yet
  // allocates, so running out of memory in it would end the process.
  entries.clear();
  DIR* listing = opendir(folder.c_str());
  if (!listing) {
    error = errno ? errno : ENOENT;
    return TListResult::CannotOpen;
  }
  struct TCloser {
    DIR* Listing;
    ~TCloser() { closedir(Listing); }
  } closer{listing};
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (!entry) {
      if (errno == 0) return TListResult::Listed;
      error = errno;
      return TListResult::CannotRead;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    TFolderEntry made{folder / entry->d_name, TEntryKind::Other, 0};
    // Looked up by its path, as the standard library's entries are: an entry
    // whose path is too long to look up is Unknown.
    struct stat status;
    if (lstat(made.Path.c_str(), &status) != 0) {
      made.Kind = TEntryKind::Unknown;
      made.Error = errno;
    } else if (S_ISREG(status.st_mode)) {
      made.Kind = TEntryKind::Regular;
    } else if (S_ISDIR(status.st_mode)) {
      made.Kind = TEntryKind::Folder;
    } else if (S_ISLNK(status.st_mode)) {
      made.Kind = TEntryKind::Link;
    }
    entries.push_back(std::move(made));
  }
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view text, int& error) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    error = errno;
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? errno : EIO;
      close(descriptor);
      unlink(path.c_str());
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (close(descriptor) != 0) {
    error = errno;
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool WriteFailedForGoneReader(int error) { return error == EPIPE; }

void ClearSystemError() { errno = 0; }

int LastReadError() { return errno ? errno : EIO; }

int FileTooLargeError() { return EFBIG; }

std::string FullPath(const char* name) {
  std::error_code error;
  auto path = std::filesystem::absolute(name, error);
  return error ? std::string(name) : path.lexically_normal().string();
}

// Terminals take UTF-8: there is no code page, and a line is its bytes.
unsigned ConsoleCodePage() { return 0; }

void WriteConsoleHint(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

#endif
