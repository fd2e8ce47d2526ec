// Archives written and read by StormLib, the well-kept MPQ library (Debian's
// libstorm-dev), for the tests that compare the reader with it. Linux only:
// Debian has no StormLib for the Windows cross build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One form a map's member can take in an archive.
struct TArchiveForm {
  std::string Label;            // for test names and fixture files
  std::uint32_t Flags = 0;      // MPQ_FILE_* (besides MPQ_FILE_REPLACEEXISTING)
  std::uint32_t Compression = 0;  // MPQ_COMPRESSION_* for a compressed file
  std::uint32_t SectorSize = 4096;
  bool ListFile = true;         // with a (listfile), or "protected" without
  std::uint32_t UserData = 0;   // bytes before the header, a multiple of 512
  std::string Member = "war3map.j";
};

// Every form StormLib writes that a map may use: each compression (and
// none), with and without encryption (plain and adjusted key), in sectors,
// in sectors with checksums and as a single unit, at two sector sizes; and
// the protections (no list file, user data, the script under scripts\).
std::vector<TArchiveForm> AllArchiveForms();

// Writes an archive at `path` holding `content` under the form's member
// name (and, when `natives` is not empty, scripts\common.j with it), with
// StormLib; user data is prepended afterwards. Answers an error message, or
// an empty string on success.
std::string WriteArchive(const std::string& path, const TArchiveForm& form, const std::string& content,
                         const std::string& natives = {});

// Writes an archive holding every file of `files` (names inside the map
// and bytes) in the form's way (its member name is not used).
std::string WriteArchiveFiles(const std::string& path, const TArchiveForm& form,
                              const std::vector<std::pair<std::string, std::string>>& files);

// Every file StormLib finds in the archive (through its list file), but the
// archive's own "(listfile)" and "(attributes)", with its bytes.
std::vector<std::pair<std::string, std::string>> StormLibFiles(const std::string& path);

// The member as StormLib reads it back; false when it cannot.
bool StormLibRead(const std::string& path, const std::string& member, std::string& bytes);

// A JASS text of about `bytes` bytes, with one fault (an undeclared name) in it.
std::string SampleScript(std::size_t bytes);
