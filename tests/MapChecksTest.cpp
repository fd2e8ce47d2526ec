// The map checks (unknown-trigstr, unknown-object-id, missing-import): a
// table of literals that must warn and must not per rule, checked through a
// checker on a small map folder; what the checks read of the map and when;
// the answers read from the start of a part's files against the part read
// whole; and the real maps, which must be quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MapDataSamples.h"
#include "TempDir.h"
#include "archive/MapInputs.h"
#include "check/Checker.h"
#include "documents/DiagnosticCodes.h"
#include "documents/Rules.h"
#include "mapdata/MapBytes.h"
#include "mapdata/MapChecks.h"
#include "mapdata/MapFacts.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A map folder of the test's own, removed after it.
struct TFolderMap {
  fs::path Root;
  explicit TFolderMap(const std::string& name) : Root(MakeTempDir("vorlane-mapchecks") / name) {
    fs::create_directories(Root);
  }
  ~TFolderMap() { fs::remove_all(Root.parent_path()); }
  void Put(const std::string& name, const std::string& bytes) const { WriteFile(Root / PathFromUtf8(name), bytes); }
  std::string Path() const { return Utf8(Root); }
};

// The map of the table: strings 1 and 7, the abilities 'A000' and 'AHfs'
// (a game object the map changes), the units 'h00F' and 'hfoo', and three
// imported files.
void PutTableMap(const TFolderMap& map) {
  map.Put("war3map.wts", "STRING 1\n{\nFireball\n}\nSTRING 7\n{\nSeven\n}\n");
  map.Put("war3map.w3a", ObjectFileBytes(2, true, "anam", {{"AHfs", "", ""}}, {{"AHbz", "A000", "Frost"}}));
  map.Put("war3map.w3u", ObjectFileBytes(1, false, "unam", {}, {{"hfoo", "h00F", ""}}));
  map.Put("war3mapImported/Glow.mdx", "MDLX");
  map.Put("war3mapImported/Sub/Icon.blp", "BLP1");
  map.Put("war3mapImported/Model.mdx", "MDLX");
}

// Collects the map rules' diagnostics of each input, "line: message".
class TMapRuleSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override {
    Note = std::string(file.Note);
    if (!file.Document) return;
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next)
      if (DiagnosticKindInfo(error->Kind).MapRule)
        Lines.push_back(std::to_string(error->Line + 1) + ": " + ErrorMessage(*error));
  }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
  std::vector<std::string> Lines;
  std::string Note;
};

TRuleSettings Selected(const char* rules) {
  TRuleSettings settings;
  std::string error;
  EXPECT_TRUE(ApplyRuleList(settings, TRuleAction::Select, rules, error)) << error;
  return settings;
}

// Checks a script as the map's (given in memory) with the map checks on
// `data`; answers the sink.
TMapRuleSink CheckAsMapScript(TMapData& data, const std::string& script, const TRuleSettings& rules) {
  TMapChecks checks(data);
  TCheckInput input{data.Path(), &script};
  input.Literals = &checks;
  TMapRuleSink sink;
  TChecker checker;
  checker.CheckInputs({input}, sink, rules);
  return sink;
}

