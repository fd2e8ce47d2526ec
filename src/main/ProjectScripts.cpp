#include "main/ProjectScripts.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "archive/MapFiles.h"
#include "project/Glob.h"
#include "platform/Platform.h"
#include "project/Paths.h"

namespace {

namespace fs = std::filesystem;

fs::path Absolute(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return (error ? path : absolute).lexically_normal();
}

bool AnyMatches(const std::vector<std::string>& patterns, const std::string& path) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return GlobMatches(pattern, path); });
}

// The form of an absolute path the system opens without a length limit and
// without taking names such as "nul.j" for devices: "\\?\" on Windows, the
// path itself elsewhere; and the path again from that form.
fs::path SystemPath(const fs::path& absolute) {
#ifdef _WIN32
  const std::wstring text = absolute.lexically_normal().make_preferred().native();
  if (text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0) return absolute;
  if (text.rfind(L"\\\\", 0) == 0) return fs::path(L"\\\\?\\UNC\\" + text.substr(2));
  return fs::path(L"\\\\?\\" + text);
#else
  return absolute;
#endif
}

fs::path FromSystemPath(const fs::path& path) {
#ifdef _WIN32
  const std::wstring& text = path.native();
  if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) return fs::path(L"\\\\" + text.substr(8));
  if (text.rfind(L"\\\\?\\", 0) == 0) return fs::path(text.substr(4));
#endif
  return path;
}

// Whether `path` lies under `folder` (both real paths) and in no hidden
// folder below it.
bool LiesInside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  if (relative.empty()) return false;
  for (const fs::path& part : relative) {
    const std::string name = Utf8Of(part);
    if (name == "..") return false;
    if (!name.empty() && name[0] == '.' && name != ".") return false;
  }
  return true;
}

fs::path RealPath(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(SystemPath(Absolute(path)), error);
  return error ? Absolute(path) : FromSystemPath(real);
}

class TCollector {
 public:
  explicit TCollector(const TProjectFile& project)
      : Project_(project), Folder_(Absolute(project.Folder.empty() ? fs::path(".") : project.Folder)),
        RealFolder_(RealPath(Folder_)), Current_(Absolute(fs::path("."))) {
    for (const auto* list : {&project.MapNatives, &project.AiNatives})
      for (const fs::path& natives : *list) Natives_.insert(Absolute(natives));
    for (const TProjectTarget& target : project.Targets)
      for (const auto* list : {&target.MapNatives, &target.AiNatives})
        for (const fs::path& natives : *list) Natives_.insert(Absolute(natives));
  }

  // A file named on the command line: a script whatever the patterns say.
  void AddNamed(const fs::path& path) { Add(Absolute(path), true); }

  // Every included file under the folder, one folder open at a time.
  void AddFolder(const fs::path& folder) {
    const fs::path realRoot = RealPath(folder);
    std::vector<fs::path> pending = {Absolute(folder)};
    std::vector<TFolderEntry> entries;
    while (!pending.empty()) {
      const fs::path current = std::move(pending.back());
      pending.pop_back();
      ReadFolder(current, entries);
      for (const TFolderEntry& entry : entries) {
        const fs::path path = FromSystemPath(entry.Path);
        switch (entry.Kind) {
          case TEntryKind::Link:
            AddLink(entry.Path, path, realRoot);
            break;
          case TEntryKind::Folder: {
            const std::string name = Utf8Of(path.filename());
            if (!name.empty() && name[0] == '.') break;
            // A map folder is one map, as an archive is: its war3map.j and
            // natives are not scripts of their own.
            if (IsMapFolderName(name))
              Add(path, false);
            else
              pending.push_back(path);
            break;
          }
          case TEntryKind::Regular:
            Add(path, false);
            break;
          case TEntryKind::Unknown:
            // A file or a folder: whichever it is, it is not left out.
            AddFailure(path, "EFOpenError", "Cannot look up", entry.Error);
            break;
          case TEntryKind::Other:
            // A pipe, a device or a socket is no script: reading a pipe
            // would wait for a writer that never comes.
            break;
        }
      }
    }
  }

