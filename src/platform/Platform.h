// What differs by operating system: the command-line arguments, opening a
// file by its name as typed, the text of a system error, a file's full path,
// memory for big buffers, and the last-resort report of a failure that ends
// the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The command-line arguments, the program's name first, as typed: the bytes
// given on POSIX systems, UTF-8 on Windows (read through the wide-character
// API, so that any name the system can hold arrives intact).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard input, output and error carry bytes as they are (no
// line-end translation on Windows), so the output is the same everywhere and
// the language server reads its messages exactly.
void UseBinaryStandardStreams();

// Opens a file for reading in binary mode. The name is the command-line
// argument as typed (UTF-8 on Windows). Answers null and sets `error` to the
// system's error number when it cannot be opened (a directory included).
std::FILE* OpenFileForReading(const char* name, int& error);

// The size of an open file when it is a regular file; false for anything
// else (a pipe, a device) or when the size cannot be taken.
bool RegularFileSize(std::FILE* file, std::uint64_t& size);

// Reads up to `count` bytes at `offset` of an open file into `out`, `got`
// set to how many came (fewer at the end of the file); false, with the
// system's error number in `error`, when it cannot.
bool ReadFileAt(std::FILE* file, std::uint64_t offset, char* out, std::size_t count, std::size_t& got, int& error);

// Whether the name names a regular file, looked up without opening it (a
// pipe is not opened, so no writer waiting on it is woken).
bool IsRegularFile(const char* name);

// The entries of a folder ("." and ".." aside), each with what it is, its
// link (if it is one) not followed; the folder is closed again before the
// answer. On Windows the folder's path may be in the "\\?\" form, which has
// no length limit (the C library's listing has one). Answers Listed on
// success; CannotOpen or CannotRead, with the system's error
// number (for SystemErrorText) in `error`, when the folder cannot be opened
// or read to its end (the entries read before are kept). An entry whose
// kind the system cannot tell (its path too long to look up, gone since the
// listing) is Unknown, with the system's error number. Running out of
// memory is std::bad_alloc, with nothing left open (on POSIX systems the
// folder is read with readdir: the standard library's folder iterators,
// noexcept yet allocating, end the process instead).
enum class TEntryKind { Regular, Folder, Link, Other, Unknown };
struct TFolderEntry {
  std::filesystem::path Path;
  TEntryKind Kind = TEntryKind::Unknown;
  int Error = 0;
};
enum class TListResult { Listed, CannotOpen, CannotRead };
TListResult ListFolder(const std::filesystem::path& folder, std::vector<TFolderEntry>& entries, int& error);

// Creates the file with the text, only when no file (nor link, even one
// that leads nowhere) of that name exists: an existing file is never
// overwritten and a link is never followed. Answers false with the system's
// error number (for SystemErrorText) when it cannot; a file created but not
// written to its end is removed again.
bool WriteNewFile(const std::filesystem::path& path, std::string_view text, int& error);

