// A map's files by their names inside it ("war3map.j", "scripts\common.j"),
// whether the map is an MPQ archive or a folder the editor saved it as (a
// directory whose name ends in ".w3x" or ".w3m"). Names are looked up as the
// game looks them up in an archive: without regard to ASCII case, '/' and
// '\' alike. Every fault is a TArchiveError; nothing is read that a lookup
// does not need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveBytes.h"

// A file of a map read a piece at a time, for readers that stop once they
// have what they look for: ReadMore appends the next piece (an archive's
// next sector; a folder's file, or an archive's file stored whole, in one
// piece) and answers false once the file was read whole. TArchiveError as
// TMapFiles::Read, when the piece cannot be read.
class TMapFileReader {
 public:
  virtual ~TMapFileReader() = default;
  virtual bool ReadMore(std::string& out) = 0;
  // The size the map gives the file (room to keep for it), 0 when unknown.
  virtual std::uint64_t Size() const { return 0; }
};

class TMapFiles {
 public:
  virtual ~TMapFiles() = default;
  // Whether the map holds a file of that name.
  virtual bool Contains(std::string_view name) = 0;
  // The named file's bytes; TArchiveError when the map holds no such file,
  // when it cannot be read, or when it is larger than `limit` bytes or than
  // MaxArchiveFileSize (64 MiB), the most any file of a map is read to (told
  // before it is read, so a huge file costs nothing).
  virtual std::string Read(std::string_view name, std::uint64_t limit = UINT64_MAX) = 0;
  // The named file, to be read a piece at a time (the map must outlive the
  // reader): its pieces are Read's bytes in order, with its faults.
  virtual std::unique_ptr<TMapFileReader> OpenReader(std::string_view name, std::uint64_t limit = UINT64_MAX);
  // The name key (MpqNameKey) of every file the map holds, in no order
  // (TArchiveError as ListedNames).
  virtual std::vector<std::uint64_t> NameKeys() = 0;
  // The names of the map's files that it tells: a folder's every file
  // (with '\' between folders), an archive's list file (which protected
  // maps leave out or falsify: a name from it may not be in the map).
  // TArchiveError when a folder cannot be walked.
  virtual std::vector<std::string> ListedNames() = 0;
  virtual bool IsFolder() const = 0;
};

// Why a file of `size` bytes is not read under `limit`: "it is N bytes,
// more than 64 MiB".
std::string MapFileTooLarge(std::uint64_t size, std::uint64_t limit);

// Whether the name (as typed, trailing '/' or '\' aside) ends in ".w3x" or
// ".w3m" in any case: a directory of that name is a map folder.
bool IsMapFolderName(std::string_view path);

// Whether the path names a map folder: a directory (or a link to one) with
// such a name.
bool IsMapFolder(const std::string& path);

// Opens the map at `path`: a map folder, or a regular file that holds an MPQ
// archive (a zero byte in its first 512 bytes and an archive header at a
// multiple of 512). Answers none when it is neither, with `openError` set to
// the system's error number when the file could not be opened. Throws
// TArchiveError for an archive whose tables cannot be read.
std::unique_ptr<TMapFiles> OpenMapFiles(const std::string& path, int& openError);
