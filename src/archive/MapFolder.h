// A map saved as a folder (the editor does so since patch 1.31): its files
// are the regular files below the folder, named by their paths relative to
// it. A name is found as an archive finds it, without regard to ASCII case
// and with '/' or '\' between folders: the file of exactly that name when
// there is one, else the first in sorted order of the names that differ
// only in case. Links to folders are not followed (a link loop cannot hold
// a walk up); a link to a file is that file; pipes, devices and sockets are
// no files of the map, so nothing ever waits on one. Folders are read
// through the platform layer, so that running out of memory is a
// std::bad_alloc like any other.
#pragma once

#include <filesystem>
#include <map>
#include <optional>

#include "archive/MapFiles.h"
#include "platform/Platform.h"

class TMapFolder final : public TMapFiles {
 public:
  explicit TMapFolder(std::filesystem::path root) : Root_(std::move(root)) {}
  bool Contains(std::string_view name) override { return Locate(name).has_value(); }
  std::string Read(std::string_view name, std::uint64_t limit = UINT64_MAX) override;
  // Read 64 KiB at a time.
  std::unique_ptr<TMapFileReader> OpenReader(std::string_view name, std::uint64_t limit = UINT64_MAX) override;
  std::vector<std::uint64_t> NameKeys() override;
  std::vector<std::string> ListedNames() override;
  bool IsFolder() const override { return true; }

  // The file's path on disk, if the folder holds it.
  std::optional<std::filesystem::path> Locate(std::string_view name) const;

 private:
  // A folder's entries, listed once for the life of this object (a map's
  // facts are read with one); none when it cannot be listed.
  const std::vector<TFolderEntry>* Entries(const std::filesystem::path& folder) const;
  std::optional<std::filesystem::path> Child(const std::filesystem::path& folder, std::string_view part,
                                             bool last) const;
  std::filesystem::path Root_;
  mutable std::map<std::filesystem::path, std::vector<TFolderEntry>> Listed_;
};
