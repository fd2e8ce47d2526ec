// The map archive reader on every system (the Windows build under Wine):
// the fixtures StormLib wrote (tests/archive/data), hostile archives built
// here, the implode decompressor, and maps through the vorlane executable.
#include <gtest/gtest.h>

#include <zlib.h>
#if VORLANE_TEST_BZIP2
#include <bzlib.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "RunVorlane.h"
#include "TempDir.h"
#include "archive/ArchiveBytes.h"
#include "archive/Decompress.h"
#include "archive/Explode.h"
#include "archive/MpqArchive.h"
#include "archive/MpqCrypto.h"
#include "mapdata/MapFacts.h"

namespace {

namespace fs = std::filesystem;

const fs::path ArchiveData = fs::path(VORLANE_TEST_DATA) / "archive" / "data";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadMember(const std::string& archiveBytes, const std::string& member) {
  TMemoryArchiveBytes bytes(archiveBytes);
  const auto header = FindMpqHeader(bytes);
  if (!header) throw TArchiveError("no header");
  TMpqArchive archive(bytes, *header);
  return archive.Read(member);
}

// The error message of a read, or "" when it succeeds.
std::string ReadError(const std::string& archiveBytes, const std::string& member, std::string* out = nullptr) {
  try {
    std::string bytes = ReadMember(archiveBytes, member);
    if (out) *out = std::move(bytes);
    return {};
  } catch (const TArchiveError& error) {
    return error.Message.empty() ? "(empty message)" : error.Message;
  }
}

struct TFixture {
  std::string Archive, Member, Expected;
};

std::vector<TFixture> Fixtures() {
  std::vector<TFixture> fixtures;
  std::ifstream manifest(ArchiveData / "manifest.txt");
  TFixture fixture;
  while (manifest >> fixture.Archive >> fixture.Member >> fixture.Expected) fixtures.push_back(fixture);
  return fixtures;
}

TEST(ArchiveFixtures, ReaderGivesTheBytesStormLibWrote) {
  const std::vector<TFixture> fixtures = Fixtures();
  ASSERT_GE(fixtures.size(), 10u);
  for (const TFixture& fixture : fixtures) {
    std::string bytes;
    const std::string error = ReadError(ReadAll(ArchiveData / fixture.Archive), fixture.Member, &bytes);
    if (!HasBzip2() && fixture.Archive.rfind("bzip2", 0) == 0) {
      EXPECT_NE(error.find("bzip2 compression, which this Windows build cannot read"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(error, "") << fixture.Archive;
    EXPECT_TRUE(bytes == ReadAll(ArchiveData / fixture.Expected)) << fixture.Archive;
  }
}

// Every prefix and every single-byte change of a real archive: a result or
// a TArchiveError, never a crash or a read outside the bytes (the sanitizer
// build checks that).
TEST(ArchiveFixtures, DamagedArchivesFailCleanly) {
  for (const char* name : {"zlib-adjusted-1024.w3x", "implode-1024.w3x", "pkware-adjusted-crc-1024.w3x",
                           "stored-encrypted-1024.w3x"}) {
    const std::string archive = ReadAll(ArchiveData / name);
    ASSERT_FALSE(archive.empty()) << name;
    for (std::size_t size = 0; size < archive.size(); ++size) ReadError(archive.substr(0, size), "war3map.j");
    for (std::size_t at = 0; at < archive.size(); ++at)
      for (unsigned char flip : {0x01, 0x80, 0xFF}) {
        std::string damaged = archive;
        damaged[at] = static_cast<char>(damaged[at] ^ flip);
        ReadError(damaged, "war3map.j");
      }
  }
}

// --- hostile archives, built here -----------------------------------------

void PutWord(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::string Words(std::initializer_list<std::uint32_t> words) {
  std::string bytes(words.size() * 4, '\0');
  std::size_t at = 0;
  for (std::uint32_t word : words) PutWord(bytes, (at++) * 4, word);
  return bytes;
}

// One file in an archive as a test wants it: its stored bytes as given
// (a sector table included, when the test writes one), its block entry.
struct THostileArchive {
  std::string Name = "war3map.j";
  std::string Stored;
  std::uint32_t Size = 0;
  std::uint32_t Flags = TMpqArchive::FileExists;
  std::uint32_t HashSlots = 4;
  unsigned SectorShift = 1;  // 1024-byte sectors
  bool FillHashTable = false;  // every slot used by other names: no free slot
  std::uint32_t HashPositionShift = 0;
  std::uint32_t BlockCountClaim = 0;  // 0: the real count

  std::string Build() const {
    std::string bytes(32, '\0');
    PutWord(bytes, 0, 0x1A51504D);
    PutWord(bytes, 4, 32);
    bytes[14] = static_cast<char>(SectorShift);
    const std::uint32_t filePosition = 32;
    bytes += Stored;
    std::string hashes;
    const std::uint32_t index = MpqHash(Name, THashKind::TableIndex) & (HashSlots - 1);
    // A table claiming more slots than a test needs holds its first 2^16.
    for (std::uint32_t slot = 0; slot < std::min<std::uint32_t>(HashSlots, 1 << 16); ++slot) {
      if (slot == index)
        hashes += Words({MpqHash(Name, THashKind::NameA), MpqHash(Name, THashKind::NameB), 0, 0});
      else if (FillHashTable)
        hashes += Words({slot, slot, 0, 0});
      else
        hashes += Words({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    }
    MpqEncrypt(reinterpret_cast<unsigned char*>(hashes.data()), hashes.size() / 4, MpqHash("(hash table)", THashKind::FileKey));
    std::string blocks = Words({filePosition, static_cast<std::uint32_t>(Stored.size()), Size, Flags});
    MpqEncrypt(reinterpret_cast<unsigned char*>(blocks.data()), blocks.size() / 4, MpqHash("(block table)", THashKind::FileKey));
    PutWord(bytes, 16, static_cast<std::uint32_t>(bytes.size()) + HashPositionShift);
    bytes += hashes;
    PutWord(bytes, 20, static_cast<std::uint32_t>(bytes.size()));
    bytes += blocks;
    PutWord(bytes, 24, HashSlots);
    PutWord(bytes, 28, BlockCountClaim ? BlockCountClaim : 1);
    PutWord(bytes, 8, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
  }
};

std::string Deflate(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

// A compressed file of one sector: its sector table and the sector.
THostileArchive OneSector(const std::string& sector, std::uint32_t size) {
  THostileArchive archive;
  archive.Stored = Words({8, static_cast<std::uint32_t>(8 + sector.size())}) + sector;
  archive.Size = size;
  archive.Flags |= TMpqArchive::FileCompress;
  return archive;
}

// A sector of 20,000 bytes (in sectors of 32 KiB) whose zlib data gives
// `bytes` bytes.
THostileArchive Bomb(std::size_t bytes) {
  THostileArchive archive = OneSector("\x02" + Deflate(std::string(bytes, 'a')), 20000);
  archive.SectorShift = 6;
  return archive;
}

struct THostileCase {
  const char* Label;
  std::function<THostileArchive()> Make;
  const char* Error;  // a part of the expected message; "" for success
};

TEST(HostileArchives, FailWithAReason) {
  const std::string text = "function main takes nothing returns nothing\nendfunction\n";
  const THostileCase cases[] = {
      {"plain file",
       [&] {
         THostileArchive a;
         a.Stored = text;
         a.Size = static_cast<std::uint32_t>(text.size());
         return a;
       },
       ""},
      {"zlib sector", [&] { return OneSector("\x02" + Deflate(text), static_cast<std::uint32_t>(text.size())); }, ""},
      {"hash table with no free slot, name absent",
       [&] {
         THostileArchive a;
         a.Name = "other.j";
         a.HashSlots = 1 << 16;
         a.FillHashTable = true;
         return a;
       },
       "holds no file war3map.j"},
      {"hash table past the end of the file",
       [&] {
         THostileArchive a;
         a.Stored = text;
         a.Size = static_cast<std::uint32_t>(text.size());
         a.HashPositionShift = 1 << 20;
         return a;
       },
       "holds no file"},
      {"hash table claiming 2^31 slots",
       [&] {
         THostileArchive a;
         a.Stored = text;
         a.Size = static_cast<std::uint32_t>(text.size());
         a.HashSlots = 0x80000000u;
         return a;
       },
       "holds no file"},
      {"block table claiming 2^28 entries",
       [&] {
         THostileArchive a;
         a.Stored = text;
         a.Size = static_cast<std::uint32_t>(text.size());
         a.BlockCountClaim = 1 << 28;
         return a;
       },
       ""},
      {"plain file past the end",
       [&] {
         THostileArchive a;
         a.Stored = text;
         a.Size = 1 << 25;
         a.Flags |= TMpqArchive::FileSingleUnit;
         return a;
       },
       "past the end"},
      {"a 60 MiB claim: its sector table would lie past the end",
       [&] { return OneSector("\x02" + Deflate(text), 60u << 20); }, "sector table lies past the end"},
      {"decompression bomb: a sector inflating past its size",
       [&] { return Bomb(1 << 22); }, "more than its size"},
      {"bzip2 bomb: 255 sectors of 16 MiB each, a few bytes stored",
       [&] {
         THostileArchive a = OneSector("\x10" + std::string(40, 'B'), 255u << 24);
         a.SectorShift = 15;
         return a;
       },
       "more than the 64 MiB"},
      {"a sector claiming more than 1032 times its stored size",
       [&] {
         THostileArchive a = OneSector("\x10" + std::string(40, 'B'), 1u << 24);
         a.SectorShift = 15;
         return a;
       },
       "more than 1032 times its size"},
      {"a sector giving fewer bytes than its size",
       [&] { return OneSector("\x02" + Deflate(text), static_cast<std::uint32_t>(text.size()) + 10); }, "fewer bytes"},
      {"sectors out of order",
       [&] {
         THostileArchive a = OneSector("\x02" + Deflate(text), 2048);
         a.Stored = Words({12, 4, 12}) + "\x02" + Deflate(text);
         return a;
       },
       "out of order"},
      {"sector stored larger than the sector",
       [&] {
         THostileArchive a = OneSector(std::string(200, 'x'), 100);
         return a;
       },
       "larger than the sector"},
      {"sectors past the end",
       [&] {
         THostileArchive a = OneSector("\x02" + Deflate(text), static_cast<std::uint32_t>(text.size()));
         PutWord(a.Stored, 4, 1 << 30);
         return a;
       },
       "past the end"},
      {"an unknown compression", [&] { return OneSector("\x01" + text.substr(0, 20), static_cast<std::uint32_t>(text.size())); },
       "compression this reader does not know"},
      {"damaged zlib data", [&] { return OneSector("\x02garbage", static_cast<std::uint32_t>(text.size())); }, "zlib data"},
      {"implode referring before its start",
       [&] {
         // One literal, then a copy from further back than that.
         return OneSector(std::string("\x08\x00\x04\x00\x02\x00\x00\x00\x00", 9), 50);
       },
       "before its start"},
      {"sector size beyond the largest",
       [&] {
         THostileArchive a;
         a.Stored = text;
         a.Size = static_cast<std::uint32_t>(text.size());
         a.SectorShift = 40;
         return a;
       },
       "sector size is too large"},
  };
  for (const THostileCase& c : cases) {
    std::string bytes;
    const std::string error = ReadError(c.Make().Build(), "war3map.j", &bytes);
    if (*c.Error == '\0') {
      EXPECT_EQ(error, "") << c.Label;
    } else {
      EXPECT_NE(error.find(c.Error), std::string::npos) << c.Label << ": " << error;
    }
  }
}

#if VORLANE_TEST_BZIP2
// The bomb of real bzip2 streams: sectors of 16 MiB, each stream of 16 MiB
// of blanks a few dozen bytes long. Four of them (64 MiB, the most a script
// may claim) are refused at the first sector, before it is unpacked; 255 of
// them (4 GB) on the claim alone.
TEST(HostileArchives, Bzip2BombIsRefusedBeforeItIsUnpacked) {
  const std::string blanks(std::size_t{1} << 24, ' ');
  std::string stream(1 << 16, '\0');
  unsigned int length = static_cast<unsigned int>(stream.size());
  ASSERT_EQ(BZ2_bzBuffToBuffCompress(stream.data(), &length, const_cast<char*>(blanks.data()),
                                     static_cast<unsigned int>(blanks.size()), 9, 0, 0),
            BZ_OK);
  stream = "\x10" + stream.substr(0, length);
  for (std::uint32_t sectors : {4u, 255u}) {
    SCOPED_TRACE(sectors);
    THostileArchive a;
    std::string table, data;
    std::uint32_t at = (sectors + 1) * 4;
    for (std::uint32_t i = 0; i <= sectors; ++i) table += Words({at + i * static_cast<std::uint32_t>(stream.size())});
    for (std::uint32_t i = 0; i < sectors; ++i) data += stream;
    a.Stored = table + data;
    a.Size = static_cast<std::uint32_t>((std::uint64_t{sectors} << 24) - 1);
    a.Flags |= TMpqArchive::FileCompress;
    a.SectorShift = 15;
    const std::string error = ReadError(a.Build(), "war3map.j");
    EXPECT_NE(error.find(sectors == 4 ? "more than 1032 times its size" : "more than the 64 MiB"), std::string::npos)
        << error;
  }
}
#endif

TEST(HostileArchives, HeaderOnlyAtMultiplesOf512) {
  THostileArchive a;
  a.Stored = "x";
  a.Size = 1;
  const std::string archive = a.Build();
  EXPECT_EQ(ReadError(std::string(512, '\0') + archive, "war3map.j"), "");
  EXPECT_EQ(ReadError(std::string(1536, 'u') + archive, "war3map.j"), "");
  EXPECT_EQ(ReadError(std::string(100, '\0') + archive, "war3map.j"), "no header");
  EXPECT_EQ(ReadError(archive.substr(0, 31), "war3map.j"), "no header");
  // The search stops at 16 MiB: a header after that is not looked for.
  EXPECT_EQ(ReadError(std::string((16 << 20) - 512, 'u') + archive, "war3map.j"), "");
  EXPECT_EQ(ReadError(std::string(16 << 20, 'u') + archive, "war3map.j"), "no header");
}

// --- implode ---------------------------------------------------------------

TEST(Explode, KnownStreamsAndBadOnes) {
  struct TCase {
    std::string In;
    std::size_t Limit;
    const char* Out;    // null: an error is expected
    const char* Error;  // a part of it
  } cases[] = {
      // A public example of the format: binary literals, 1024-byte dictionary.
      {std::string("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8), 100, "AIAIAIAIAIAIA", nullptr},
      // The same, cut short by a full output.
      {std::string("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8), 5, "AIAIA", nullptr},
      {std::string("\x00\x04\x82\x24\x25", 5), 100, nullptr, "ends early"},
      {std::string("\x02\x04", 2), 100, nullptr, "literal mode"},
      {std::string("\x00\x07", 2), 100, nullptr, "dictionary size"},
      {std::string("\x00", 1), 100, nullptr, "before its header"},
      {std::string("\x00\x04\x00\x02\x00\x00\x00\x00", 8), 100, nullptr, "before its start"},
  };
  for (const TCase& c : cases) {
    std::string out = "prefix";
    const char* error = Explode(c.In, out, c.Limit);
    if (c.Out) {
      EXPECT_EQ(error, nullptr);
      EXPECT_EQ(out, std::string("prefix") + c.Out);
    } else {
      ASSERT_NE(error, nullptr) << c.Error;
      EXPECT_NE(std::string(error).find(c.Error), std::string::npos) << error;
    }
  }
}

// --- maps through the executable -------------------------------------------

TEST(MapInput, MapChecksLikeItsScriptUnderItsName) {
  const fs::path dir = MakeTempDir("vorlane-map");
  fs::copy_file(ArchiveData / "zlib-adjusted-1024.w3x", dir / "map.w3x");
  fs::copy_file(ArchiveData / "script.j", dir / "script.j");
  for (const char* format : {"--format=text", "--format=gcc"}) {
    const TRunResult map = RunVorlane({format, "map.w3x"}, dir);
    const TRunResult script = RunVorlane({format, "script.j"}, dir);
    std::string expected = script.Stdout;
    for (std::size_t at = 0; (at = expected.find("script.j", at)) != std::string::npos;) expected.replace(at, 8, "map.w3x");
    EXPECT_EQ(map.Stdout, expected) << format;
    EXPECT_EQ(map.Status, script.Status);
  }
  const TRunResult json = RunVorlane({"--format=json", "map.w3x"}, dir);
  EXPECT_NE(json.Stdout.find("{\"name\":\"map.w3x\",\"inner\":\"war3map.j\",\"diagnostics\":["), std::string::npos)
      << json.Stdout;
  const TRunResult sarif = RunVorlane({"--format=sarif", "map.w3x"}, dir);
  EXPECT_NE(sarif.Stdout.find("\"artifactLocation\":{\"uri\":\"map.w3x\",\"uriBaseId\":\"%SRCROOT%\","
                              "\"properties\":{\"archiveMember\":\"war3map.j\"}}"),
            std::string::npos)
      << sarif.Stdout;
  std::error_code ignored;  // under Wine a folder just used may not go at once
  fs::remove_all(dir, ignored);
}

TEST(MapInput, BadMapsFailAndTheRunGoesOn) {
  const fs::path dir = MakeTempDir("vorlane-badmap");
  THostileArchive lua;
  lua.Name = "war3map.lua";
  lua.Stored = "print(1)";
  lua.Size = 8;
  WriteAll(dir / "lua.w3x", lua.Build());
  THostileArchive empty;
  empty.Name = "war3map.w3e";
  WriteAll(dir / "none.w3x", empty.Build());
  WriteAll(dir / "bomb.w3x", Bomb(1 << 20).Build());
  WriteAll(dir / "ok.j", "globals\nendglobals\n");
  const TRunResult run = RunVorlane({"lua.w3x", "none.w3x", "bomb.w3x", "ok.j"}, dir);
  const std::string full = Utf8(dir);
  const char separator = static_cast<char>(fs::path::preferred_separator);
  EXPECT_EQ(run.Stdout,
            "lua.w3x:1: ENoScript: Map \"" + full + separator + "lua.w3x\" has its script in Lua (war3map.lua), not in JASS\n"
            "lua.w3x failed with 1 error\n"
            "none.w3x:1: ENoScript: Map \"" + full + separator + "none.w3x\" holds no script (war3map.j)\n"
            "none.w3x failed with 1 error\n"
            "bomb.w3x:1: EArchiveError: Cannot read map \"" + full + separator +
                "bomb.w3x\": war3map.j: the zlib data decompresses to more than its size\n"
            "bomb.w3x failed with 1 error\n"
            "Parse successful:        2 lines: ok.j\n"
            "Parse failed: 3 errors total\n");
  EXPECT_EQ(run.Status, 255);
  std::error_code ignored;  // under Wine a folder just used may not go at once
  fs::remove_all(dir, ignored);
}

// A map's data out of a hostile archive: one note on the file, never more
// memory than the data gives; json says why with the map's failure.
TEST(MapInput, HostileMapDataIsANote) {
  const fs::path dir = MakeTempDir("vorlane-hostiledata");
  THostileArchive bomb = Bomb(1 << 20);
  bomb.Name = "war3map.w3i";
  WriteAll(dir / "bomb.w3x", bomb.Build());
  THostileArchive claim;
  claim.Name = "war3map.w3i";
  claim.Stored = "tiny";
  claim.Size = 0xFFFFFF00;  // 4 GB claimed: refused before anything is read
  claim.Flags |= TMpqArchive::FileCompress;
  WriteAll(dir / "claim.w3x", claim.Build());
  const std::pair<const char*, const char*> cases[] = {
      {"bomb.w3x", "war3map.w3i: the zlib data decompresses to more than its size"},
      {"claim.w3x", "war3map.w3i: it is 4294967040 bytes, more than 64 MiB"}};
  for (const auto& [map, note] : cases) {
    TMapData data(Utf8(dir / map));
    const TMapFacts& facts = data.Facts(AllMapParts);
    ASSERT_EQ(facts.Notes.size(), 1u) << map;
    EXPECT_EQ(facts.Notes[0].Text(), note);
    EXPECT_FALSE(facts.Info.has_value());
    EXPECT_TRUE(facts.Files && facts.Files->Holds("WAR3MAP.W3I"));
    const TRunResult json = RunVorlane({"--format=json", map}, dir);
    EXPECT_NE(json.Stdout.find(std::string(",\"map\":{\"note\":\"") + note + "\"}}"), std::string::npos) << json.Stdout;
    EXPECT_NE(json.Stdout.find("\"kind\":\"ENoScript\""), std::string::npos);
  }
  std::error_code ignored;  // under Wine a folder just used may not go at once
  fs::remove_all(dir, ignored);
}

// A file with a zero byte in its first bytes but no archive header is
// checked as a text, up to that zero byte, as before.
TEST(MapInput, OtherBinaryFilesAreTextsAsBefore) {
  const fs::path dir = MakeTempDir("vorlane-binary");
  std::string bytes = "globals\nendglobals\n";
  bytes += std::string(3, '\0') + "MPQ\x1A" + std::string(2000, 'x');
  WriteAll(dir / "binary.j", bytes);
  const TRunResult run = RunVorlane({"binary.j"}, dir);
  EXPECT_EQ(run.Stdout, "Parse successful:        2 lines: binary.j\nParse successful:        2 lines: <total>\n");
  EXPECT_EQ(run.Status, 0);
  std::error_code ignored;  // under Wine a folder just used may not go at once
  fs::remove_all(dir, ignored);
}

}  // namespace
