// Files, folders, full paths and the console on POSIX systems, and in the
// WebAssembly build, whose C library reads the files of the host it runs on
// through the same calls (PlatformWasm.cpp says how).
#ifndef _WIN32

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Platform.h"

// Handles files, folders and paths through POSIX calls, with failures handed back as errno values
// in an `error` argument. Reading, listing and creating stand alone, while replacing a file rests
// on a stamp: `StampOfOpenFile` records size, times, device and inode of the file as it was read,
// and `ReplaceFileContent` later compares that stamp with the file on disk before it swaps in new
// bytes. Where a call can fail without setting errno, a fixed code stands in, so a failure isn't
// reported as 0.
std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void UseBinaryStandardStreams() {}

std::FILE* OpenFileForReading(const char* name, int& error) {
  std::error_code ec;
  // On Linux `fopen` with "rb" succeeds on a directory and only the first read fails, so
  // directories are turned away here.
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

// Reaching the end of the file is no failure: with 10 bytes left and `count` 64, it returns true
// with `got` 10.
bool ReadFileAt(std::FILE* file, std::uint64_t offset, char* out, std::size_t count, std::size_t& got, int& error) {
  got = 0;
  errno = 0;
  // A larger offset would turn negative in the cast. It is refused before any call, so errno is
  // still 0 and `error` becomes EINVAL.
  if (offset > static_cast<std::uint64_t>(INT64_MAX) || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    error = errno ? errno : EINVAL;
    return false;
  }
  got = std::fread(out, 1, count, file);
  if (std::ferror(file)) {
    error = errno ? errno : EIO;
    // The stream's error flag is sticky: left set, it would make the next read on this stream look
    // failed too.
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
  // Closes the listing on each return, and also when adding an entry throws for lack of memory.
  struct TCloser {
    DIR* Listing;
    ~TCloser() { closedir(Listing); }
  } closer{listing};
  for (;;) {
    // `readdir` returns null both at the end and on failure, and only errno tells them apart. It
    // is cleared on every round because `lstat` below may have left a value in it.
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
    // `lstat` doesn't follow links, so a link to a folder is listed as Link, not Folder.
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
      // O_EXCL made sure that this call created the file, so removing the partial one can't
      // destroy somebody's earlier file.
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

// Works on the name alone: in /home, "a/../b" becomes "/home/b" without resolving links or needing
// the file to exist.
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

namespace {

TFileStamp StampOf(const struct stat& status) {
  TFileStamp stamp;
  stamp.Size = static_cast<std::uint64_t>(status.st_size);
  // Whole nanoseconds: 2 s and 5 ns give 2000000005.
  stamp.Modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.Changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
  stamp.Device = static_cast<std::uint64_t>(status.st_dev);
  stamp.Inode = static_cast<std::uint64_t>(status.st_ino);
  return stamp;
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(descriptor, bytes.data(), std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

bool StampOfOpenFile(std::FILE* file, TFileStamp& stamp) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  stamp = StampOf(status);
  return true;
}

TReplaceResult ReplaceFileContent(const char* name, std::string_view bytes, const TFileStamp& stamp, int& error) {
  // Links are resolved first, because `rename` onto a link would replace the link and leave its
  // target as it was.
  char* real = realpath(name, nullptr);
  if (!real) {
    error = errno ? errno : ENOENT;
    return TReplaceResult::Failed;
  }
  const std::string target(real);
  std::free(real);
  struct stat status;
  // `rename` needs write permission only on the folder, so a read-only file has to be refused
  // explicitly.
  if (stat(target.c_str(), &status) != 0 || access(target.c_str(), W_OK) != 0) {
    error = errno ? errno : EACCES;
    return TReplaceResult::Failed;
  }
  if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
    return TReplaceResult::Failed;
  }
  const std::size_t slash = target.rfind('/');
  // "/a/b.txt" gives "/a/.b.txt.vorlane-XXXXXX", whose X's `mkstemp` fills in. The same folder
  // keeps both names on one file system, which `rename` requires.
  std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".vorlane-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    error = errno;
    return TReplaceResult::Failed;
  }
  bool open = true;
  auto fail = [&](int reason) {
    if (open) close(descriptor);
    unlink(temporary.c_str());
    error = reason ? reason : EIO;
    return TReplaceResult::Failed;
  };
  // `mkstemp` creates the file for its owner only, so the old permissions are copied over.
  if (fchmod(descriptor, status.st_mode & 07777) != 0) return fail(errno);
  // Only a privileged program may give a file to another owner: anyone
  // else's new file stays their own, as any file they write.
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0) errno = 0;
  // Flushed before the rename, so that the name doesn't come to stand for content still unwritten
  // after a crash.
  if (!WriteAll(descriptor, bytes) || fsync(descriptor) != 0) return fail(errno);
  // Cleared before the call: a descriptor whose `close` failed must not be closed again by `fail`.
  open = false;
  if (close(descriptor) != 0) return fail(errno);
  struct stat now;
  // Compared after the slow writing, right before the swap. A file that has vanished counts as
  // changed as well, and `error` is left alone.
  if (stat(target.c_str(), &now) != 0 || !(StampOf(now) == stamp)) {
    unlink(temporary.c_str());
    return TReplaceResult::Changed;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  return TReplaceResult::Replaced;
}

#endif