TEST(MapChecks, LiteralsThatWarnAndThatDoNot) {
  struct TCase {
    const char* Type;
    const char* Literal;
    std::string Expected;  // empty: no map rule reports it
  };
  const std::string noId = "No object of the map has the id ";
  const std::string noFile = "The map holds no file ";
  auto trigstr = [](const std::string& reference, const std::string& number) {
    return "\"" + reference + "\" names trigger string " + number + ", which the map's war3map.wts does not define";
  };
  const TCase cases[] = {
      // Trigger strings by the game's rules: leading zeros, what follows
      // the digits, no digits or a minus for string 0, the prefix in capitals.
      {"string", R"("TRIGSTR_1")", ""},
      {"string", R"("TRIGSTR_007")", ""},
      {"string", R"("TRIGSTR_7abc")", ""},
      {"string", R"("TRIGSTR_2")", trigstr("TRIGSTR_2", "2")},
      {"string", R"("TRIGSTR_0012 and more")", trigstr("TRIGSTR_0012", "12")},
      {"string", R"("TRIGSTR_")", trigstr("TRIGSTR_", "0")},
      {"string", R"("TRIGSTR_-5")", trigstr("TRIGSTR_-5", "0")},
      {"string", R"("TRIGSTR_99999999999")", trigstr("TRIGSTR_99999999999", "4294967295")},
      {"string", R"("trigstr_2")", ""},
      {"string", R"(" TRIGSTR_2")", ""},
      // Ids of the custom shape; the game's own ids are not judged; a case
      // variant of a defined id says which.
      {"integer", "'A000'", ""},
      {"integer", "'h00F'", ""},
      {"integer", "'A001'", noId + "'A001'"},
      {"integer", "'I01B'", noId + "'I01B'"},
      {"integer", "'a000'", noId + "'a000', but one has 'A000' (the game tells ids apart by case)"},
      {"integer", "'H00F'", noId + "'H00F', but one has 'h00F' (the game tells ids apart by case)"},
      {"integer", "'hfoo'", ""},
      {"integer", "'AHbz'", ""},
      {"integer", "'AHfs'", ""},
      {"integer", "'h00f'", ""},   // not of the shape: a lower-case letter after the digit
      {"integer", "'0A00'", ""},
      {"integer", "'A'", ""},
      // Import paths: "\\", a lone "\" and "/", any case; .mdl found as .mdx.
      {"string", R"("war3mapImported\\Glow.mdx")", ""},
      {"string", R"("WAR3MAPIMPORTED/glow.MDX")", ""},
      {"string", R"("war3mapImported\Glow.mdx")", ""},
      {"string", R"("war3mapImported\\Sub\\Icon.blp")", ""},
      {"string", R"("war3mapImported\\Model.mdl")", ""},
      {"string", R"("war3mapImported\\Glow.MDL")", ""},
      {"string", R"("war3mapImported\\Missing.mdx")", noFile + R"("war3mapImported\Missing.mdx")"},
      {"string", R"("war3mapImported/Sub/Missing.blp")", noFile + R"("war3mapImported\Sub\Missing.blp")"},
      {"string", R"("war3mapImported\\\\Glow.mdx")", noFile + R"("war3mapImported\\Glow.mdx")"},
      {"string", R"("war3mapImported\\Icon.mdl")", noFile + R"("war3mapImported\Icon.mdl")"},
      {"string", R"("war3mapImported\\")", ""},
      {"string", R"("war3mapImported")", ""},
      {"string", R"("war3mapImportedX\\Glow.mdx")", ""},
      {"string", R"("Abilities\\Spells\\Missing.mdl")", ""},
      // Part of a path joined with +: not judged.
      {"string", R"("war3mapImported\\Missing" + ".mdx")", ""},
      {"string", R"("x" + "war3mapImported\\Missing.mdx")", ""},
  };
  TFolderMap map("table.w3x");
  PutTableMap(map);
  TMapData data(map.Path());
  std::string script = "globals\n";
  std::vector<std::string> expected;
  int line = 1;
  for (const TCase& test : cases) {
    script += std::string(test.Type) + " v" + std::to_string(line) + " = " + test.Literal + "\n";
    ++line;
    if (!test.Expected.empty()) expected.push_back(std::to_string(line) + ": " + test.Expected);
  }
  script += "endglobals\n";
  const TMapRuleSink sink = CheckAsMapScript(data, script, Selected("map"));
  EXPECT_EQ(sink.Lines, expected);
  EXPECT_EQ(sink.Note, "");
}

