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
  // Set for what is reported without being read: a folder the search could
  // not open or read to its end, a link that leads out of the project. Its
  // check is the failure of this kind with this message.
  std::string FailureKind{};
  std::string FailureMessage{};
};

// A file's kind: an AI script when its name ends in ".ai" (any case), else
// a map script.
TProjectKind KindOfScript(const std::string& name);

// The scripts: under every folder in `paths` and every file in it, or under
// the project folder when `paths` is empty. A map folder (a folder named
// "*.w3x" or "*.w3m") is one script, as a map archive is, and is not
// searched. Folders are searched without
// following links to folders (so a link loop cannot hold the search up) and
// without hidden folders, one folder open at a time (so the depth of the
// tree needs no file descriptors), on Windows through the "\\?\" form of
// their paths (no limit of 260 characters, and names such as "nul.j" are
// files, not devices). A folder that cannot be opened or read to its end is
// a failure of its own (EFOpenError, EReadError), never left out in
// silence; pipes, devices and sockets found in a folder (and links to them)
// are passed over. A link found in a folder is read only when its real path
// lies under the project folder (or the folder searched) and in no hidden
// folder; any other is a failure (EFOpenError) naming where it leads, and
// is not opened. A file that cannot be read is still a script: its check
// reports why. The natives files of the project and of its targets are
// never scripts; a file named in `paths` is a script wherever it is.
std::vector<TProjectScript> CollectScripts(const TProjectFile& project, const std::vector<std::string>& paths);
