#include "archive/MapFolder.h"

#include <algorithm>
#include <memory>

#include "archive/MpqArchive.h"
#include "platform/Platform.h"

namespace {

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
bool IsKind(const TFolderEntry& entry, const std::string& path, bool last) {
  if (!last) return entry.Kind == TEntryKind::Folder;
  return entry.Kind == TEntryKind::File || (entry.Kind == TEntryKind::Link && IsRegularFile(path.c_str()));
}

}  // namespace

const std::vector<TFolderEntry>* TMapFolder::Entries(const std::string& folder) const {
  if (auto it = Listed_.find(folder); it != Listed_.end()) return &it->second;
  std::vector<TFolderEntry> entries;
  int error = 0;
  if (!ListFolder(folder.c_str(), entries, error)) return nullptr;
  return &Listed_.emplace(folder, std::move(entries)).first->second;
}

// The entry of `folder` named `part`: exactly, else the first in sorted
// order without regard to case.
std::optional<std::string> TMapFolder::Child(const std::string& folder, std::string_view part, bool last) const {
  const std::vector<TFolderEntry>* entries = Entries(folder);
  if (!entries) return std::nullopt;
  const TFolderEntry* found = nullptr;
  for (const TFolderEntry& entry : *entries) {
    if (!SameFolded(entry.Name, part) || !IsKind(entry, folder + "/" + entry.Name, last)) continue;
    if (entry.Name == part) return folder + "/" + entry.Name;
    if (!found || entry.Name < found->Name) found = &entry;
  }
  if (!found) return std::nullopt;
  return folder + "/" + found->Name;
}

std::optional<std::string> TMapFolder::Locate(std::string_view name) const {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= name.size();) {
    const std::size_t cut = std::min(name.find_first_of("/\\", at), name.size());
    if (cut > at) parts.push_back(name.substr(at, cut - at));
    at = cut + 1;
  }
  if (parts.empty()) return std::nullopt;
  std::string path = Root_;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // "." and ".." are no entries of a listing: a name never leads outside.
    std::optional<std::string> child = Child(path, parts[i], i + 1 == parts.size());
    if (!child) return std::nullopt;
    path = std::move(*child);
  }
  return path;
}

std::string TMapFolder::Read(std::string_view name, std::uint64_t limit) {
  const std::optional<std::string> path = Locate(name);
  if (!path) throw TArchiveError("the folder holds no file " + std::string(name));
  // Looked at before it is opened: a pipe put in the file's place is not
  // opened (opening one waits for a writer).
  if (!IsRegularFile(path->c_str())) throw TArchiveError("it is not a regular file");
  int error = 0;
  std::unique_ptr<std::FILE, TFileCloser> file(OpenFileForReading(path->c_str(), error));
  if (!file) throw TArchiveError("it cannot be opened: " + SystemErrorText(error));
  std::uint64_t size = 0;
  if (!RegularFileSize(file.get(), size)) throw TArchiveError("it is not a regular file");
  if (size > limit) throw TArchiveError("it is larger than " + std::to_string(limit) + " bytes");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  // What the file holds now, up to the size it had: a file that shrinks
  // while read gives what is left.
  while (got < bytes.size()) {
    std::size_t count = 0;
    if (!ReadFileAt(file.get(), got, bytes.data() + got, bytes.size() - got, count, error))
      throw TArchiveError("it cannot be read: " + SystemErrorText(error));
    if (count == 0) break;
    got += count;
  }
  bytes.resize(got);
  return bytes;
}

std::vector<std::string> TMapFolder::ListedNames() {
  std::vector<std::string> names;
  // The folders still to read: their paths on disk and their names in the map.
  std::vector<std::pair<std::string, std::string>> pending = {{Root_, ""}};
  while (!pending.empty()) {
    const auto [folder, inner] = std::move(pending.back());
    pending.pop_back();
    std::vector<TFolderEntry> entries;
    int error = 0;
    if (!ListFolder(folder.c_str(), entries, error)) {
      // The map's own folder must be read; one below it that cannot be is
      // passed over, as a walk of a project passes over it.
      if (inner.empty()) throw TArchiveError("the folder cannot be read: " + SystemErrorText(error));
      continue;
    }
    for (const TFolderEntry& entry : entries) {
      const std::string path = folder + "/" + entry.Name;
      const std::string name = inner + entry.Name;
      if (entry.Kind == TEntryKind::Folder)
        pending.emplace_back(path, name + "\\");
      else if (IsKind(entry, path, true))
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
