/*
 * Makes MPQ archives for the tests with StormLib and reads them back through the same library. A
 * TArchiveForm carries flags, compression, sector size and layout from AllArchiveForms into the
 * writers, which create the archive, add the members and close it. The writers return an empty
 * string on success and otherwise a text with the code from GetLastError. The readers report
 * failure by returning false or by leaving files out of the list.
 */
#include "archive/StormLibArchives.h"

#include <StormLib.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string LastError(const char* what) { return std::string(what) + " failed: " + std::to_string(GetLastError()); }

bool AddMember(HANDLE archive, const std::string& name, const TArchiveForm& form, const std::string& content) {
  HANDLE file = nullptr;
  if (!SFileCreateFile(archive, name.c_str(), 0, static_cast<DWORD>(content.size()), 0,
                       form.Flags | MPQ_FILE_REPLACEEXISTING, &file))
    return false;
  const bool written = content.empty() ||
                       SFileWriteFile(file, content.data(), static_cast<DWORD>(content.size()), form.Compression);
  // SFileFinishFile stands first so that the file handle is finished even when the write failed;
  // the other way round, && would skip it.
  return SFileFinishFile(file) && written;
}

}  // namespace

// The loops give 5 * 3 * 3 * 2 = 90 combinations less the 6 of stored with checksums, so 84, and 4
// special forms follow.
std::vector<TArchiveForm> AllArchiveForms() {
  struct TMethod {
    const char* Label;
    std::uint32_t Flags, Compression;
  };
  const TMethod methods[] = {
      {"stored", 0, 0},
      {"zlib", MPQ_FILE_COMPRESS, MPQ_COMPRESSION_ZLIB},
      {"bzip2", MPQ_FILE_COMPRESS, MPQ_COMPRESSION_BZIP2},
      {"pkware", MPQ_FILE_COMPRESS, MPQ_COMPRESSION_PKWARE},
      {"implode", MPQ_FILE_IMPLODE, 0},
  };
  struct TVariant {
    const char* Label;
    std::uint32_t Flags;
  };
  const TVariant keys[] = {{"", 0}, {"-encrypted", MPQ_FILE_ENCRYPTED}, {"-adjusted", MPQ_FILE_ENCRYPTED | MPQ_FILE_FIX_KEY}};
  const TVariant layouts[] = {{"", 0}, {"-crc", MPQ_FILE_SECTOR_CRC}, {"-single", MPQ_FILE_SINGLE_UNIT}};
  std::vector<TArchiveForm> forms;
  for (const TMethod& method : methods)
    for (const TVariant& key : keys)
      for (const TVariant& layout : layouts)
        for (std::uint32_t sectorSize : {1024u, 4096u}) {
          // Checksums only go with compressed sectors.
          if (layout.Flags == MPQ_FILE_SECTOR_CRC && method.Flags == 0) continue;
          TArchiveForm form;
          // Gives labels such as "zlib-encrypted-single-1024". The fixture maker picks forms by
          // these strings and passes over the rest, so a changed label silently drops its fixture.
          form.Label = std::string(method.Label) + key.Label + layout.Label + "-" + std::to_string(sectorSize);
          form.Flags = method.Flags | key.Flags | layout.Flags;
          form.Compression = method.Compression;
          form.SectorSize = sectorSize;
          forms.push_back(form);
        }
  // The protections and places maps use.
  TArchiveForm form;
  // One form is changed step by step and copied at each push_back, so settings carry over:
  // ListFile stays false for all four, and UserData has to be set back to 0 for the last.
  form.Flags = MPQ_FILE_COMPRESS | MPQ_FILE_ENCRYPTED | MPQ_FILE_FIX_KEY;
  form.Compression = MPQ_COMPRESSION_ZLIB;
  form.Label = "no-listfile";
  form.ListFile = false;
  forms.push_back(form);
  form.Label = "user-data-512";
  form.UserData = 512;
  forms.push_back(form);
  form.Label = "user-data-4096";
  form.UserData = 4096;
  forms.push_back(form);
  form.Label = "scripts-folder";
  form.UserData = 0;
  form.Member = "scripts\\war3map.j";
  forms.push_back(form);
  return forms;
}

namespace {

// A new archive of the form's layout, or null.
HANDLE CreateArchive(const std::string& path, const TArchiveForm& form, std::uint32_t files) {
  // SFileCreateArchive2 does not overwrite an existing file, so one left from an earlier run has
  // to go first.
  std::remove(path.c_str());
  SFILE_CREATE_MPQ create{};
  create.cbSize = sizeof create;
  create.dwMpqVersion = MPQ_FORMAT_VERSION_1;
  create.dwFileFlags1 = form.ListFile ? MPQ_FILE_DEFAULT_INTERNAL : 0;
  create.dwFileFlags2 = 0;
  create.dwSectorSize = form.SectorSize;
  create.dwMaxFileCount = files;
  HANDLE archive = nullptr;
  if (!SFileCreateArchive2(path.c_str(), &create, &archive)) return nullptr;
  return archive;
}

}  // namespace

