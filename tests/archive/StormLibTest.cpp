// The archive reader against StormLib: archives in every form StormLib
// writes, the fixtures the Windows tests read, and the real maps, each read
// by both and compared byte for byte; the map checked by vorlane against its
// script extracted by StormLib.
#include <gtest/gtest.h>

#include <StormLib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <cstdlib>
#include <random>

#include "RunVorlane.h"
#include "TempDir.h"
#include "archive/ArchiveBytes.h"
#include "archive/MpqArchive.h"
#include "archive/StormLibArchives.h"
#include "MapDataSamples.h"
#include "mapdata/MapFacts.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Equal bytes, or where the first difference is (never the whole text).
::testing::AssertionResult SameBytes(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << ours.size() << " and " << theirs.size()
                                       << ", first difference at byte " << at;
}

// The member as this reader reads it out of the archive's bytes.
std::string OurRead(const std::string& archiveBytes, const std::string& member) {
  TMemoryArchiveBytes bytes(archiveBytes);
  const auto header = FindMpqHeader(bytes);
  if (!header) throw TArchiveError("no header");
  TMpqArchive archive(bytes, *header);
  return archive.Read(member);
}

// A script, then bytes no compression shrinks (so compressed files hold
// stored sectors too), then the script again.
std::string MixedContent() {
  std::string content = SampleScript(6000);
  std::mt19937 random(7);
  for (int i = 0; i < 1500; ++i) content += static_cast<char>(random() % 255 + 1);
  return content + SampleScript(3000);
}

class StormLibForms : public ::testing::TestWithParam<TArchiveForm> {};

