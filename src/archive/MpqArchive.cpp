#include "archive/MpqArchive.h"

#include <algorithm>
#include <cstring>

#include "archive/Decompress.h"
#include "archive/MpqCrypto.h"

namespace {

constexpr std::uint32_t HeaderSignature = 0x1A51504D;  // "MPQ\x1A"
constexpr std::size_t HeaderBytes = 32;
constexpr std::uint64_t HeaderStep = 512;
constexpr std::uint32_t NoBlock = 0xFFFFFFFF;       // a slot never used: a probe stops here
constexpr std::uint32_t DeletedBlock = 0xFFFFFFFE;  // a slot freed: a probe goes on
// The largest sector: the format allows a shift up to 15 in practice
// (16 MiB); larger ones only make a sector's claim expensive.
constexpr unsigned MaxSectorShift = 15;

std::uint32_t Word(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

std::uint16_t Half(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// A table's entries that lie inside the file, decrypted: 16 bytes each.
// Entries past the end are not there (their slots read as never used).
std::string ReadTable(TArchiveBytes& bytes, std::uint64_t position, std::uint64_t entries, const char* name) {
  const std::uint64_t size = bytes.Size();
  if (position >= size) return {};
  const std::uint64_t room = (size - position) / 16;
  std::string table = bytes.Read(position, static_cast<std::size_t>(std::min(entries, room) * 16));
  table.resize(table.size() / 16 * 16);
  MpqDecrypt(reinterpret_cast<unsigned char*>(table.data()), table.size() / 4, MpqHash(name, THashKind::FileKey));
  return table;
}

[[noreturn]] void Bad(std::string message) { throw TArchiveError(std::move(message)); }

}  // namespace

std::optional<std::uint64_t> FindMpqHeader(TArchiveBytes& bytes) {
  const std::uint64_t size = bytes.Size();
  char signature[4];
  for (std::uint64_t offset = 0; offset + HeaderBytes <= size && offset < MaxHeaderOffset; offset += HeaderStep)
    if (bytes.ReadAt(offset, signature, 4) == 4 && Word(signature) == HeaderSignature) return offset;
  return std::nullopt;
}

std::uint64_t MpqNameKey(std::string_view name) {
  return std::uint64_t{MpqHash(name, THashKind::NameA)} << 32 | MpqHash(name, THashKind::NameB);
}

TMpqArchive::TMpqArchive(TArchiveBytes& bytes, std::uint64_t headerOffset) : Bytes_(bytes), Header_(headerOffset) {
  const std::string header = bytes.Read(headerOffset, HeaderBytes);
  if (header.size() != HeaderBytes || Word(header.data()) != HeaderSignature) Bad("no archive header");
  // Only the fields the game reads: the header and archive sizes and the
  // format version are what protections alter, so they are not trusted.
  const unsigned shift = Half(header.data() + 14);
  if (shift > MaxSectorShift) Bad("its sector size is too large");
  SectorSize_ = std::uint64_t{512} << shift;
  const std::uint64_t hashPosition = headerOffset + Word(header.data() + 16);
  const std::uint64_t blockPosition = headerOffset + Word(header.data() + 20);
  HashSlots_ = Word(header.data() + 24);
  const std::uint64_t blockCount = Word(header.data() + 28);
  if (HashSlots_ == 0) Bad("its hash table is empty");

  const std::string hashes = ReadTable(bytes, hashPosition, HashSlots_, "(hash table)");
  Hashes_.reserve(hashes.size() / 16);
  for (std::size_t at = 0; at < hashes.size(); at += 16) {
    const char* p = hashes.data() + at;
    Hashes_.push_back({Word(p), Word(p + 4), Half(p + 8), Half(p + 10), Word(p + 12)});
  }
  const std::string blocks = ReadTable(bytes, blockPosition, blockCount, "(block table)");
  Blocks_.reserve(blocks.size() / 16);
  for (std::size_t at = 0; at < blocks.size(); at += 16) {
    const char* p = blocks.data() + at;
    Blocks_.push_back({Word(p), Word(p + 4), Word(p + 8), Word(p + 12)});
  }
}

const TMpqArchive::TBlockEntry* TMpqArchive::FindBlock(std::string_view name) const {
  const std::uint32_t index = MpqHash(name, THashKind::TableIndex);
  const std::uint32_t nameA = MpqHash(name, THashKind::NameA);
  const std::uint32_t nameB = MpqHash(name, THashKind::NameB);
  const bool powerOfTwo = (HashSlots_ & (HashSlots_ - 1)) == 0;
  const std::uint64_t start = powerOfTwo ? index & (HashSlots_ - 1) : index % HashSlots_;
  const TBlockEntry* found = nullptr;
  // Every slot at most once: a table with no free slot ends the probe too.
  for (std::uint64_t step = 0; step < HashSlots_; ++step) {
    const std::uint64_t slot = (start + step) % HashSlots_;
    if (slot >= Hashes_.size()) break;  // past the end of the file: never used
    const THashEntry& entry = Hashes_[slot];
    if (entry.Block == NoBlock) break;
    if (entry.NameA != nameA || entry.NameB != nameB || !Live(entry)) continue;
    const TBlockEntry& block = Blocks_[entry.Block];
    // The neutral locale first, as the game asks for it; else the first.
    if (entry.Locale == 0) return &block;
    if (!found) found = &block;
  }
  return found;
}

// A slot that leads to a file: used, not freed, its block inside the table
// and marked as existing and not deleted.
bool TMpqArchive::Live(const THashEntry& entry) const {
  if (entry.Block == NoBlock || entry.Block == DeletedBlock || entry.Block >= Blocks_.size()) return false;
  const std::uint32_t flags = Blocks_[entry.Block].Flags;
  return (flags & FileExists) && !(flags & FileDeleted);
}

std::optional<std::uint64_t> TMpqArchive::FileSize(std::string_view name) const {
  const TBlockEntry* block = FindBlock(name);
  if (!block) return std::nullopt;
  return block->Size;
}

std::vector<std::uint64_t> TMpqArchive::NameKeys() const {
  std::vector<std::uint64_t> keys;
  for (const THashEntry& entry : Hashes_)
    if (Live(entry)) keys.push_back(std::uint64_t{entry.NameA} << 32 | entry.NameB);
  return keys;
}

std::string TMpqArchive::Read(std::string_view name) {
  const TBlockEntry* block = FindBlock(name);
  if (!block) Bad("it holds no file " + std::string(name));
  if (block->Flags & FilePatch) Bad(std::string(name) + " is a patch file");
  if (block->Size > MaxArchiveFileSize)
    Bad(std::string(name) + " claims " + std::to_string(block->Size) +
        " bytes, more than the 64 MiB any map's script may have");
  const std::uint32_t key = block->Flags & FileEncrypted
                                ? MpqFileKey(name, block->Position, block->Size, (block->Flags & FileFixKey) != 0)
                                : 0;
  if (block->Size == 0) return {};
  const bool packed = (block->Flags & (FileCompress | FileImplode)) != 0;
  if (!packed || (block->Flags & FileSingleUnit)) return ReadWhole(*block, key);
  return ReadSectors(*block, key);
}

// Undoes a piece's encryption and compression: a plain piece when it is as
// long as its size, else compressed as the block's flags say.
void TMpqArchive::UnpackPiece(const TBlockEntry& block, std::string& piece, std::uint32_t key, std::size_t size,
                              std::string& out) {
  if (block.Flags & FileEncrypted) MpqDecrypt(reinterpret_cast<unsigned char*>(piece.data()), piece.size() / 4, key);
  if (piece.size() > size) Bad("a sector's stored size is larger than the sector");
  if (piece.size() == size) {
    out += piece;
    return;
  }
  if (size > UnpackAllowance + MaxUnpackRatio * piece.size())
    Bad("a sector of " + std::to_string(piece.size()) + " bytes claims to unpack to " + std::to_string(size) +
        ", more than 1032 times its size (a decompression bomb)");
  const char* error = nullptr;
  if (block.Flags & FileCompress) {
    if (piece.empty()) Bad("a compressed sector is empty");
    const unsigned mask = static_cast<unsigned char>(piece[0]);
    error = DecompressSector(mask, std::string_view(piece).substr(1), out, size);
  } else if (block.Flags & FileImplode) {
    error = DecompressSector(CompressionImplode, piece, out, size);
  } else {
    Bad("a file's stored size differs from its size");
  }
  if (error) Bad(error);
}

std::string TMpqArchive::ReadWhole(const TBlockEntry& block, std::uint32_t key) {
  const bool packed = (block.Flags & (FileCompress | FileImplode)) != 0;
  const std::uint64_t stored = packed ? block.CompressedSize : block.Size;
  const std::uint64_t position = Header_ + block.Position;
  if (position > Bytes_.Size() || stored > Bytes_.Size() - position) Bad("a file lies past the end of the archive");
  std::string data = Bytes_.Read(position, static_cast<std::size_t>(stored));
  if (data.size() != stored) Bad("the archive ends early");
  if (packed) {
    std::string out;
    UnpackPiece(block, data, key, block.Size, out);
    return out;
  }
  if (!(block.Flags & FileEncrypted)) return data;
  if (block.Flags & FileSingleUnit) {
    MpqDecrypt(reinterpret_cast<unsigned char*>(data.data()), data.size() / 4, key);
    return data;
  }
  // A plain file in sectors is encrypted sector by sector, the key stepping.
  for (std::uint64_t at = 0, sector = 0; at < data.size(); at += SectorSize_, ++sector) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(SectorSize_, data.size() - at));
    MpqDecrypt(reinterpret_cast<unsigned char*>(data.data() + at), length / 4, key + static_cast<std::uint32_t>(sector));
  }
  return data;
}

