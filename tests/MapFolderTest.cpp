// Maps saved as folders, through the executable: they check as the archive
// they were saved from, and hostile folders (link loops, links to devices,
// pipes in a file's place) never hold the run up. And the map's data read
// out of a protected archive (tests/archive/data/mapdata.w3x, written by
// StormLib without a list file) on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "MapDataSamples.h"
#include "RunVorlane.h"
#include "TempDir.h"
#include "mapdata/MapFacts.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

const fs::path ArchiveData = fs::path(VORLANE_TEST_DATA) / "archive" / "data";

void WriteFolder(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  for (auto [name, bytes] : files) {
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::create_directories((folder / PathFromUtf8(name)).parent_path());
    std::ofstream(folder / PathFromUtf8(name), std::ios::binary) << bytes;
  }
}

const char* const Formats[] = {"--format=text", "--format=gcc", "--format=github", "--format=json", "--format=sarif"};

// The protected fixture and the same files saved as a folder: the same
// facts, the same report in every format.
TEST(MapFolder, ChecksLikeTheArchiveOfTheSameFiles) {
  const fs::path dir = MakeTempDir("vorlane-mapfolder");
  fs::create_directories(dir / "archive");
  fs::copy_file(ArchiveData / "mapdata.w3x", dir / "archive" / "map.w3x");
  WriteFolder(dir / "folder" / "map.w3x", MapDataSampleFiles());
  std::ofstream(dir / "archive" / "natives.j") << "native Print takes string s returns nothing\n";
  fs::copy_file(dir / "archive" / "natives.j", dir / "folder" / "natives.j");
  for (const char* format : Formats) {
    const TRunResult archive = RunVorlane({format, "natives.j", "map.w3x"}, dir / "archive");
    const TRunResult folder = RunVorlane({format, "natives.j", "map.w3x"}, dir / "folder");
    std::string expected = archive.Stdout;
    // sarif names the folder it ran in.
    const std::string archiveUri = "archive/", folderUri = "folder/";
    for (std::size_t at = 0; (at = expected.find(archiveUri, at)) != std::string::npos; at += folderUri.size())
      expected.replace(at, archiveUri.size(), folderUri);
    EXPECT_EQ(folder.Stdout, expected) << format;
    EXPECT_EQ(folder.Status, archive.Status) << format;
  }
  // What json says of the map, from its war3map.w3i.
  const TRunResult json = RunVorlane({"--format=json", "natives.j", "map.w3x"}, dir / "folder");
  EXPECT_NE(json.Stdout.find(R"("map":{"w3iFormat":31,"editorVersion":6111,"gameVersion":"1.32.8.15801","scriptLanguage":"jass"})"),
            std::string::npos)
      << json.Stdout;
  TMapData archive(Utf8(dir / "archive" / "map.w3x")), folder(Utf8(dir / "folder" / "map.w3x"));
  const TMapFacts& archiveFacts = archive.Facts(AllMapParts);
  EXPECT_EQ(FactsText(archiveFacts), FactsText(folder.Facts(AllMapParts)));
  EXPECT_NE(FactsText(archiveFacts).find("string 1 Fireball"), std::string::npos);
  // No list file: every file found by its name all the same.
  for (const auto& [name, bytes] : MapDataSampleFiles()) EXPECT_TRUE(archiveFacts.Files->Holds(name)) << name;
  std::error_code ignored;  // under Wine a folder just used may not go at once
  fs::remove_all(dir, ignored);
}

#ifndef _WIN32
// A map folder whose files are links in loops, links to devices or pipes:
// they are no files of the map, the run ends at once, and the script is
// still checked when there is one.
TEST(MapFolder, HostileFoldersDoNotHoldTheRunUp) {
  const fs::path dir = MakeTempDir("vorlane-hostile");
  fs::create_directories(dir / "pipe.w3x" / "scripts");
  ASSERT_EQ(mkfifo((dir / "pipe.w3x" / "war3map.j").c_str(), 0600), 0);
  fs::create_directories(dir / "links.w3x");
  fs::create_symlink("war3map.j", dir / "links.w3x" / "war3map.j");
  fs::create_directory_symlink("..", dir / "links.w3x" / "scripts");
  fs::create_directories(dir / "data.w3x" / "scripts");
  std::ofstream(dir / "data.w3x" / "war3map.j") << "globals\n    integer x = 1\nendglobals\n";
  fs::create_symlink("/dev/zero", dir / "data.w3x" / "war3map.w3i");
  fs::create_symlink("/dev/urandom", dir / "data.w3x" / "scripts" / "common.j");
  ASSERT_EQ(mkfifo((dir / "data.w3x" / "war3map.wts").c_str(), 0600), 0);
  const TRunResult run = RunVorlane({"--format=json", "pipe.w3x", "links.w3x", "data.w3x"}, dir, TStdout::Capture, 20);
  EXPECT_FALSE(run.TimedOut);
  const std::string full = Utf8(dir);
  EXPECT_NE(run.Stdout.find("Map \\\"" + full + "/pipe.w3x\\\" holds no script (war3map.j)"), std::string::npos)
      << run.Stdout;
  EXPECT_NE(run.Stdout.find("Map \\\"" + full + "/links.w3x\\\" holds no script (war3map.j)"), std::string::npos);
  EXPECT_NE(run.Stdout.find(R"({"name":"data.w3x","inner":"war3map.j","diagnostics":[],"failure":null,"lines":3,"errors":0,)"
                            R"("map":{"note":"war3map.w3i: the map holds none"}})"),
            std::string::npos)
      << run.Stdout;
  EXPECT_EQ(run.Status, 255);
  fs::remove_all(dir);
}
#endif

}  // namespace
