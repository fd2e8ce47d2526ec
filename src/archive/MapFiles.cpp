#include "archive/MapFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "archive/MapFolder.h"
#include "archive/MpqArchive.h"
#include "platform/Platform.h"
#include "project/Paths.h"

namespace {

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFilePointer = std::unique_ptr<std::FILE, TFileCloser>;

// The bytes a map's first look reads: an archive's header, or the user data
// before it, holds a zero byte in them; a script never does.
constexpr std::size_t FirstLookBytes = 512;

// A file read whole, as its one piece.
class TWholeFileReader final : public TMapFileReader {
 public:
  TWholeFileReader(TMapFiles& map, std::string_view name, std::uint64_t limit) : Map_(map), Name_(name), Limit_(limit) {}
  bool ReadMore(std::string& out) override {
    if (Done_) return false;
    out += Map_.Read(Name_, Limit_);
    Done_ = true;
    return true;
  }

 private:
  TMapFiles& Map_;
  std::string Name_;
  std::uint64_t Limit_;
  bool Done_ = false;
};

// An archive's file, sector by sector.
class TSectorFileReader final : public TMapFileReader {
 public:
  TSectorFileReader(TMpqArchive& archive, TMpqArchive::TFileReader reader)
      : Archive_(archive), Reader_(std::move(reader)) {}
  bool ReadMore(std::string& out) override { return Archive_.ReadMore(Reader_, out); }
  // What the stored bytes plausibly give, as Read keeps room for: a size
  // that is only claimed costs nothing.
  std::uint64_t Size() const override {
    if (!Reader_.InSectors) return 0;
    return std::min<std::uint64_t>(Reader_.Block.Size, std::uint64_t{Reader_.Block.CompressedSize} * 8 + 4096);
  }

 private:
  TMpqArchive& Archive_;
  TMpqArchive::TFileReader Reader_;
};

// A map archive, its file kept open: read at offsets, never held whole.
class TArchiveMapFiles final : public TMapFiles {
 public:
  TArchiveMapFiles(TFilePointer file, std::uint64_t size, std::uint64_t header)
      : File_(std::move(file)), Bytes_(File_.get(), size), Archive_(Bytes_, header) {}

  bool Contains(std::string_view name) override { return Archive_.Contains(name); }

  std::string Read(std::string_view name, std::uint64_t limit) override {
    // Past MaxArchiveFileSize the archive says so itself.
    const std::optional<std::uint64_t> size = Archive_.FileSize(name);
    if (size && *size > limit && limit <= MaxArchiveFileSize) throw TArchiveError(MapFileTooLarge(*size, limit));
    return Archive_.Read(name);
  }

  std::unique_ptr<TMapFileReader> OpenReader(std::string_view name, std::uint64_t limit) override {
    const std::optional<std::uint64_t> size = Archive_.FileSize(name);
    if (!size || (*size > limit && limit <= MaxArchiveFileSize)) return TMapFiles::OpenReader(name, limit);
    return std::make_unique<TSectorFileReader>(Archive_, Archive_.OpenReader(name));
  }

  std::vector<std::uint64_t> NameKeys() override { return Archive_.NameKeys(); }

  std::vector<std::string> ListedNames() override {
    std::vector<std::string> names;
    if (!Archive_.Contains(ListFileName)) return names;
    // A list file as large as a script would be absurd; one that cannot be
    // read lists nothing (lookups by name need none).
    std::string list;
    try {
      list = Read(ListFileName, MaxListFileSize);
    } catch (const TArchiveError&) {
      return names;
    }
    for (std::size_t at = 0; at < list.size();) {
      std::size_t end = list.find_first_of("\r\n;", at);
      if (end == std::string::npos) end = list.size();
      if (end > at) names.emplace_back(list, at, end - at);
      at = end + 1;
    }
    return names;
  }

  bool IsFolder() const override { return false; }

 private:
  static constexpr const char* ListFileName = "(listfile)";
  static constexpr std::uint64_t MaxListFileSize = 64 << 20;
  TFilePointer File_;
  TFileArchiveBytes Bytes_;
  TMpqArchive Archive_;
};

}  // namespace

std::unique_ptr<TMapFileReader> TMapFiles::OpenReader(std::string_view name, std::uint64_t limit) {
  return std::make_unique<TWholeFileReader>(*this, name, limit);
}

std::string MapFileTooLarge(std::uint64_t size, std::uint64_t limit) {
  const std::string most = limit % (1 << 20) ? std::to_string(limit) + " bytes" : std::to_string(limit >> 20) + " MiB";
  return "it is " + std::to_string(size) + " bytes, more than " + most;
}

bool IsMapFolderName(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  if (path.size() < 4) return false;
  const std::string_view end = path.substr(path.size() - 4);
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  return end[0] == '.' && lower(end[1]) == 'w' && lower(end[2]) == '3' && (lower(end[3]) == 'x' || lower(end[3]) == 'm');
}

bool IsMapFolder(const std::string& path) {
  if (!IsMapFolderName(path)) return false;
  // The throwing form: the other is noexcept, yet allocates.
  try {
    return std::filesystem::is_directory(PathFromUtf8(path));
  } catch (const std::system_error&) {
    return false;  // a name the system cannot hold, a link in a loop
  }
}

std::unique_ptr<TMapFiles> OpenMapFiles(const std::string& path, int& openError) {
  if (IsMapFolder(path)) return std::make_unique<TMapFolder>(PathFromUtf8(path));
  TFilePointer file(OpenFileForReading(path.c_str(), openError));
  std::uint64_t size = 0;
  if (!file || !RegularFileSize(file.get(), size)) return nullptr;
  TFileArchiveBytes bytes(file.get(), size);
  char first[FirstLookBytes];
  const std::size_t got = bytes.ReadAt(0, first, sizeof first);
  if (!std::memchr(first, 0, got)) return nullptr;
  const std::optional<std::uint64_t> header = FindMpqHeader(bytes);
  if (!header) return nullptr;
  return std::make_unique<TArchiveMapFiles>(std::move(file), size, *header);
}