std::vector<std::uint32_t> TMpqArchive::SectorOffsets(const TBlockEntry& block, std::uint32_t key) {
  const std::uint64_t sectors = (std::uint64_t{block.Size} + SectorSize_ - 1) / SectorSize_;
  const std::uint64_t entries = sectors + 1 + ((block.Flags & FileSectorCrc) ? 1 : 0);
  const std::uint64_t position = Header_ + block.Position;
  const std::uint64_t fileSize = Bytes_.Size();
  if (position > fileSize || entries * 4 > fileSize - position) Bad("a file's sector table lies past the end of the archive");
  std::string table = Bytes_.Read(position, static_cast<std::size_t>(entries * 4));
  if (table.size() != entries * 4) Bad("the archive ends early");
  if (block.Flags & FileEncrypted) MpqDecrypt(reinterpret_cast<unsigned char*>(table.data()), entries, key - 1);
  std::vector<std::uint32_t> offsets(static_cast<std::size_t>(sectors + 1));
  for (std::size_t i = 0; i <= sectors; ++i) offsets[i] = Word(table.data() + i * 4);
  for (std::size_t i = 0; i < sectors; ++i)
    if (offsets[i + 1] < offsets[i]) Bad("a file's sectors are out of order");
  if (position + offsets[sectors] > fileSize) Bad("a file's sectors lie past the end of the archive");
  return offsets;
}

