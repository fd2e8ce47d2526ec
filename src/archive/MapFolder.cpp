#include "archive/MapFolder.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "archive/MpqArchive.h"
#include "platform/Platform.h"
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

// Whether the path is what a name's part must be: the last part a regular
// file (through links), the others folders that are not links.
bool IsKind(const fs::path& path, bool last) {
  std::error_code error;
  if (last) return fs::is_regular_file(path, error);
  return fs::is_directory(fs::symlink_status(path, error));
}

// The entry of `folder` named `part`, exactly or else without regard to case.
std::optional<fs::path> Child(const fs::path& folder, std::string_view part, bool last) {
  const fs::path exact = folder / PathFromUtf8(part);
  if (IsKind(exact, last)) return exact;
  std::optional<fs::path> found;
  std::string foundName;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = Utf8Of(it->path().filename());
    if (!SameFolded(name, part) || (found && name >= foundName) || !IsKind(it->path(), last)) continue;
    found = it->path();
    foundName = name;
  }
  return found;
}

}  // namespace

std::optional<fs::path> TMapFolder::Locate(std::string_view name) const try {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= name.size();) {
    const std::size_t cut = std::min(name.find_first_of("/\\", at), name.size());
    if (cut > at) parts.push_back(name.substr(at, cut - at));
    at = cut + 1;
  }
  if (parts.empty()) return std::nullopt;
  fs::path path = Root_;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // "." and ".." are no entries of a folder: a name never leads outside.
    if (parts[i] == "." || parts[i] == "..") return std::nullopt;
    std::optional<fs::path> child = Child(path, parts[i], i + 1 == parts.size());
    if (!child) return std::nullopt;
    path = std::move(*child);
  }
  return path;
} catch (const std::system_error&) {
  // A name the system cannot hold (bytes that are no UTF-8, on Windows).
  return std::nullopt;
}

std::string TMapFolder::Read(std::string_view name, std::uint64_t limit) {
  const std::optional<fs::path> path = Locate(name);
  if (!path) throw TArchiveError("the folder holds no file " + std::string(name));
  const std::string utf8 = Utf8Of(*path);
  // Looked at before it is opened: a pipe put in the file's place is not
  // opened (opening one waits for a writer).
  if (!IsRegularFile(utf8.c_str())) throw TArchiveError("it is not a regular file");
  int error = 0;
  std::unique_ptr<std::FILE, TFileCloser> file(OpenFileForReading(utf8.c_str(), error));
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
  std::error_code error;
  fs::recursive_directory_iterator it(Root_, fs::directory_options::skip_permission_denied, error), end;
  for (; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    // A link to a folder is not entered (recursion never follows links);
    // a link to a file is the file.
    if (!it->is_regular_file(kindError)) continue;
    std::string name = GenericUtf8Of(it->path().lexically_relative(Root_));
    std::replace(name.begin(), name.end(), '/', '\\');
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint64_t> TMapFolder::NameKeys() {
  std::vector<std::uint64_t> keys;
  for (const std::string& name : ListedNames()) keys.push_back(MpqNameKey(name));
  return keys;
}