std::string WriteArchiveFiles(const std::string& path, const TArchiveForm& form,
                              const std::vector<std::pair<std::string, std::string>>& files) {
  HANDLE archive = CreateArchive(path, form, static_cast<std::uint32_t>(files.size() + 8));
  if (!archive) return LastError("SFileCreateArchive2");
  std::string error;
  // After the first failure the remaining files are skipped, but the archive is still closed below
  // and the first error is kept.
  for (const auto& [name, bytes] : files)
    if (error.empty() && !AddMember(archive, name, form, bytes)) error = LastError(("adding " + name).c_str());
  if (!SFileCloseArchive(archive) && error.empty()) return LastError("SFileCloseArchive");
  return error;
}

std::vector<std::pair<std::string, std::string>> StormLibFiles(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> files;
  HANDLE archive = nullptr;
  if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &archive)) return files;
  SFILE_FIND_DATA found;
  HANDLE find = SFileFindFirstFile(archive, "*", &found, nullptr);
  for (bool more = find != nullptr; more; more = SFileFindNextFile(find, &found)) {
    const std::string name = found.cFileName;
    if (name == "(listfile)" || name == "(attributes)") continue;
    std::string bytes;
    // Opens the archive a second time by its path while the search is still going; both opens are
    // read-only. A member that can't be read is left out.
    if (StormLibRead(path, name, bytes)) files.emplace_back(name, bytes);
  }
  if (find) SFileFindClose(find);
  SFileCloseArchive(archive);
  return files;
}

std::string WriteArchive(const std::string& path, const TArchiveForm& form, const std::string& content,
                         const std::string& natives) {
  HANDLE archive = CreateArchive(path, form, 16);
  if (!archive) return LastError("SFileCreateArchive2");
  bool added = AddMember(archive, form.Member, form, content);
  if (added && !natives.empty()) added = AddMember(archive, "scripts\\common.j", form, natives);
  // The text is made before SFileCloseArchive, which could replace the last error.
  const std::string error = added ? std::string() : LastError("adding a file");
  if (!SFileCloseArchive(archive) && error.empty()) return LastError("SFileCloseArchive");
  if (!error.empty()) return error;
  // Done after closing, as it rewrites the finished file. MPQ readers look for the header at
  // multiples of 512 bytes, so UserData must be one.
  if (form.UserData) {
    // Bytes before the header with zero bytes among them, as a map's own header has.
    std::string prefix(form.UserData, '\0');
    // Puts 'A' at 0, 'D' at 3 and 'G' at 6, and leaves the two bytes between as zero.
    for (std::size_t i = 0; i < prefix.size(); i += 3) prefix[i] = static_cast<char>('A' + i % 26);
    WriteAll(path, prefix + ReadAll(path));
  }
  return {};
}

bool StormLibRead(const std::string& path, const std::string& member, std::string& bytes) {
  HANDLE archive = nullptr;
  if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &archive)) return false;
  HANDLE file = nullptr;
  bool ok = SFileOpenFileEx(archive, member.c_str(), SFILE_OPEN_FROM_MPQ, &file);
  if (ok) {
    const DWORD size = SFileGetFileSize(file, nullptr);
    bytes.assign(size, '\0');
    DWORD read = 0;
    ok = size == 0 || SFileReadFile(file, bytes.data(), size, &read, nullptr);
    ok = ok && read == size;
    SFileCloseFile(file);
  }
  SFileCloseArchive(archive);
  return ok;
}

// Appends whole functions until the text has at least the given size, so the result may run past
// it. The same size gives the same text.
std::string SampleScript(std::size_t bytes) {
  std::ostringstream text;
  text << "globals\n    integer counter = 0\n    string label = \"map\"\nendglobals\n";
  for (int i = 0; static_cast<std::size_t>(text.tellp()) < bytes; ++i) {
    text << "function Step" << i << " takes integer n returns integer\n"
         << "    local integer k = n * " << i % 97 << " + counter\n"
         << "    if k > " << i * 7 % 1000 << " then\n        set k = k - 1\n    endif\n"
         << "    return k\nendfunction\n";
    // Adds one call to a function the script does not define, provided the size is large enough to
    // reach the fourth step.
    if (i == 3) text << "function Faulty takes nothing returns nothing\n    call Missing()\nendfunction\n";
  }
  return text.str();
}