// A rule that is off reads nothing of the map for its literals; the parts
// are read when the first literal needs them.
TEST(MapChecks, PartsAreReadWhenALiteralNeedsThem) {
  TFolderMap map("lazy.w3x");
  PutTableMap(map);
  const std::string script = "globals\nstring s = \"TRIGSTR_1\"\ninteger i = 'A000'\nstring p = \"war3mapImported\\\\Glow.mdx\"\nendglobals\n";
  {
    TMapData data(map.Path());
    CheckAsMapScript(data, script, Selected("unknown-trigstr"));
    EXPECT_EQ(data.Facts(0).Read & (MapObjectsPart | MapFilesPart), 0u);
  }
  {
    TMapData data(map.Path());
    CheckAsMapScript(data, "globals\nstring s = \"no literal of the map\"\nendglobals\n", Selected("map"));
    EXPECT_EQ(data.Facts(0).Read, 0u);
  }
  // No map rule on: no checks are attached to the map's script at all.
  TExpandedInputs expanded = ExpandMapInputs({map.Path()});
  ASSERT_EQ(expanded.MapScripts, std::vector<std::size_t>{0});
  TMapCheckRun run;
  run.Attach(expanded, TRuleSettings{});
  EXPECT_EQ(expanded.Inputs[0].Literals, nullptr);
  run.Attach(expanded, Selected("missing-import"));
  EXPECT_NE(expanded.Inputs[0].Literals, nullptr);
}

// A part that cannot be read skips its check and says so, once; a string
// found before the damage is known all the same.
TEST(MapChecks, AnUnreadablePartIsOneNote) {
  TFolderMap map("damaged.w3x");
  PutTableMap(map);
  std::string wts = "STRING 1\n{\nFireball\n}\n";
  while (wts.size() < (std::size_t{40} << 10)) wts += "// a comment line of the file, before its damaged block\n";
  wts += "STRING 3\n{\nno end";
  map.Put("war3map.wts", wts);
  map.Put("war3map.w3a", Int32(2) + Int32(0x7FFFFFFF));  // a count of billions
  {
    TMapData data(map.Path());
    const TMapRuleSink sink = CheckAsMapScript(data, "globals\nstring s = \"TRIGSTR_1\"\nendglobals\n", Selected("map"));
    EXPECT_TRUE(sink.Lines.empty());
    EXPECT_EQ(sink.Note, "");
  }
  TMapData data(map.Path());
  const TMapRuleSink sink = CheckAsMapScript(
      data, "globals\nstring s = \"TRIGSTR_2\"\nstring t = \"TRIGSTR_4\"\ninteger i = 'A001'\ninteger j = 'A002'\nendglobals\n",
      Selected("map"));
  EXPECT_TRUE(sink.Lines.empty());
  EXPECT_EQ(sink.Note,
            "cannot check unknown-trigstr: war3map.wts: string 3 has no end: the file ends before its \"}\"; "
            "cannot check unknown-object-id: war3map.w3a: it ends early, at byte 8");

  TMapData gone(map.Path() + "-gone.w3x");
  const TMapRuleSink none = CheckAsMapScript(gone, "globals\ninteger i = 'A001'\nendglobals\n", Selected("map"));
  EXPECT_EQ(none.Note.rfind("cannot check unknown-object-id: map: ", 0), 0u) << none.Note;
}

