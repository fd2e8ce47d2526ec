#include "main/ProjectScripts.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "archive/MapFiles.h"
#include "project/Glob.h"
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

class TCollector {
 public:
  explicit TCollector(const TProjectFile& project)
      : Project_(project), Folder_(Absolute(project.Folder.empty() ? fs::path(".") : project.Folder)),
        Current_(Absolute(fs::path("."))) {
    for (const auto* list : {&project.MapNatives, &project.AiNatives})
      for (const fs::path& natives : *list) Natives_.insert(Absolute(natives));
  }

  // A file named on the command line: a script whatever the patterns say.
  void AddNamed(const fs::path& path) { Add(Absolute(path), true); }

  // Every included file under the folder.
  void AddFolder(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
      const fs::directory_entry& entry = *it;
      std::error_code kindError;
      const std::string name = Utf8Of(entry.path().filename());
      if (entry.is_symlink(kindError)) {
        // A link to a folder is not entered (a link to a map folder is a
        // map); one to a file, or one that leads nowhere (a loop), is a file
        // like any other; one to a pipe, a device or a socket is passed
        // over, as they are.
        if (entry.is_directory(kindError)) {
          if (IsMapFolderName(name)) Add(Absolute(entry.path()), false);
          continue;
        }
        std::error_code targetError;
        const fs::file_status target = fs::status(entry.path(), targetError);
        if (!fs::exists(target) || fs::is_regular_file(target)) Add(Absolute(entry.path()), false);
        continue;
      }
      if (entry.is_directory(kindError)) {
        if (!name.empty() && name[0] == '.') {
          it.disable_recursion_pending();
        } else if (IsMapFolderName(name)) {
          // A map folder is one map, as an archive is: its war3map.j and
          // natives are not scripts of their own.
          it.disable_recursion_pending();
          Add(Absolute(entry.path()), false);
        }
        continue;
      }
      // A pipe, a device or a socket is no script: reading a pipe would wait
      // for a writer that never comes.
      if (!entry.is_regular_file(kindError)) continue;
      Add(Absolute(entry.path()), false);
    }
  }

  std::vector<TProjectScript> Take() {
    std::sort(Scripts_.begin(), Scripts_.end(),
              [](const TProjectScript& a, const TProjectScript& b) { return a.Name < b.Name; });
    return std::move(Scripts_);
  }

 private:
  void Add(const fs::path& path, bool named) {
    if (Natives_.count(path)) return;
    fs::path relative = path.lexically_relative(Folder_);
    if (relative.empty()) relative = path;
    const std::string pattern = GenericUtf8Of(relative);
    if (!named && (!AnyMatches(Project_.Include, pattern) || AnyMatches(Project_.Exclude, pattern))) return;
    fs::path shown = path.lexically_relative(Current_);
    if (shown.empty()) shown = path;
    std::string name = GenericUtf8Of(shown);
    if (!Seen_.insert(name).second) return;
    Scripts_.push_back({name, pattern, KindOfScript(name)});
  }

  const TProjectFile& Project_;
  fs::path Folder_;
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