// Whether a write to a stream that just failed with the C library's error
// number `error` failed because its reader went away (a closed pipe): EPIPE,
// and on Windows also the system's errors of a pipe being closed, which the
// C library reports as EINVAL. Asked right after the failed write.
bool WriteFailedForGoneReader(int error);
// What a file was when it was read, to tell whether it changed since: its
// size and time of last change, and (on POSIX systems) the file it is.
struct TFileStamp {
  std::uint64_t Size = 0;
  std::int64_t Modified = 0, Changed = 0;  // in the system's units
  std::uint64_t Device = 0, Inode = 0;
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the regular file open for reading; false for anything else
// (a pipe, a device) or when the system cannot tell.
bool StampOfOpenFile(std::FILE* file, TFileStamp& stamp);

// Replaces the content of the named file (as typed; a link's target is the
// file replaced) with `bytes`: they go to a new file in the same folder,
// made with the permissions of the file (and its owner, where the system
// lets the program keep it), written to the disk, then renamed over the
// file, so that the file holds either its old bytes or all of the new ones
// whatever happens meanwhile. The file is left as it is, and the new file
// removed, when the file's stamp is no longer `stamp` just before the
// rename (Changed: it changed since it was read), or when the file cannot
// be written by the program or anything fails (Failed, with the system's
// error number in `error`).
enum class TReplaceResult { Replaced, Changed, Failed };
TReplaceResult ReplaceFileContent(const char* name, std::string_view bytes, const TFileStamp& stamp, int& error);

// Forgets the last system error, before a read.
void ClearSystemError();

// The system's error number after a failed read; a generic read error when
// the system gave none.
int LastReadError();

// The system's error number for a file too large to read.
int FileTooLargeError();

// The operating system's text for an error number of OpenFileForReading,
// LastReadError or FileTooLargeError.
std::string SystemErrorText(int error);

// The file's full path, for failure messages; the name unchanged when it
// cannot be made absolute.
std::string FullPath(const char* name);

// Memory for big buffers (long texts, the symbol tables' blocks), taken
// straight from the system as whole pages: on POSIX systems an anonymous
// mapping rounded up to 2 MiB and starting on a 2 MiB boundary, marked for
// huge pages where the system has them, so that filling it costs one page
// fault per 2 MiB instead of one per 4 KiB. Throws std::bad_alloc when the
// system has no room.
void* AllocatePages(std::size_t size);

// Gives back what AllocatePages answered for the same size.
void FreePages(void* pages, std::size_t size);

// Maps the first `size` bytes of an open regular file for reading, followed
// by a zero byte that stays whatever later happens to the file; answers null
// when it cannot (the caller then reads the file instead): on systems
// without it, when `size` fills its last page (no room for the zero byte),
// or when the system refuses. The file's pages come straight from the
// system's cache, with no copy and no fresh memory. Should the file shrink
// while mapped, what it lost reads as zero bytes (as if the text ended
// there), never as a fault; so does a page the system fails to read, which
// MappedTextFailed then tells.
const char* MapFileText(std::FILE* file, std::size_t size);

// Gives back what MapFileText answered for the same size.
void UnmapFileText(const char* text, std::size_t size);

// Whether a page of the mapped text could not be read although the file
// still has it (a failure of the disk, not a shrink): its bytes then read as
// zero too, and the text is not the file's.
bool MappedTextFailed(const char* text);

// Shows a failure to the user in a box with a caption and one OK button, and
// returns when the box is closed.
using TFailureBox = void (*)(const char* caption, const char* text);

// Replaces the box ShowFailure uses; answers the one it replaced. Null shows
// no box. By default: a message box on Windows, none elsewhere.
TFailureBox SetFailureBox(TFailureBox box);

// The last-resort report of a failure: "Vorlane: <kind>: <message>" on
// standard error, and the box captioned "Vorlane" with "<kind>: <message>".
void ShowFailure(const char* kind, const char* message);

// Standard input for the language server: reading what is there, at least
// one byte, waiting for it (answers 0 at the end of input, -1 on an error);
// and whether input is waiting to be read, without waiting.
long ReadStandardInput(char* buffer, unsigned long size);
bool StandardInputPending();

// The output code page of the Windows console that standard output or
// standard error shows in (the first of them that is one); 0 when neither
// is a console, and always 0 on other systems, whose terminals take UTF-8.
unsigned ConsoleCodePage();
inline constexpr unsigned Utf8CodePage = 65001;
// Writes a line (UTF-8, without its line break) on standard error: into a
// Windows console as UTF-16, which shows it whatever the console's code
// page, else as its bytes.
void WriteConsoleHint(const std::string& line);

// The number of processors the program may run on (at least 1).
unsigned ProcessorCount();

// Threads started together and waited for together: by Join, or when the
// group goes.
class TThreadGroup {
 public:
  TThreadGroup();
  ~TThreadGroup();
  TThreadGroup(const TThreadGroup&) = delete;
  TThreadGroup& operator=(const TThreadGroup&) = delete;

  // Starts body(0) to body(count - 1), each on a thread of its own with a
  // stack of `stackBytes` (reserved, not all taken); answers how many
  // started: fewer than `count` when the system would not start more (the
  // bodies from that number on never run, and the caller does their work
  // itself). The body must not throw. Once per group.
  unsigned Start(unsigned count, std::size_t stackBytes, std::function<void(unsigned)> body);
  // Waits until every thread started has returned.
  void Join();

 private:
  struct TImpl;
  TImpl* Impl_;
};
