// The scripts of a project run: every file under the project folder (or
// under the folders named on the command line) that the project includes and
// does not exclude, and every file named on the command line, each once, in
// the sorted order of their names.
#pragma once

#include <string>
#include <vector>

#include "project/ProjectFile.h"

enum class TProjectKind { Map, Ai };

struct TProjectScript {
  std::string Name;      // as reported: relative to the current folder where it lies under it
  std::string Relative;  // relative to the project folder, with "/", for the patterns
  TProjectKind Kind = TProjectKind::Map;
};

// A file's kind: an AI script when its name ends in ".ai" (any case), else
// a map script.
TProjectKind KindOfScript(const std::string& name);

// The scripts: under every folder in `paths` and every file in it, or under
// the project folder when `paths` is empty. A map folder (a folder named
// "*.w3x" or "*.w3m") is one script, as a map archive is, and is not
// searched. Folders are searched without
// following links to folders (so a link loop cannot hold the search up) and
// without hidden folders; a folder that cannot be read is passed over, and so
// are pipes, devices and sockets found in a folder (and links to them). A
// file that cannot be read is still a script: its check reports why. The
// project's natives files are never scripts.
std::vector<TProjectScript> CollectScripts(const TProjectFile& project, const std::vector<std::string>& paths);