  std::vector<TProjectScript> Take() {
    std::sort(Scripts_.begin(), Scripts_.end(),
              [](const TProjectScript& a, const TProjectScript& b) { return a.Name < b.Name; });
    return std::move(Scripts_);
  }

 private:
  // The folder's entries, the folder closed again before they are looked
  // at; a folder that cannot be opened, or read to its end, is a failure.
  void ReadFolder(const fs::path& folder, std::vector<TFolderEntry>& entries) {
    int error = 0;
    switch (ListFolder(SystemPath(folder), entries, error)) {
      case TListResult::Listed: return;
      case TListResult::CannotOpen: return AddFailure(folder, "EFOpenError", "Cannot open folder", error);
      case TListResult::CannotRead: return AddFailure(folder, "EReadError", "Cannot read folder", error);
    }
  }

  // A link to a folder is not entered (a link to a map folder is a map);
  // one that leads nowhere (a loop) is a file like any other, which fails
  // to open; one to a pipe, a device or a socket is passed over, as they
  // are; one to a file or a map folder is read only inside the project,
  // outside hidden folders.
  void AddLink(const fs::path& link, const fs::path& path, const fs::path& realRoot) {
    std::error_code error;
    const fs::file_status target = fs::status(link, error);
    const bool map = fs::is_directory(target) && IsMapFolderName(Utf8Of(path.filename()));
    if (fs::is_directory(target) && !map) return;
    if (fs::exists(target) && !fs::is_regular_file(target) && !map) return;
    const fs::path real = RealPath(path);
    const bool inside = !fs::exists(target) || LiesInside(real, RealFolder_) || LiesInside(real, realRoot);
    TProjectScript* script = Add(path, false);
    if (!script || inside) return;
    script->FailureKind = "EFOpenError";
    script->FailureMessage = "Cannot open file \"" + Utf8Of(path) + "\". It is a link to \"" + Utf8Of(real) +
                             "\", outside the project folder or in a hidden folder, and is not read";
  }

  void AddFailure(const fs::path& folder, const char* kind, const char* what, int error) {
    TProjectScript* script = Add(folder, true);
    if (!script) return;
    script->FailureKind = kind;
    script->FailureMessage = std::string(what) + " \"" + Utf8Of(folder) + "\". " + SystemErrorText(error);
  }

  // Answers the script added, or null when it is not one or is there already.
  TProjectScript* Add(const fs::path& path, bool named) {
    if (Natives_.count(path)) return nullptr;
    fs::path relative = path.lexically_relative(Folder_);
    if (relative.empty()) relative = path;
    const std::string pattern = GenericUtf8Of(relative);
    if (!named && (!AnyMatches(Project_.Include, pattern) || AnyMatches(Project_.Exclude, pattern))) return nullptr;
    fs::path shown = path.lexically_relative(Current_);
    if (shown.empty()) shown = path;
    std::string name = GenericUtf8Of(shown);
    if (!Seen_.insert(name).second) return nullptr;
    Scripts_.push_back({name, pattern, KindOfScript(name)});
    return &Scripts_.back();
  }

  const TProjectFile& Project_;
  fs::path Folder_;
  fs::path RealFolder_;
  fs::path Current_;
  std::set<fs::path> Natives_;
  std::set<std::string> Seen_;
  std::vector<TProjectScript> Scripts_;
};

}  // namespace

TProjectKind KindOfScript(const std::string& name) {
  if (name.size() < 3) return TProjectKind::Map;
  std::string end = name.substr(name.size() - 3);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".ai" ? TProjectKind::Ai : TProjectKind::Map;
}

std::vector<TProjectScript> CollectScripts(const TProjectFile& project, const std::vector<std::string>& paths) {
  TCollector collector(project);
  if (paths.empty()) collector.AddFolder(project.Folder.empty() ? fs::path(".") : project.Folder);
  for (const std::string& path : paths) {
    const fs::path named = PathFromUtf8(path);
    std::error_code error;
    if (fs::is_directory(named, error) && !IsMapFolderName(path))
      collector.AddFolder(named);
    else
      collector.AddNamed(named);
  }
  return collector.Take();
}
