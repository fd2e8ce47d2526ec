// The map folders of the language server's documents: a document that is
// the script of a map folder (war3map.j, or scripts\war3map.j, in a
// directory named "*.w3x" or "*.w3m", any case) is checked against the
// map's data and has hover and completion from it. The data is read from
// the folder on disk as the command line reads it (mapdata/MapFacts.h):
// once, lazily, a part at a time, and read afresh after the client tells
// of a change below the folder.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "mapdata/MapFacts.h"

// The map folder whose script the path is (both normal paths, '/' between
// folders); empty when it is none.
std::string MapFolderOfScript(const std::string& path);

// The outermost map folder that holds the path (a file below it, at any
// depth); empty when none does.
std::string MapFolderHolding(const std::string& path);

// Whether a file of a map folder (its path relative to the folder, '/'
// between folders) is the map's script, which the editor gives the server
// as a document: a change of it on disk is no change of the map's data.
bool IsMapScriptName(const std::string& relative);

// A map's data as the server keeps it for a document. The check of the
// document (on the worker) and the editor's requests (on the thread that
// reads the messages) both read it, one at a time: under Lock.
struct TMapState {
  explicit TMapState(const std::string& folder) : Data(folder) {}
  std::mutex Lock;
  TMapData Data;
};