// DefinesString and DefinesObject, which read from the start of a file as
// far as they need, answer as the part read whole: on files of many pieces,
// with a number defined twice, and with ids of every kind.
TEST(MapChecks, AnswersFromTheStartOfAFileAreThoseOfTheWholeFile) {
  TFolderMap map("large.w3x");
  std::string wts;
  for (std::uint32_t number = 1; number <= 6000; ++number)
    if (number % 7) wts += "STRING " + std::to_string(number) + "\n{\nText of string " + std::to_string(number) + "\n}\n";
  wts += "STRING 14\n{\nA later definition of a number left out before\n}\n";
  map.Put("war3map.wts", wts);
  std::vector<TObjectSample> units, abilities;
  auto id = [](char kind, int n) {
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return std::string{kind, static_cast<char>('0' + n / 1296 % 10), digits[n / 36 % 36], digits[n % 36]};
  };
  for (int n = 0; n < 3000; n += 2) units.push_back({"hfoo", id('h', n), "A unit"});
  for (int n = 0; n < 500; n += 3) abilities.push_back({"AHbz", id('A', n), ""});
  map.Put("war3map.w3u", ObjectFileBytes(2, false, "unam", {{"hpea", "", ""}}, units));
  map.Put("war3map.w3a", ObjectFileBytes(3, true, "anam", {}, abilities));
  ASSERT_GT(wts.size(), std::size_t{150} << 10);  // many pieces of a folder's file

  TMapData whole(map.Path());
  const TMapFacts& facts = whole.Facts(MapStringsPart | MapObjectsPart);
  ASSERT_TRUE(facts.Strings && facts.Objects);
  auto expect = [](bool defined) { return defined ? TMapAnswer::Yes : TMapAnswer::No; };
  // Questions in an order that reads on and comes back.
  for (std::uint32_t number : {1u, 5999u, 7u, 14u, 6001u, 3u, 0u, 4200u})
    EXPECT_EQ(TMapData(map.Path()).DefinesString(number), expect(facts.Strings->Defines(number))) << number;
  TMapData lazy(map.Path());
  for (std::uint32_t number = 0; number <= 6001; number += 13)
    EXPECT_EQ(lazy.DefinesString(number), expect(facts.Strings->Defines(number))) << number;
  for (int n : {2998, 0, 1, 1500, 2999, 3001})
    EXPECT_EQ(TMapData(map.Path()).DefinesObject(RawId(id('h', n).c_str())), expect(facts.Objects->Defines(RawId(id('h', n).c_str()))))
        << n;
  TMapData objects(map.Path());
  for (int n = 0; n < 600; n += 5) {
    for (char kind : {'A', 'h', 'B'}) {
      const std::uint32_t raw = RawId(id(kind, n).c_str());
      EXPECT_EQ(objects.DefinesObject(raw), expect(facts.Objects->Defines(raw))) << id(kind, n);
    }
  }
  EXPECT_EQ(objects.DefinesObject(RawId("hpea")), TMapAnswer::Yes);  // a game object the map changes
}

// The real maps: every string and object the map defines is found by the
// questions, and their scripts are quiet under the map rules.
TEST(MapChecks, RealMapsAreQuiet) {
  const fs::path maps = VORLANE_MAPS_DIR;
  if (!fs::exists(maps / "example.w3x")) GTEST_SKIP() << "no real maps in " << maps;
  {
    TMapData whole(Utf8(maps / "example.w3x"));
    const TMapFacts& facts = whole.Facts(MapStringsPart | MapObjectsPart);
    ASSERT_TRUE(facts.Strings && facts.Objects);
    TMapData lazy(Utf8(maps / "example.w3x"));
    for (std::uint32_t number : facts.Strings->Numbers()) ASSERT_EQ(lazy.DefinesString(number), TMapAnswer::Yes) << number;
    EXPECT_EQ(lazy.DefinesString(99999), TMapAnswer::No);
    for (const TMapObject& object : facts.Objects->All())
      ASSERT_EQ(lazy.DefinesObject(object.Id), TMapAnswer::Yes) << object.Id;
    EXPECT_EQ(lazy.DefinesObject(RawId("A0ZZ")), TMapAnswer::No);
  }
  const fs::path scripts = maps / "scripts";
  for (const char* name : {"example.w3x", "ai-test.w3m"}) {
    SCOPED_TRACE(name);
    TExpandedInputs expanded =
        ExpandMapInputs({Utf8(scripts / "reforged-common.j"), Utf8(scripts / "reforged-blizzard.j"), Utf8(maps / name)});
    const TRuleSettings rules = Selected("map");
    TMapCheckRun run;
    run.Attach(expanded, rules);
    ASSERT_NE(expanded.Inputs.back().Literals, nullptr);
    TMapRuleSink sink;
    TChecker checker;
    checker.CheckInputs(expanded.Inputs, sink, rules);
    EXPECT_TRUE(sink.Lines.empty()) << sink.Lines.front();
    EXPECT_EQ(sink.Note, "");
  }
}

}  // namespace
