// A read-only MPQ archive, as maps use it: the header (its first 32 bytes,
// as the game reads them, at offset 0 or after user data at a multiple of
// 512 bytes), the encrypted hash and block tables, lookup by name (no list
// file needed), and files whole or in sectors, plain, compressed (zlib,
// bzip2, PKWARE implode) or imploded, encrypted with the key from their name
// (adjusted or not). Lenient where the game is: table sizes and positions
// may point past the end of the file (what lies outside reads as empty
// entries), the archive size and format version in the header are not
// trusted. Nothing is ever read outside the file, memory stays within the
// tables' bytes that exist plus the file being read, and every fault is a
// TArchiveError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveBytes.h"

// The largest file this reader unpacks from an archive: 64 MiB. The scripts
// of the largest real maps are a few megabytes, and the game loads a map's
// script whole; a larger claim is a decompression bomb (a few kilobytes of
// bzip2 streams can claim gigabytes), refused before anything is unpacked.
inline constexpr std::uint64_t MaxArchiveFileSize = std::uint64_t{64} << 20;

// A compressed sector may unpack to at most this many bytes plus
// MaxUnpackRatio times its stored bytes: zlib's own limit is 1032 to 1, no
// real map's sector comes near it, and a bzip2 stream that claims more is
// refused before it is unpacked.
inline constexpr std::uint64_t MaxUnpackRatio = 1032;
inline constexpr std::uint64_t UnpackAllowance = std::uint64_t{64} << 10;

// Where the search for the header stops: 16 MiB. A map saved by the game's
// editor has its archive header at 512, after the map's own 512-byte header;
// what protectors put before it is far smaller than this. So any file costs
// at most 32,768 reads of 4 bytes to be found no map, whatever its size.
inline constexpr std::uint64_t MaxHeaderOffset = std::uint64_t{16} << 20;

// The offset of the first MPQ header at a multiple of 512 bytes below
// MaxHeaderOffset, if any.
std::optional<std::uint64_t> FindMpqHeader(TArchiveBytes& bytes);

// A file name's two name hashes in one number, as the hash table keeps
// them: names that differ only in case or in '/' against '\\' have the same.
std::uint64_t MpqNameKey(std::string_view name);

class TMpqArchive {
  struct TBlockEntry {
    std::uint32_t Position, CompressedSize, Size, Flags;
  };

 public:
  // Reads the header at `headerOffset` and both tables.
  TMpqArchive(TArchiveBytes& bytes, std::uint64_t headerOffset);

  // Whether the archive holds a file of that name.
  bool Contains(std::string_view name) const { return FindBlock(name) != nullptr; }

  // The bytes of the named file; throws TArchiveError when it is not there
  // or cannot be read.
  std::string Read(std::string_view name);

  // A file read a piece at a time: its sectors one by one, as ReadMore
  // unpacks them (a file not in sectors, or one Read refuses, in one piece,
  // as Read gives it).
  struct TFileReader {
    std::string Name;
    bool InSectors = false;
    bool Done = false;
    std::size_t Next = 0;
    std::uint32_t Key = 0;
    std::vector<std::uint32_t> Offsets;
    TBlockEntry Block{};
    // The stored bytes of sectors StoredFirst to StoredEnd (read 16 at a time).
    static constexpr std::size_t SectorsPerRead = 16;
    std::string Stored;
    std::size_t StoredFirst = 0, StoredEnd = 0;
    std::string Piece;  // the sector being unpacked
  };
  TFileReader OpenReader(std::string_view name);
  // Appends the next piece of the file to `out`; answers false once the
  // file was read whole. TArchiveError as Read.
  bool ReadMore(TFileReader& reader, std::string& out);

  // The size the block table gives the named file (claimed, not yet read),
  // or none when the archive holds no such file.
  std::optional<std::uint64_t> FileSize(std::string_view name) const;

  // The name key (MpqNameKey) of every file the hash table holds: the
  // archive's own list of its files, which needs no list file.
  std::vector<std::uint64_t> NameKeys() const;

  // The block table entry's flags.
  static constexpr std::uint32_t FileImplode = 0x00000100;
  static constexpr std::uint32_t FileCompress = 0x00000200;
  static constexpr std::uint32_t FileEncrypted = 0x00010000;
  static constexpr std::uint32_t FileFixKey = 0x00020000;
  static constexpr std::uint32_t FilePatch = 0x00100000;
  static constexpr std::uint32_t FileSingleUnit = 0x01000000;
  static constexpr std::uint32_t FileDeleted = 0x02000000;
  static constexpr std::uint32_t FileSectorCrc = 0x04000000;
  static constexpr std::uint32_t FileExists = 0x80000000;

 private:
  struct THashEntry {
    std::uint32_t NameA, NameB;
    std::uint16_t Locale, Platform;
    std::uint32_t Block;
  };
  const TBlockEntry* FindBlock(std::string_view name) const;
  bool Live(const THashEntry& entry) const;
  std::string ReadWhole(const TBlockEntry& block, std::uint32_t key);
  std::string ReadSectors(const TBlockEntry& block, std::uint32_t key);
  std::vector<std::uint32_t> SectorOffsets(const TBlockEntry& block, std::uint32_t key);
  void UnpackPiece(const TBlockEntry& block, std::string& piece, std::uint32_t key, std::size_t size, std::string& out);

  TArchiveBytes& Bytes_;
  std::uint64_t Header_;
  std::uint64_t SectorSize_;
  std::uint64_t HashSlots_;  // the table's size as the header gives it
  std::vector<THashEntry> Hashes_;
  std::vector<TBlockEntry> Blocks_;
};