TMpqArchive::TFileReader TMpqArchive::OpenReader(std::string_view name) {
  const TBlockEntry* block = FindBlock(name);
  const bool packed = block && (block->Flags & (FileCompress | FileImplode)) != 0;
  TFileReader reader;
  reader.Name = name;
  // A file stored whole, or plain, is read whole, as Read reads it.
  if (!packed || (block->Flags & FileSingleUnit) || (block->Flags & FilePatch) || block->Size > MaxArchiveFileSize ||
      block->Size == 0)
    return reader;
  reader.Block = *block;
  reader.Key = block->Flags & FileEncrypted
                   ? MpqFileKey(name, block->Position, block->Size, (block->Flags & FileFixKey) != 0)
                   : 0;
  reader.Offsets = SectorOffsets(*block, reader.Key);
  reader.InSectors = true;
  return reader;
}

bool TMpqArchive::ReadMore(TFileReader& reader, std::string& out) {
  if (reader.Done) return false;
  if (!reader.InSectors) {
    out += Read(reader.Name);
    reader.Done = true;
    return true;
  }
  const std::size_t sectors = reader.Offsets.size() - 1;
  const std::size_t i = reader.Next;
  const TBlockEntry& block = reader.Block;
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(SectorSize_, block.Size - i * SectorSize_));
  if (i >= reader.StoredEnd) {
    // The stored bytes of the next sectors in one read.
    const std::size_t end = std::min(sectors, i + TFileReader::SectorsPerRead);
    const std::uint64_t position = Header_ + block.Position;
    reader.Stored = Bytes_.Read(position + reader.Offsets[i], reader.Offsets[end] - reader.Offsets[i]);
    if (reader.Stored.size() != reader.Offsets[end] - reader.Offsets[i]) Bad("the archive ends early");
    reader.StoredFirst = i;
    reader.StoredEnd = end;
  }
  const std::size_t from = reader.Offsets[i] - reader.Offsets[reader.StoredFirst];
  // The piece's room is kept from sector to sector.
  reader.Piece.assign(reader.Stored, from, reader.Offsets[i + 1] - reader.Offsets[i]);
  UnpackPiece(block, reader.Piece, reader.Key + static_cast<std::uint32_t>(i), size, out);
  // Only a sector unpacked whole counts as read.
  if (++reader.Next == sectors) reader.Done = true;
  return true;
}

std::string TMpqArchive::ReadSectors(const TBlockEntry& block, std::uint32_t key) {
  const std::uint64_t sectors = (std::uint64_t{block.Size} + SectorSize_ - 1) / SectorSize_;
  const std::uint64_t position = Header_ + block.Position;
  const std::vector<std::uint32_t> offsets = SectorOffsets(block, key);
  // All of the file's stored bytes in one read.
  const std::string stored = Bytes_.Read(position + offsets[0], offsets[sectors] - offsets[0]);
  if (stored.size() != offsets[sectors] - offsets[0]) Bad("the archive ends early");

  std::string out;
  // Room for what the stored bytes plausibly give; more as it comes.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(block.Size, std::uint64_t{stored.size()} * 8 + 4096)));
  std::string piece;
  for (std::size_t i = 0; i < sectors; ++i) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(SectorSize_, block.Size - i * SectorSize_));
    piece.assign(stored, offsets[i] - offsets[0], offsets[i + 1] - offsets[i]);
    UnpackPiece(block, piece, key + static_cast<std::uint32_t>(i), size, out);
  }
  return out;
}
