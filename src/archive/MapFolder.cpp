#include "archive/MapFolder.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "archive/MpqArchive.h"
#include "project/Paths.h"

namespace {

namespace fs = std::filesystem;

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

// Whether an entry is what a name's part must be: the last part a regular
// file (through a link), the others folders that are not links.
bool IsKind(const TFolderEntry& entry, bool last) {
  if (!last) return entry.Kind == TEntryKind::Folder;
  return entry.Kind == TEntryKind::Regular ||
         (entry.Kind == TEntryKind::Link && IsRegularFile(Utf8Of(entry.Path).c_str()));
}

}  // namespace

const std::vector<TFolderEntry>* TMapFolder::Entries(const fs::path& folder) const {
  if (auto it = Listed_.find(folder); it != Listed_.end()) return &it->second;
  std::vector<TFolderEntry> entries;
  int error = 0;
  if (ListFolder(folder, entries, error) != TListResult::Listed) return nullptr;
  return &Listed_.emplace(folder, std::move(entries)).first->second;
}

// The entry of `folder` named `part`: exactly, else the first in sorted
// order without regard to case.
std::optional<fs::path> TMapFolder::Child(const fs::path& folder, std::string_view part, bool last) const {
  const std::vector<TFolderEntry>* entries = Entries(folder);
  if (!entries) return std::nullopt;
  const TFolderEntry* found = nullptr;
  std::string foundName;
  for (const TFolderEntry& entry : *entries) {
    const std::string name = Utf8Of(entry.Path.filename());
    if (!SameFolded(name, part) || !IsKind(entry, last)) continue;
    if (name == part) return entry.Path;
    if (!found || name < foundName) {
      found = &entry;
      foundName = name;
    }
  }
  if (!found) return std::nullopt;
  return found->Path;
}

std::optional<fs::path> TMapFolder::Locate(std::string_view name) const {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= name.size();) {
    const std::size_t cut = std::min(name.find_first_of("/\\", at), name.size());
    if (cut > at) parts.push_back(name.substr(at, cut - at));
    at = cut + 1;
  }
  if (parts.empty()) return std::nullopt;
  fs::path path = Root_;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // "." and ".." are no entries of a listing: a name never leads outside.
    std::optional<fs::path> child = Child(path, parts[i], i + 1 == parts.size());
    if (!child) return std::nullopt;
    path = std::move(*child);
  }
  return path;
}

namespace {

// A file of the folder, open, read up to the size it had when opened: a
// file that shrinks while read gives what is left.
class TFolderFile final : public TMapFileReader {
 public:
  TFolderFile(const std::optional<fs::path>& path, std::string_view name, std::uint64_t limit) {
    if (!path) throw TArchiveError("the folder holds no file " + std::string(name));
    const std::string utf8 = Utf8Of(*path);
    // Looked at before it is opened: a pipe put in the file's place is not
    // opened (opening one waits for a writer).
    if (!IsRegularFile(utf8.c_str())) throw TArchiveError("it is not a regular file");
    int error = 0;
    File_.reset(OpenFileForReading(utf8.c_str(), error));
    if (!File_) throw TArchiveError("it cannot be opened: " + SystemErrorText(error));
    if (!RegularFileSize(File_.get(), Size_)) throw TArchiveError("it is not a regular file");
    limit = std::min(limit, MaxArchiveFileSize);
    if (Size_ > limit) throw TArchiveError(MapFileTooLarge(Size_, limit));
  }
  std::uint64_t Size() const override { return Size_; }
  // Appends up to `most` bytes more; false once the file is read.
  bool ReadMore(std::string& out, std::uint64_t most) {
    if (At_ >= Size_) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(std::min(most, Size_ - At_)));
    std::size_t got = start;
    while (got < out.size()) {
      std::size_t count = 0;
      int error = 0;
      if (!ReadFileAt(File_.get(), At_ + (got - start), out.data() + got, out.size() - got, count, error))
        throw TArchiveError("it cannot be read: " + SystemErrorText(error));
      if (count == 0) break;
      got += count;
    }
    const bool shrank = got < out.size();
    out.resize(got);
    At_ = shrank ? Size_ : At_ + (got - start);
    return true;
  }
  bool ReadMore(std::string& out) override { return ReadMore(out, Piece); }

 private:
  static constexpr std::uint64_t Piece = std::uint64_t{64} << 10;
  std::unique_ptr<std::FILE, TFileCloser> File_;
  std::uint64_t Size_ = 0;
  std::uint64_t At_ = 0;
};

}  // namespace

std::string TMapFolder::Read(std::string_view name, std::uint64_t limit) {
  TFolderFile file(Locate(name), name, limit);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(file.Size()));
  file.ReadMore(bytes, file.Size());
  return bytes;
}

std::unique_ptr<TMapFileReader> TMapFolder::OpenReader(std::string_view name, std::uint64_t limit) {
  return std::make_unique<TFolderFile>(Locate(name), name, limit);
}

std::vector<std::string> TMapFolder::ListedNames() {
  std::vector<std::string> names;
  // The folders still to read, with their names inside the map.
  std::vector<std::pair<fs::path, std::string>> pending = {{Root_, ""}};
  std::vector<TFolderEntry> entries;
  while (!pending.empty()) {
    const auto [folder, inner] = std::move(pending.back());
    pending.pop_back();
    int error = 0;
    if (ListFolder(folder, entries, error) != TListResult::Listed) {
      // The map's own folder must be read; one below it that cannot be is
      // passed over, with what was listed of it.
      if (inner.empty()) throw TArchiveError("the folder cannot be read: " + SystemErrorText(error));
    }
    for (const TFolderEntry& entry : entries) {
      const std::string name = inner + Utf8Of(entry.Path.filename());
      if (entry.Kind == TEntryKind::Folder)
        pending.emplace_back(entry.Path, name + "\\");
      else if (IsKind(entry, true))
        names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint64_t> TMapFolder::NameKeys() {
  std::vector<std::uint64_t> keys;
  for (const std::string& name : ListedNames()) keys.push_back(MpqNameKey(name));
  return keys;
}