TEST_P(StormLibForms, ReaderGivesTheBytesStormLibReads) {
  const TArchiveForm& form = GetParam();
  const fs::path dir = MakeTempDir("vorlane-stormlib");
  for (const std::string& content : {SampleScript(9000), MixedContent(), std::string("x"), std::string()}) {
    const std::string path = (dir / "map.w3x").string();
    ASSERT_EQ(WriteArchive(path, form, content), "");
    std::string theirs;
    ASSERT_TRUE(StormLibRead(path, form.Member, theirs)) << form.Label;
    ASSERT_TRUE(SameBytes(theirs, content)) << form.Label;
    std::string ours;
    try {
      ours = OurRead(ReadAll(path), form.Member);
    } catch (const TArchiveError& error) {
      FAIL() << form.Label << ": " << error.Message;
    }
    EXPECT_TRUE(SameBytes(ours, theirs)) << form.Label << " with " << content.size() << " bytes";
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, StormLibForms, ::testing::ValuesIn(AllArchiveForms()),
                         [](const auto& info) {
                           std::string name = info.param.Label;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The fixtures in tests/archive/data, which the Windows build reads under
// Wine: StormLib reads in them what their expected files hold.
TEST(StormLibFixtures, StormLibReadsWhatTheFixturesExpect) {
  const fs::path data = fs::path(VORLANE_TEST_DATA) / "archive" / "data";
  std::ifstream manifest(data / "manifest.txt");
  ASSERT_TRUE(manifest) << "no manifest in " << data;
  std::string archive, member, expected;
  int count = 0;
  while (manifest >> archive >> member >> expected) {
    std::string theirs;
    ASSERT_TRUE(StormLibRead((data / archive).string(), member, theirs)) << archive;
    EXPECT_TRUE(SameBytes(theirs, ReadAll(data / expected))) << archive;
    ++count;
  }
  EXPECT_GT(count, 0);
}

// A checked map prints what its script, extracted, prints, under the map's name.
std::string Renamed(std::string output, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = output.find(from, at)) != std::string::npos; at += to.size()) output.replace(at, from.size(), to);
  return output;
}

TEST(StormLibMaps, MapChecksLikeItsExtractedScript) {
  const fs::path maps = VORLANE_MAPS_DIR;
  if (!fs::exists(maps / "example.w3x")) GTEST_SKIP()
        << "no real maps in " << maps << " (looked in ../shared/maps beside the source tree; -DVORLANE_MAPS_DIR=DIR names another folder)";
  const fs::path dir = MakeTempDir("vorlane-maps");
  // What each map's war3map.w3i says (read here from its bytes by hand),
  // which json adds to the map's file object.
  const std::map<std::string, std::string> described = {
      {"ai-test.w3m", R"(,"map":{"w3iFormat":31,"editorVersion":6115,"gameVersion":"1.36.1.20719","scriptLanguage":"jass"})"},
      {"example.w3x", R"(,"map":{"w3iFormat":31,"editorVersion":6111,"gameVersion":"1.32.8.15801","scriptLanguage":"jass"})"}};
  for (const char* name : {"ai-test.w3m", "example.w3x"}) {
    const std::string map = (maps / name).string();
    std::string theirs;
    ASSERT_TRUE(StormLibRead(map, "war3map.j", theirs)) << name;
    EXPECT_TRUE(SameBytes(OurRead(ReadAll(map), "war3map.j"), theirs)) << name;
    WriteAll(dir / "extracted.j", theirs);
    fs::copy_file(map, dir / name, fs::copy_options::overwrite_existing);
    const std::string common = (maps / "scripts" / "common.j").string();
    const std::string blizzard = (maps / "scripts" / "Blizzard.j").string();
    for (const char* format : {"--format=text", "--format=json"}) {
      const TRunResult fromMap = RunVorlane({format, common, blizzard, name}, dir);
      const TRunResult fromScript = RunVorlane({format, common, blizzard, "extracted.j"}, dir);
      EXPECT_EQ(fromMap.Status, fromScript.Status) << name;
      std::string expected = Renamed(fromScript.Stdout, "\"extracted.j\"", std::string("\"") + name + "\",\"inner\":\"war3map.j\"");
      expected = Renamed(expected, "extracted.j", name);
      std::string got = fromMap.Stdout;
      if (std::string(format) == "--format=json") {
        // The map's object ends with what the map says of itself.
        const std::size_t at = got.find(",\"map\":");
        ASSERT_NE(at, std::string::npos) << got;
        const std::size_t end = got.find('}', at) + 1;
        EXPECT_EQ(got.substr(at, end - at), described.at(name));
        got.erase(at, end - at);
      }
      EXPECT_EQ(got, expected) << name << " " << format;
    }
  }
  fs::remove_all(dir);
}

// A map that carries its own natives: they are checked in place of the
// command line's file of that name, and the report says so.
TEST(StormLibMaps, MapNativesReplaceTheCommandLinesOnes) {
  const fs::path dir = MakeTempDir("vorlane-natives");
  TArchiveForm form;
  form.Flags = MPQ_FILE_COMPRESS;
  form.Compression = MPQ_COMPRESSION_ZLIB;
  const std::string natives = "type widget extends handle\nnative MapOnly takes nothing returns widget\n";
  ASSERT_EQ(WriteArchive((dir / "map.w3x").string(), form,
                         "function main takes nothing returns nothing\n    call MapOnly()\nendfunction\n", natives),
            "");
  WriteAll(dir / "common.j", "type unit extends handle\n");
  TRunResult run = RunVorlane({"common.j", "map.w3x"}, dir);
  EXPECT_EQ(run.Stdout,
            "map.w3x(scripts\\common.j): note: checked in place of common.j\n"
            "Parse successful:        2 lines: map.w3x(scripts\\common.j)\n"
            "Parse successful:        3 lines: map.w3x\n"
            "Parse successful:        5 lines: <total>\n");
  EXPECT_EQ(run.Status, 0);
  // Without natives on the command line, the map's own come first.
  run = RunVorlane({"map.w3x"}, dir);
  EXPECT_EQ(run.Stdout,
            "Parse successful:        2 lines: map.w3x(scripts\\common.j)\n"
            "Parse successful:        3 lines: map.w3x\n"
            "Parse successful:        5 lines: <total>\n");
  // Each format says so in its own way.
  run = RunVorlane({"--format=gcc", "common.j", "map.w3x"}, dir);
  EXPECT_EQ(run.Stdout.substr(0, run.Stdout.find('\n')), "map.w3x(scripts\\common.j): note: checked in place of common.j");
  run = RunVorlane({"--format=github", "common.j", "map.w3x"}, dir);
  EXPECT_EQ(run.Stdout.substr(0, run.Stdout.find('\n')),
            "::notice title=map-natives::map.w3x(scripts\\common.j) is checked in place of common.j");
  run = RunVorlane({"--format=json", "common.j", "map.w3x"}, dir);
  EXPECT_NE(run.Stdout.find("{\"name\":\"map.w3x(scripts\\\\common.j)\",\"inner\":\"scripts\\\\common.j\","
                            "\"replaces\":\"common.j\",\"diagnostics\":[]"),
            std::string::npos)
      << run.Stdout;
  // SARIF: the note does not make the run unsuccessful, and the log passes
  // the SARIF maintainers' validator when it is installed.
  run = RunVorlane({"--format=sarif", "common.j", "map.w3x"}, dir);
  EXPECT_NE(run.Stdout.find("\"executionSuccessful\":true"), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find("\"level\":\"note\""), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find("{\"uri\":\"map.w3x\",\"uriBaseId\":\"%SRCROOT%\",\"properties\":{\"archiveMember\":\"scripts\\\\common.j\"}}"),
            std::string::npos)
      << run.Stdout;
  const fs::path tool = VORLANE_SARIF_MULTITOOL;
  if (fs::exists(tool)) {
    WriteAll(dir / "faulty.j", "function f takes nothing returns nothing\n    call Missing()\nendfunction\n");
    run = RunVorlane({"--format=sarif", "common.j", "map.w3x", "faulty.j"}, dir);
    WriteAll(dir / "out.sarif", run.Stdout);
    const std::string command = "cd '" + dir.string() + "' && '" + tool.string() +
                                "' validate out.sarif --output validation.sarif --log ForceOverwrite --level Error"
                                " > validator.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(dir / "validator.txt");
    std::size_t errors = 0;
    // The parsed log must outlive the loop: a temporary's member would not.
    const nlohmann::json validation = nlohmann::json::parse(ReadAll(dir / "validation.sarif"));
    for (const auto& result : validation["runs"][0]["results"])
      if (result.value("level", "warning") == "error") ++errors;
    EXPECT_EQ(errors, 0u) << ReadAll(dir / "validator.txt");
  }
  fs::remove_all(dir);
}

// --- map folders and the map's data ------------------------------------------

// Writes the files (names inside the map) into a folder, '\\' as '/'.
void WriteFolder(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  for (auto [name, bytes] : files) {
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::create_directories((folder / name).parent_path());
    WriteAll(folder / name, bytes);
  }
}

// A map saved as a folder checks as the archive it was saved from: the same
// report, byte for byte, in every format that says something of the map.
TEST(StormLibMaps, AFolderChecksLikeTheArchiveItWasSavedFrom) {
  const fs::path maps = VORLANE_MAPS_DIR;
  if (!fs::exists(maps / "example.w3x")) GTEST_SKIP() << "no real maps in " << maps;
  const std::string common = (maps / "scripts" / "reforged-common.j").string();
  const std::string blizzard = (maps / "scripts" / "reforged-blizzard.j").string();
  for (const char* name : {"ai-test.w3m", "example.w3x"}) {
    const fs::path dir = MakeTempDir("vorlane-folder");
    const std::vector<std::pair<std::string, std::string>> files = StormLibFiles((maps / name).string());
    ASSERT_GT(files.size(), 10u) << name;
    fs::copy_file(maps / name, dir / name);
    std::vector<TRunResult> fromArchive;
    for (const char* format : {"--format=text", "--format=json", "--format=sarif"})
      fromArchive.push_back(RunVorlane({format, common, blizzard, name}, dir));
    TMapData archiveData((dir / name).string());
    const std::string archiveFacts = FactsText(archiveData.Facts(AllMapParts));
    const std::vector<std::string> archiveNames = archiveData.Facts(AllMapParts).Files->Names();
    fs::remove(dir / name);
    WriteFolder(dir / name, files);
    int i = 0;
    for (const char* format : {"--format=text", "--format=json", "--format=sarif"}) {
      const TRunResult fromFolder = RunVorlane({format, common, blizzard, name}, dir);
      EXPECT_EQ(fromFolder.Stdout, fromArchive[i].Stdout) << name << " " << format;
      EXPECT_EQ(fromFolder.Status, fromArchive[i].Status) << name << " " << format;
      ++i;
    }
    TMapData folderData((dir / name).string());
    EXPECT_EQ(FactsText(folderData.Facts(AllMapParts)), archiveFacts) << name;
    // The archive's list file names every file: the same names.
    EXPECT_EQ(folderData.Facts(AllMapParts).Files->Names(), archiveNames) << name;
    fs::remove_all(dir);
  }
}

// An archive's data read in every form StormLib writes it, protected (no
// list file) too: the facts of the same files saved as a folder, and names
// found without the list file.
TEST(StormLibMapData, EveryFormGivesTheFolderFacts) {
  const fs::path dir = MakeTempDir("vorlane-mapdata");
  const auto files = MapDataSampleFiles();
  WriteFolder(dir / "folder.w3x", files);
  TMapData folder((dir / "folder.w3x").string());
  const std::string expected = FactsText(folder.Facts(AllMapParts));
  ASSERT_NE(expected.find("object"), std::string::npos) << expected;
  for (const TArchiveForm& form : AllArchiveForms()) {
    if (form.UserData || form.Member != "war3map.j") continue;
    SCOPED_TRACE(form.Label);
    const std::string path = (dir / (form.Label + ".w3x")).string();
    ASSERT_EQ(WriteArchiveFiles(path, form, files), "");
    TMapData archive(path);
    const TMapFacts& facts = archive.Facts(AllMapParts);
    EXPECT_EQ(FactsText(facts), expected);
    ASSERT_TRUE(facts.Files);
    for (const auto& [name, bytes] : files) EXPECT_TRUE(facts.Files->Holds(name)) << name;
    EXPECT_FALSE(facts.Files->Holds("Listed\\But\\Missing.mdx"));
    if (!form.ListFile) {
      // Without a list file the names are those war3map.imp gives.
      EXPECT_EQ(facts.Files->Names(), std::vector<std::string>{"war3mapImported\\Icon.blp"});
    }
  }
  fs::remove_all(dir);
}

}  // namespace
