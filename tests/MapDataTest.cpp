// The map-data readers on small crafted files, one table of cases per
// reader (every format and version, the rules of war3map.wts, damaged and
// hostile bytes), and TMapData on map folders and the real maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MapDataSamples.h"
#include "TempDir.h"
#include "archive/MapFolder.h"
#include "mapdata/ImportList.h"
#include "mapdata/MapBytes.h"
#include "mapdata/MapFacts.h"
#include "mapdata/MapInfo.h"
#include "mapdata/ObjectData.h"
#include "mapdata/ObjectTable.h"
#include "mapdata/TriggerStrings.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Binary mode keeps "\r\n" and zero bytes as given on every platform. An existing file is
// replaced, which tests use to damage one part of a full map.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The message of the reader's TMapDataError, or "" when it reads the bytes.
std::string ErrorOf(const std::function<void()>& read) {
  // Only TMapDataError is caught; another exception leaves the function and fails the test, so a
  // reader that fails in an unplanned way is noticed.
  try {
    read();
    return {};
  } catch (const TMapDataError& error) {
    // A failure without a message must not look like success, which is the empty string.
    return error.Message.empty() ? "(empty message)" : error.Message;
  }
}

// The first character sits in the highest byte: 0x68666F6F gives "hfoo". The braces build the
// string from four characters, so zero bytes are kept and the length is 4 in every case.
std::string IdText(std::uint32_t id) {
  return {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8), static_cast<char>(id)};
}

// --- war3map.w3i ---------------------------------------------------------

TEST(MapInfo, EveryFormatFrom18To33) {
  for (std::uint32_t format = OldestMapInfoFormat; format <= NewestMapInfoFormat; ++format) {
    SCOPED_TRACE(format);
    TMapInfoSample sample;
    sample.Format = format;
    // A value that differs for each format, so a field read from the wrong offset does not match
    // by chance.
    sample.EditorVersion = 6000 + format;
    // Set for every format, but the sample writes it only from 28 on. The older formats must
    // therefore answer Jass although the sample says 1.
    sample.Language = 1;
    TMapInfo info;
    ASSERT_EQ(ErrorOf([&] { info = ReadMapInfo(MapInfoBytes(sample)); }), "");
    EXPECT_EQ(info.Format, format);
    EXPECT_EQ(info.Saves, sample.Saves);
    EXPECT_EQ(info.EditorVersion, 6000 + format);
    EXPECT_EQ(info.HasGameVersion, format >= 27);
    const std::vector<std::uint32_t> game(info.GameVersion, info.GameVersion + 4);
    // Formats without a game version must leave the four numbers at zero, not at whatever bytes
    // come next.
    const std::vector<std::uint32_t> expected = {format >= 27 ? 1u : 0u, format >= 27 ? 32u : 0u, format >= 27 ? 8u : 0u,
                                                 format >= 27 ? 15801u : 0u};
    EXPECT_EQ(game, expected);
    // Before 28 the file has no language field: the script is JASS.
    EXPECT_EQ(info.Language, format >= 28 ? TScriptLanguage::Lua : TScriptLanguage::Jass);
  }
}

// A value that is neither 0 nor 1 is no error: it reads as Other, and the number itself is kept in
// LanguageValue so that it can still be reported.
TEST(MapInfo, ScriptLanguageValues) {
  const std::pair<std::uint32_t, TScriptLanguage> cases[] = {
      {0, TScriptLanguage::Jass}, {1, TScriptLanguage::Lua}, {2, TScriptLanguage::Other}, {0xFFFFFFFF, TScriptLanguage::Other}};
  for (const auto& [value, language] : cases) {
    TMapInfoSample sample;
    sample.Language = value;
    const TMapInfo info = ReadMapInfo(MapInfoBytes(sample));
    EXPECT_EQ(info.Language, language) << value;
    EXPECT_EQ(info.LanguageValue, value);
  }
}

TEST(MapInfo, UnknownFormatsAndShortFilesFail) {
  for (const std::int64_t format : {0ll, 17ll, 34ll, 100ll, -1ll, 0x7FFFFFFFll}) {
    std::string bytes = MapInfoBytes({});
    // Only the format word changes and the rest stays a good format 31 file, so the refusal can
    // come from nothing but the number. The cases include both neighbours of the range, 17 and 34.
    bytes.replace(0, 4, Int32(format));
    EXPECT_NE(ErrorOf([&] { ReadMapInfo(bytes); }).find("is not one of 18 to 33"), std::string::npos) << format;
  }
  // Every prefix that stops before the script language fails; none crashes.
  for (std::uint32_t format : {18u, 25u, 28u, 31u, 33u}) {
    TMapInfoSample sample;
    sample.Format = format;
    const std::string bytes = MapInfoBytes(sample);
    // The sample ends with 8 bytes after the language from format 29 on, and with 4 bytes before
    // that. The shortest length that must still read is therefore the full size less these.
    const std::size_t needed = bytes.size() - (format >= 29 ? 8 : 4);  // what follows the language is not read
    for (std::size_t size = 0; size < needed; ++size)
      EXPECT_NE(ErrorOf([&] { ReadMapInfo(bytes.substr(0, size)); }), "") << format << " cut at " << size;
    // The exact limit is checked from both sides: one byte less fails above, this length reads. A
    // reader that asked for more than it needs would fail here.
    EXPECT_EQ(ErrorOf([&] { ReadMapInfo(bytes.substr(0, needed)); }), "") << format;
  }
  // A string without its end: the zero bytes that end strings are gone.
  std::string endless = MapInfoBytes({});
  // Offset 28 is the first string: three words (12 bytes) and four of game version (16). The
  // numbers before it stay intact, and with no zero byte left the first string runs to the end of
  // the file.
  std::replace(endless.begin() + 28, endless.end(), '\0', 'x');
  EXPECT_NE(ErrorOf([&] { ReadMapInfo(endless); }).find("has no end"), std::string::npos);
}

// --- war3map.wts ---------------------------------------------------------

struct TStringsCase {
  const char* Label;
  std::string Text;
  // Listed in ascending order, because the test compares this list directly with Numbers().
  std::vector<std::pair<std::uint32_t, std::string>> Expected;  // every number defined, with its text
};

// Each case is read twice, with and without texts, since both ways must find the same blocks. A
// case with a zero byte inside needs the s suffix on its literal; as a C string it would end at
// that byte, and the rest would never be tested.
TEST(TriggerStrings, TheGamesRules) {
  const std::string bom = "\xEF\xBB\xBF";
  const TStringsCase cases[] = {
      {"plain, CRLF, with a byte-order mark", bom + "STRING 1\r\n{\r\nPlayer 1\r\n}\r\n\r\nSTRING 2\r\n{\r\nForce 1\r\n}\r\n",
       {{1, "Player 1"}, {2, "Force 1"}}},
      {"line feeds only, no mark", "STRING 3\n{\nNondescript\n}\n", {{3, "Nondescript"}}},
      {"carriage returns only", "STRING 3\r{\rA\r}\r", {{3, "A"}}},
      {"the first definition wins", "STRING 5\n{\nfirst\n}\nSTRING 5\n{\nsecond\n}\n", {{5, "first"}}},
      {"leading zeros", "STRING 007\n{\nseven\n}\n", {{7, "seven"}}},
      {"what follows the digits is ignored", "STRING 12abc\n{\ntwelve\n}\n", {{12, "twelve"}}},
      {"a negative number defines nothing", "STRING -4\n{\nminus\n}\nSTRING 4\n{\nfour\n}\n", {{4, "four"}}},
      {"no digits: string 0", "STRING abc\n{\nzero\n}\n", {{0, "zero"}}},
      {"no number at all: string 0", "STRING\n{\nzero\n}\n", {{0, "zero"}}},
      {"a longer word starts no block", "STRINGS 9\n{\nnot one\n}\nSTRING 8\n{\neight\n}\n", {{8, "eight"}}},
      {"comments before the brace", "STRING 2\n// Units: hfoo (Footman), Name\n{\nFootman\n}\n", {{2, "Footman"}}},
      {"several lines, kept with their breaks", "STRING 6\r\n{\r\nline one\r\nline two\r\n}\r\n", {{6, "line one\r\nline two"}}},
      {"an empty text", "STRING 6\n{\n}\n", {{6, ""}}},
      {"braces inside a text", "STRING 6\n{\na { b\n  } c\n}\n", {{6, "a { b\n  } c"}}},
      {"a zero byte ends the text", "STRING 1\n{\nA\n}\n\0STRING 2\n{\nB\n}\n"s, {{1, "A"}}},
      {"a number past 2^32 saturates", "STRING 99999999999\n{\nbig\n}\n", {{LargestTriggerString, "big"}}},
      {"no blocks at all", "just text\n", {}},
      {"empty", "", {}},
  };
  for (const TStringsCase& test : cases) {
    SCOPED_TRACE(test.Label);
    TTriggerStrings strings;
    ASSERT_EQ(ErrorOf([&] { strings = ReadTriggerStrings(test.Text, true); }), "");
    std::vector<std::uint32_t> numbers;
    for (const auto& [number, text] : test.Expected) {
      numbers.push_back(number);
      EXPECT_EQ(strings.Text(number), std::optional<std::string_view>(text)) << number;
    }
    // The whole list is compared, so a number that should not be defined is noticed too: "STRING
    // -4" must leave no entry, and a repeated number must appear once.
    EXPECT_EQ(strings.Numbers(), numbers);
    // Without texts: the same numbers, no text.
    const TTriggerStrings numbersOnly = ReadTriggerStrings(test.Text, false);
    EXPECT_EQ(numbersOnly.Numbers(), numbers);
    // A missing text is an empty optional, not an empty string, so a caller can tell "not read"
    // from a string defined as "".
    for (std::uint32_t number : numbers) EXPECT_FALSE(numbersOnly.Text(number).has_value());
  }
}

TEST(TriggerStrings, BlocksWithoutTheirEndFail) {
  EXPECT_NE(ErrorOf([] { ReadTriggerStrings("STRING 1\n", false); }).find("string 1 has no text"), std::string::npos);
  EXPECT_NE(ErrorOf([] { ReadTriggerStrings("STRING 1\n{\nno end", false); }).find("string 1 has no end"),
            std::string::npos);
  // A block with a negative number defines nothing, yet it must still be closed, and the message
  // names the number as the file writes it.
  EXPECT_NE(ErrorOf([] { ReadTriggerStrings("STRING -2\n{\n", false); }).find("string -2 has no end"),
            std::string::npos);
  // Every prefix of a real file reads or fails with a reason, never more.
  const std::string text = "\xEF\xBB\xBFSTRING 1\r\n{\r\nPlayer 1\r\n}\r\n\r\nSTRING 2\r\n// c\r\n{\r\nForce 1\r\n}\r\n";
  // The bound is inclusive, so the uncut file is tried as well. Some cuts fall between blocks and
  // read well, others fall inside one and throw; both are accepted, but a reason must say that the
  // file ends too soon.
  for (std::size_t size = 0; size <= text.size(); ++size) {
    const std::string prefix = text.substr(0, size);
    try {
      const TTriggerStrings strings = ReadTriggerStrings(prefix, true);
      EXPECT_LE(strings.Count(), 2u);
    } catch (const TMapDataError& error) {
      EXPECT_NE(error.Message.find("the file ends before"), std::string::npos) << size;
    }
  }
}

// The start of the file, cut anywhere (inside a number, a text, a line
// end), defines what the whole file defines in the blocks it holds whole,
// and nothing else; a zero byte ends the text there.
TEST(TriggerStrings, EveryStartOfTheFile) {
  // The text mixes the three kinds of line end, a comment, a repeated number and a last block that
  // never closes. The numbers are out of order, so results in file order would not pass.
  const std::string text =
      "\xEF\xBB\xBFSTRING 1000\r\n{\r\nA\r\n}\r\nSTRING 20\n// note\n{\nB\nmore\n}\nSTRING 3000\r{\r}\r"
      "STRING 1000\n{\nagain\n}\nSTRING 400\n{\nno end";
  // Each offset counts the bytes up to and including the closing brace. For the first block that
  // is 3 for the mark, 11 for "STRING 1000", 2 for the line end, 1 for "{", 2, 1 for "A", 2, and 1
  // for "}", which makes 23. The line end after the brace is not needed. Editing the text means
  // counting again.
  const std::vector<std::pair<std::size_t, std::uint32_t>> ends = {{23, 1000}, {53, 20}, {69, 3000}};  // where each block is whole
  for (std::size_t size = 0; size <= text.size(); ++size) {
    SCOPED_TRACE(size);
    // Preset to the opposite of the expected answer, so the check below shows that the reader set
    // it.
    bool partial = false;
    TTriggerStrings strings;
    ASSERT_EQ(ErrorOf([&] { strings = ReadTriggerStrings(text.substr(0, size), false, &partial); }), "");
    // True even when the cut falls right after a closed block or takes in all of the text: the
    // reader cannot know whether more follows. Only a zero byte settles that, as the last case
    // below shows.
    EXPECT_TRUE(partial);
    std::vector<std::uint32_t> whole;
    for (const auto& [end, number] : ends)
      if (size >= end) whole.push_back(number);
    // The pairs are in file order (1000, 20, 3000), while Numbers() answers in ascending order
    // (20, 1000, 3000).
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(strings.Numbers(), whole);
  }
  // Preset to true, because here the answer must be false: the text ends at the zero byte, so the
  // unfinished block behind it does not count.
  bool partial = true;
  ReadTriggerStrings("STRING 5\n{\nx\n}\n\0STRING 6\n{"s, false, &partial);
  EXPECT_FALSE(partial);
  // The same text without the third argument is taken as the whole file, and its open last block
  // becomes an error.
  EXPECT_NE(ErrorOf([&] { ReadTriggerStrings(text, false); }), "");
}

TEST(TriggerStrings, References) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"TRIGSTR_7", 7},     {"TRIGSTR_007", 7}, {"TRIGSTR_7abc", 7},       {"TRIGSTR_1234", 1234},
      {"TRIGSTR_", 0},      {"TRIGSTR_abc", 0}, {"TRIGSTR_-5", 0},         {"TRIGSTR_99999999999", LargestTriggerString},
      {"trigstr_7", std::nullopt}, {"TRIGSTR7", std::nullopt}, {" TRIGSTR_7", std::nullopt}, {"", std::nullopt},
  };
  // An empty optional means that the text is no reference at all, which differs from a reference
  // to string 0: "TRIGSTR_" gives 0, but "TRIGSTR7" and " TRIGSTR_7" give nothing.
  for (const auto& [text, number] : cases) EXPECT_EQ(TriggerStringReference(text), number) << text;
}

// --- object files ----------------------------------------------------------

struct TKindCase {
  TObjectKind Kind;
  // Whether each change carries a level and a column, 8 more bytes. The file itself does not say
  // so; the reader must know it from the kind, and a wrong value here would shift every later
  // field.
  bool Levels;
  const char* NameField;
};

constexpr TKindCase Kinds[] = {
    {TObjectKind::Unit, false, "unam"},   {TObjectKind::Item, false, "unam"},    {TObjectKind::Destructable, false, "bnam"},
    {TObjectKind::Doodad, true, "dnam"},  {TObjectKind::Ability, true, "anam"},  {TObjectKind::Buff, false, "fnam"},
    {TObjectKind::Upgrade, true, "gnam"},
};

TEST(ObjectData, EveryVersionAndKind) {
  // Objects with and without a name alternate, so that the names read must be tied to the right
  // objects and not merely counted.
  const std::vector<TObjectSample> changed = {{"hfoo", "", "Footman of the map"}, {"hkni", "", ""}};
  const std::vector<TObjectSample> custom = {{"hfoo", "h000", "TRIGSTR_12"}, {"Hpal", "H00A", ""}, {"hkni", "\0abc"s, ""}};
  for (std::int32_t version : {1, 2, 3}) {
    for (const TKindCase& kind : Kinds) {
      SCOPED_TRACE(std::to_string(version) + " " + ObjectKindName(kind.Kind));
      const std::string bytes = ObjectFileBytes(version, kind.Levels, kind.NameField, changed, custom);
      // Appended after an object already there.
      std::vector<TMapObject> objects(1);
      TObjectNames names;
      names.Text = "before";
      ASSERT_EQ(ErrorOf([&] { ReadObjectFile(bytes, kind.Kind, objects, &names); }), "");
      // The object already there, two changed and three custom ones.
      ASSERT_EQ(objects.size(), 6u);
      // Only four ids for five objects: the fifth begins with a zero byte, which a C string cannot
      // show, so it is checked as a number further down.
      const char* ids[] = {"hfoo", "hkni", "h000", "H00A"};
      const char* bases[] = {"hfoo", "hkni", "hfoo", "Hpal", "hkni"};
      for (std::size_t i = 0; i < 5; ++i) {
        const TMapObject& object = objects[i + 1];
        if (i < 4) {
          EXPECT_EQ(IdText(object.Id), ids[i]);
        }
        // A changed game object has no second id in the file, so it is its own base; a custom one
        // keeps the id it was made from.
        EXPECT_EQ(IdText(object.Base), bases[i]);
        EXPECT_EQ(object.Custom, i >= 2);
        EXPECT_EQ(object.Kind, kind.Kind);
      }
      // A three-letter id (below 2^24) is its number, as the script writes it.
      EXPECT_EQ(objects[5].Id, RawId("\0abc"s.data()));
      // The names of the first and third objects read, after the text there.
      ASSERT_EQ(names.Entries.size(), 2u);
      // Object is an index into the vector as a whole, counting the entry that was there before
      // the read: 1 is the changed 'hfoo', 3 is the custom 'h000'. Offset likewise counts from the
      // start of Text, past "before".
      EXPECT_EQ(names.Entries[0].Object, 1u);
      EXPECT_EQ(names.Text.substr(names.Entries[0].Offset, names.Entries[0].Size), "Footman of the map");
      EXPECT_EQ(names.Entries[1].Object, 3u);
      EXPECT_EQ(names.Text.substr(names.Entries[1].Offset, names.Entries[1].Size), "TRIGSTR_12");
      EXPECT_EQ(names.Text.substr(0, 6), "before");
    }
  }
}

TEST(ObjectData, DamagedAndHostileFilesFail) {
  const std::string good = ObjectFileBytes(2, false, "unam", {{"hfoo", "", "x"}}, {{"hfoo", "h000", "y"}});
  struct TCase {
    const char* Label;
    std::string Bytes;
    const char* Reason;
  };
  std::string badType = good;
  // The value type is the word right after the field's four characters. The first "uhpm" in the
  // file belongs to the changed 'hfoo', so the fault is met in the first object.
  badType.replace(good.find("uhpm") + 4, 4, Int32(7));
  std::string endless = good;
  // The last 5 bytes are the 4 of the end marker and the zero that ends the last string. Without
  // them the string has no end, and everything before it is still good.
  endless.resize(endless.size() - 5);  // the last string's zero and end marker
  // The huge counts stand in files of a few bytes. The reader has to fail on the missing bytes,
  // not first reserve room for the number of entries the file claims.
  const TCase cases[] = {
      {"version 0", Int32(0) + Int32(0) + Int32(0), "its version 0 is not one of 1 to 3"},
      {"version 4", Int32(4) + Int32(0) + Int32(0), "its version 4 is not one of 1 to 3"},
      {"no tables", Int32(2), "it ends early"},
      {"a count of billions", Int32(2) + Int32(0x7FFFFFFF) + "hfoo", "it ends early"},
      {"a negative count", Int32(2) + Int32(-1), "a count of objects is negative"},
      {"billions of changes", Int32(2) + Int32(1) + "hfoo" + std::string(4, '\0') + Int32(0x7FFFFFFF), "it ends early"},
      {"billions of sets", Int32(3) + Int32(1) + "hfoo" + std::string(4, '\0') + Int32(0x7FFFFFFF), "it ends early"},
      {"a value of unknown type", badType, "has a value of unknown type 7"},
      {"a string without its end", endless, "has no end"},
  };
  for (const TCase& test : cases) {
    std::vector<TMapObject> objects;
    TObjectNames names;
    EXPECT_NE(ErrorOf([&] { ReadObjectFile(test.Bytes, TObjectKind::Unit, objects, &names); }).find(test.Reason),
              std::string::npos)
        << test.Label;
    // A failed read leaves nothing behind. This matters most for the string without its end, where
    // the first object is complete and has a name before the fault is reached.
    EXPECT_TRUE(objects.empty() && names.Entries.empty() && names.Text.empty()) << test.Label;
  }
  for (std::size_t size = 0; size < good.size(); ++size) {
    std::vector<TMapObject> objects;
    EXPECT_NE(ErrorOf([&] { ReadObjectFile(good.substr(0, size), TObjectKind::Unit, objects); }), "") << size;
  }
  // Bytes after the second table are no concern of the reader.
  std::vector<TMapObject> objects;
  // Callers may therefore not take a successful read as proof that the file ends after its second
  // table.
  EXPECT_EQ(ErrorOf([&] { ReadObjectFile(good + "trailing", TObjectKind::Unit, objects); }), "");
  EXPECT_EQ(objects.size(), 2u);
}

// --- object tables (SYLK) -----------------------------------------------------

// Read on piece by piece, an object file gives the objects read whole, in
// order, and in the end every object; cut inside an object, the bytes are
// read on from that object's start.
TEST(ObjectData, ReadOnPieceByPiece) {
  for (const std::int32_t version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    const std::string bytes = ObjectFileBytes(version, true, "anam", {{"AHbz", "", ""}, {"AHfs", "", "Named"}},
                                              {{"AHbz", "A000", "Frost"}, {"AHfs", "A001", ""}, {"Aloc", "A002", "Z"}});
    std::vector<TMapObject> whole;
    ReadObjectFile(bytes, TObjectKind::Ability, whole);
    ASSERT_EQ(whole.size(), 5u);
    // Pieces of 1 byte stop at every possible place, even inside a number; 7 never lines up with
    // the 4-byte fields for long; 64 can take in more than one field at a time.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE(piece);
      TObjectFileProgress progress;
      std::vector<TMapObject> objects;
      std::string start;
      for (std::size_t at = 0; !progress.Done(); at += piece) {
        // Each call gets the file from its first byte, only longer, and not just the new piece;
        // progress remembers how far the objects were read. The first call, at 0, passes no bytes
        // at all and must do no harm.
        start = bytes.substr(0, std::min(at, bytes.size()));
        const bool all = at >= bytes.size();
        ASSERT_EQ(ErrorOf([&] { ReadObjectFileOn(start, all, TObjectKind::Ability, progress, objects); }), "");
        // The objects are kept across calls, so an object read again after a cut would make the
        // list too long and stop the test here.
        ASSERT_LE(objects.size(), whole.size());
        // After the call with the complete file nothing more can come. Leaving here keeps a reader
        // that never reports Done from looping without end; the check after the loop then fails
        // instead.
        if (all) break;
      }
      EXPECT_TRUE(progress.Done());
      ASSERT_EQ(objects.size(), whole.size());
      for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(objects[i].Id, whole[i].Id);
        EXPECT_EQ(objects[i].Custom, whole[i].Custom);
      }
    }
    // What was read may be dropped: the rest is read from the next object on.
    TObjectFileProgress progress;
    std::vector<TMapObject> objects;
    ReadObjectFileOn(bytes.substr(0, bytes.size() / 2), false, TObjectKind::Ability, progress, objects);
    // More than the 4 bytes of the version were consumed, so the part dropped next includes it and
    // the continued read cannot look at it again.
    ASSERT_GT(progress.At, 4u);
    const std::string rest = bytes.substr(progress.At);
    // At is an offset into the bytes passed in, so it must go back to 0 when the consumed bytes
    // are cut off. The other fields of progress stay as they are, because the rest holds neither
    // the version nor the table count already read.
    progress.At = 0;
    ReadObjectFileOn(rest, true, TObjectKind::Ability, progress, objects);
    EXPECT_EQ(objects.size(), whole.size());
  }
  // The whole file ending inside an object is a fault; a version is one at once.
  TObjectFileProgress progress;
  std::vector<TMapObject> objects;
  // Three objects are announced and none follows. With the flag for the complete file set this is
  // an error; with it unset it would only mean waiting for more.
  EXPECT_NE(ErrorOf([&] { ReadObjectFileOn(Int32(2) + Int32(3), true, TObjectKind::Unit, progress, objects); }), "");
  TObjectFileProgress other;
  // More bytes could not make this version valid, so it fails although the file is not complete.
  // It takes a fresh progress, as the one above belongs to a read that failed.
  EXPECT_NE(ErrorOf([&] { ReadObjectFileOn(Int32(9), false, TObjectKind::Unit, other, objects); }), "");
}

TEST(ObjectTable, IdsOfTheFirstColumn) {
  struct TCase {
    const char* Label;
    std::string Text;
    std::vector<std::string> Ids;
  };
  const std::string head = "ID;PWXL;N;E\r\nB;X3;Y4;D0\r\nC;X1;Y1;K\"unitID\"\r\nC;X2;K\"name\"\r\n";
  // A cell is an id when it stands in column 1, below row 1, and has four characters once doubled
  // semicolons are joined: "a;;bc" is "a;bc" and counts, "c;;d" is "c;d" and does not. X and Y
  // carry over from earlier records, so a record may leave either out. The row numbers past 32 and
  // 64 bits must neither fail nor wrap round to the header row.
  const TCase cases[] = {
      {"rows in order", head + "C;X1;Y2;K\"hfoo\"\r\nC;X2;K\"Footman\"\r\nC;X1;Y3;K\"h000\"\r\nE\r\n", {"hfoo", "h000"}},
      {"the row kept from the last record", "ID;P\nC;Y2;X2;K\"x\"\nC;X1;K\"A000\"\n", {"A000"}},
      {"the row moved by a format record", "ID;P\nF;Y5;X1\nC;K\"B001\"\n", {"B001"}},
      {"absurd row numbers", "ID;P\nC;X1;Y4000000000;K\"hfoo\"\nC;X1;Y99999999999999999999;K\"hkni\"\n", {"hfoo", "hkni"}},
      {"the header row is no object", "ID;P\nC;X1;Y1;K\"abcd\"\n", {}},
      {"other columns are no ids", "ID;P\nC;X2;Y2;K\"abcd\"\n", {}},
      {"values that are no ids", "ID;P\nC;X1;Y2;K\"toolong\"\nC;X1;Y3;K1\nC;X1;Y4;K\"\"\n", {}},
      {"an unquoted id", "ID;P\nC;X1;Y2;Kh001\n", {"h001"}},
      {"a doubled semicolon is one inside a field", "ID;P\nC;X1;Y2;K\"a;;bc\"\nC;X1;Y3;K\"c;;d\";E1\n", {"a;bc"}},
      {"E ends the table", "ID;P\nC;X1;Y2;K\"A000\"\nE\nC;X1;Y3;K\"A001\"\n", {"A000"}},
      {"records of other kinds are passed over", "ID;P\nNN;NA;E1\nW;N1;A1 1\nC;X1;Y2;K\"A000\"\n", {"A000"}},
      {"no cells", "ID;P\n", {}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Label);
    std::vector<TMapObject> objects;
    ASSERT_EQ(ErrorOf([&] { ReadObjectTable(test.Text, TObjectKind::Ability, objects); }), "");
    std::vector<std::string> ids;
    for (const TMapObject& object : objects) {
      ids.push_back(IdText(object.Id));
      // A table row names an object without a second id, so base and id are the same and it does
      // not count as custom.
      EXPECT_EQ(object.Base, object.Id);
      EXPECT_FALSE(object.Custom);
      EXPECT_EQ(object.Kind, TObjectKind::Ability);
    }
    EXPECT_EQ(ids, test.Ids);
  }
  // What these have in common is that none begins with an ID record. Even a cell that would be
  // good elsewhere is refused without it, so a file of another type is not taken for an empty
  // table.
  for (const std::string& garbage : {""s, "\r\n\r\n"s, "C;X1;Y2;K\"A000\"\n"s, "\x89PNG\r\n\x1a\n"s}) {
    std::vector<TMapObject> objects;
    EXPECT_NE(ErrorOf([&] { ReadObjectTable(garbage, TObjectKind::Unit, objects); }), "") << garbage;
    EXPECT_TRUE(objects.empty());
  }
}

// --- war3map.imp ---------------------------------------------------------------

TEST(ImportList, PathsAsTheMapHoldsThem) {
  // The kind byte decides whether the path is relative: with 5 and 8 the folder war3mapImported is
  // put in front, with 10 and 13 the path stays as written. Kind 8 shows that the folder is put
  // there even if the path already has a backslash-free name or, here, is compared in its final
  // form.
  const std::vector<std::string> paths = ReadImportList(ImportListBytes(
      {{5, "Sound.wav"}, {8, "war3mapImported\\Model.mdx"}, {10, "Textures\\Own.blp"}, {13, "dummy.mdx"}}));
  EXPECT_EQ(paths, (std::vector<std::string>{"war3mapImported\\Sound.wav", "war3mapImported\\Model.mdx",
                                             "Textures\\Own.blp", "dummy.mdx"}));
  EXPECT_NE(ErrorOf([] { ReadImportList(Int32(2) + Int32(0)); }).find("its version 2"), std::string::npos);
  EXPECT_NE(ErrorOf([] { ReadImportList(Int32(1) + Int32(-1)); }).find("negative"), std::string::npos);
  // The path is appended as a C string, so its closing zero is not in the bytes and the first of
  // the claimed entries already fails.
  EXPECT_NE(ErrorOf([] { ReadImportList(Int32(1) + Int32(0x7FFFFFFF) + "\x0d" + "a.mdx"); }).find("has no end"),
            std::string::npos);
  EXPECT_NE(ErrorOf([] { ReadImportList(Int32(1) + Int32(0x7FFFFFFF)); }).find("ends early"), std::string::npos);
}

// --- the facts of a map ------------------------------------------------------

TEST(MapObjects, IdsByCase) {
  // The second 'A000' is named, but the first one read wins, without a name;
  // 'h00F' keeps its own.
  TObjectNames names;
  // The two names stand side by side without a separator: 15 characters for the first, then 7 from
  // offset 15. The entries refer to objects by their position in the list given, 2 and 3.
  names.Text = "second, droppedFootman";
  names.Entries = {{2, 0, 15}, {3, 15, 7}};
  TMapObjects objects({{RawId("A000"), RawId("AHfs"), TObjectKind::Ability, true},
                       {RawId("a000"), RawId("AHbz"), TObjectKind::Ability, true},
                       {RawId("A000"), RawId("AHhb"), TObjectKind::Ability, true},
                       {RawId("h00F"), RawId("hfoo"), TObjectKind::Unit, true}},
                      names);
  ASSERT_EQ(objects.All().size(), 3u);
  ASSERT_NE(objects.Find(RawId("A000")), nullptr);
  EXPECT_EQ(IdText(objects.Find(RawId("A000"))->Base), "AHfs");
  // The name belongs to the dropped duplicate and must not pass to the 'A000' that stays. Dropping
  // it also moves 'h00F' up one place, and the next check shows that its name moves with it.
  EXPECT_EQ(objects.Name(RawId("A000")), "");
  EXPECT_EQ(objects.Name(RawId("h00F")), "Footman");
  EXPECT_EQ(objects.Name(RawId("B000")), "");
  EXPECT_FALSE(objects.Defines(RawId("A001")));
  EXPECT_EQ(objects.OtherCase(RawId("A000")), std::vector<std::uint32_t>{RawId("a000")});
  EXPECT_EQ(objects.OtherCase(RawId("a000")), std::vector<std::uint32_t>{RawId("A000")});
  // The id asked for need not be defined itself. 'H00f' and 'h00F' fold to the same letters, so
  // the defined one is the answer; asked for 'h00F' itself, the list is empty, since an id is not
  // its own variant.
  EXPECT_EQ(objects.OtherCase(RawId("H00f")), std::vector<std::uint32_t>{RawId("h00F")});
  EXPECT_TRUE(objects.OtherCase(RawId("h00F")).empty());
  EXPECT_TRUE(objects.OtherCase(RawId("B000")).empty());
  EXPECT_EQ(FoldedId(RawId("Ab0Z")), RawId("ab0z"));
}

// A map folder with every part, each file given or left out by the test.
struct TFolderMap {
  fs::path Root;
  explicit TFolderMap(const std::string& name) : Root(MakeTempDir("vorlane-mapdata") / name) {
    fs::create_directories(Root);
  }
  // Root is a folder inside the temporary one, so the parent is removed to leave nothing behind.
  // For the same reason name should be a single folder name.
  ~TFolderMap() { fs::remove_all(Root.parent_path()); }
  void Put(const std::string& name, const std::string& bytes) const { WriteFile(Root / PathFromUtf8(name), bytes); }
  std::string Path() const { return Utf8(Root); }
};

void PutEveryPart(const TFolderMap& map) {
  for (auto [name, bytes] : MapDataSampleFiles()) {
    // The samples use the separator of names inside a map. Outside Windows a backslash is an
    // ordinary character in a file name, so without this step no subfolders would be made.
    std::replace(name.begin(), name.end(), '\\', '/');
    map.Put(name, bytes);
  }
}

TEST(MapData, AFolderWithEveryPart) {
  TFolderMap map("every.w3x");
  PutEveryPart(map);
  TMapData data(map.Path());
  const TMapFacts& facts = data.Facts(AllMapParts);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(facts.Notes.empty()) << facts.Notes.front().Text();
  ASSERT_TRUE(facts.Info && facts.Strings && facts.Objects && facts.Files);
  EXPECT_EQ(facts.Info->Format, 31u);
  EXPECT_EQ(facts.Strings->Text(1), std::optional<std::string_view>("Fireball"));
  const TMapObject* fireball = facts.Objects->Find(RawId("A000"));
  ASSERT_NE(fireball, nullptr);
  EXPECT_EQ(IdText(fireball->Base), "AHfs");
  EXPECT_EQ(facts.Objects->Name(RawId("A000")), "TRIGSTR_1");
  EXPECT_TRUE(fireball->Custom);
  EXPECT_TRUE(facts.Objects->Defines(RawId("h000")));  // from the skin file, version 3
  EXPECT_TRUE(facts.Objects->Defines(RawId("I000")));  // from the object table
  // Files by name as the game finds them: any case, '/' or '\'.
  for (const char* name : {"war3mapImported\\Icon.blp", "WAR3MAPIMPORTED/icon.BLP", "sounds\\own.wav", "war3map.j"})
    EXPECT_TRUE(facts.Files->Holds(name)) << name;
  for (const char* name : {"war3mapImported\\Other.blp", "Listed\\But\\Missing.mdx", "war3mapImported", ""})
    EXPECT_FALSE(facts.Files->Holds(name)) << name;
  const std::vector<std::string>& names = facts.Files->Names();
  // Lookups ignore case, but the list keeps the spelling of the folder, with '\' between the
  // parts. The name that only the import list mentions is not in it.
  EXPECT_NE(std::find(names.begin(), names.end(), "Sounds\\Own.WAV"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Listed\\But\\Missing.mdx"), names.end());
}

TEST(MapData, PartsAreReadWhenAskedAndOnce) {
  TFolderMap map("lazy.w3x");
  PutEveryPart(map);
  TMapData data(map.Path());
  const TMapFacts& info = data.Facts(MapInfoPart);
  EXPECT_TRUE(info.Info.has_value());
  EXPECT_FALSE(info.Strings || info.Objects || info.Files);
  // Read once: a part asked for again comes from what was read, even after
  // the file changed.
  map.Put("war3map.w3i", "garbage");
  // Had the file been read again, the garbage would have left Info empty and added a note, and the
  // last check of this test would fail as well.
  EXPECT_TRUE(data.Facts(MapInfoPart).Info.has_value());
  const TMapFacts& numbers = data.Facts(MapStringsPart | MapObjectsPart);
  ASSERT_TRUE(numbers.Strings && numbers.Objects);
  EXPECT_TRUE(numbers.Strings->Defines(1));
  // The plain strings part tells which numbers are defined, not what they say. Code that needs a
  // text has to ask for MapStringTextsPart, or it gets an empty optional even for a defined
  // number.
  EXPECT_FALSE(numbers.Strings->Text(1).has_value());
  EXPECT_TRUE(numbers.Objects->Name(RawId("A000")).empty());
  // Texts and names asked for later: read again, with them.
  const TMapFacts& texts = data.Facts(MapStringTextsPart | MapObjectNamesPart);
  EXPECT_EQ(texts.Strings->Text(1), std::optional<std::string_view>("Fireball"));
  EXPECT_EQ(texts.Objects->Name(RawId("A000")), "TRIGSTR_1");
  EXPECT_TRUE(texts.Notes.empty());
}

// A part that cannot be read is one note on its file and leaves that part
// unknown; the others are read.
TEST(MapData, APartThatCannotBeReadIsANote) {
  struct TCase {
    const char* Label;
    std::string File, Bytes;
    const char* Reason;
    // Tells whether the facts show the loss that is expected for this file. For the import list
    // there is none: the files are known from the folder itself, so a damaged list costs only its
    // note.
    std::function<bool(const TMapFacts&)> Unknown;
  };
  const TCase cases[] = {
      {"a w3i of an unknown format", "war3map.w3i", Int32(99) + std::string(64, 'x'), "its format 99 is not one of 18 to 33",
       [](const TMapFacts& f) { return !f.Info; }},
      {"a truncated wts", "war3map.wts", "STRING 1\r\n{\r\nhalf a str", "string 1 has no end",
       [](const TMapFacts& f) { return !f.Strings; }},
      {"an object file with a count of billions", "war3map.w3u", Int32(2) + Int32(0x7FFFFFFF), "it ends early",
       [](const TMapFacts& f) { return !f.Objects; }},
      {"an object table that is no table", "Units/UnitData.slk", "<html>", "it is no SYLK table",
       [](const TMapFacts& f) { return !f.Objects; }},
      {"a damaged import list", "war3map.imp", Int32(1) + Int32(5), "it ends early",
       [](const TMapFacts& f) { return !f.Files->Names().empty() && f.Files->Holds("war3map.imp"); }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Label);
    // A new folder for each case, so that the damage of one does not add a second note to the
    // next.
    TFolderMap map("damaged.w3x");
    PutEveryPart(map);
    map.Put(test.File, test.Bytes);
    TMapData data(map.Path());
    const TMapFacts& facts = data.Facts(AllMapParts);
    ASSERT_EQ(facts.Notes.size(), 1u);
    std::string part = test.File;
    std::replace(part.begin(), part.end(), '/', '\\');
    EXPECT_EQ(facts.Notes[0].Part, part);
    EXPECT_NE(facts.Notes[0].Reason.find(test.Reason), std::string::npos) << facts.Notes[0].Reason;
    // For objects the loss is total: one bad file, or one bad table, leaves Objects empty although
    // the other object files are good. An incomplete list would make existing ids look undefined.
    EXPECT_TRUE(test.Unknown(facts));
    // The other parts are there.
    EXPECT_EQ(facts.Info.has_value(), test.File != "war3map.w3i");
    EXPECT_EQ(facts.Strings.has_value(), test.File != "war3map.wts");
    EXPECT_TRUE(facts.Files.has_value());
  }
}

TEST(MapData, MissingPartsAndMissingMaps) {
  TFolderMap map("bare.w3x");
  map.Put("war3map.j", "");
  TMapData data(map.Path());
  const TMapFacts& facts = data.Facts(AllMapParts);
  // No wts: no string is defined; no object file: no object; no w3i: a note.
  ASSERT_TRUE(facts.Strings && facts.Objects && facts.Files);
  // An absent file is a known answer, an empty set, whereas a file that cannot be read leaves the
  // part without a value. Callers rely on the difference to tell "not defined" from "cannot say".
  EXPECT_EQ(facts.Strings->Count(), 0u);
  EXPECT_TRUE(facts.Objects->All().empty());
  ASSERT_EQ(facts.Notes.size(), 1u);
  EXPECT_EQ(facts.Notes[0].Text(), "war3map.w3i: the map holds none");

  TMapData gone(map.Path() + "-gone.w3x");
  const TMapFacts& none = gone.Facts(AllMapParts);
  // One note for the map as a whole, not one for each part that was asked for.
  ASSERT_EQ(none.Notes.size(), 1u);
  EXPECT_EQ(none.Notes[0].Part, "map");
  EXPECT_FALSE(none.Info || none.Strings || none.Objects || none.Files);
}

#ifndef _WIN32
// Links in loops, links to devices and pipes, a file of several GB: notes,
// never a hang or memory beyond what the facts take.
TEST(MapData, HostileFolders) {
  TFolderMap map("hostile.w3x");
  map.Put("war3map.j", "");
  map.Put("war3map.w3i", MapInfoBytes({}));
  fs::create_directory_symlink(".", map.Root / "loop");
  fs::create_directory_symlink("..", map.Root / "up");
  fs::create_symlink("war3map.w3u", map.Root / "war3map.w3u");  // a link to itself
  fs::create_symlink("/dev/zero", map.Root / "war3map.wts");
  // Opening a pipe for reading waits until something opens it for writing, and nothing here does.
  // If the reader opened it, the test would hang.
  ASSERT_EQ(mkfifo((map.Root / "war3map.imp").c_str(), 0600), 0);
  {
    // A sparse file of 5 GB: it takes no room on disk.
    std::ofstream(map.Root / "war3map.w3a").put('\0');
    // 5 << 30 is 5368709120, the number expected in the note below. It also does not fit in 32
    // bits, so a size cut to that width would show up as 1 GiB.
    fs::resize_file(map.Root / "war3map.w3a", 5ull << 30);
  }
  TMapData data(map.Path());
  const TMapFacts& facts = data.Facts(AllMapParts);
  ASSERT_TRUE(facts.Info && facts.Strings && facts.Files);
  // The device and the pipe are no files of the map (a map without wts);
  // the link loop leads nowhere; the huge file is a note.
  EXPECT_EQ(facts.Strings->Count(), 0u);
  EXPECT_FALSE(facts.Objects.has_value());
  ASSERT_EQ(facts.Notes.size(), 1u);
  EXPECT_EQ(facts.Notes[0].Part, "war3map.w3a");
  EXPECT_NE(facts.Notes[0].Reason.find("it is 5368709120 bytes, more than 64 MiB"), std::string::npos);
  // Links to folders are not entered: each file once.
  const std::vector<std::string>& names = facts.Files->Names();
  // The pipe, the link to the device and the link to itself are left out, while the oversized file
  // is listed: it is a file of the map, only too big to read.
  EXPECT_EQ(names, (std::vector<std::string>{"war3map.j", "war3map.w3a", "war3map.w3i"}));
  // A name never leads out of the folder.
  TMapFolder folder(map.Path());
  // Both paths would lead back to the script that does exist in this folder, so a false answer
  // comes from refusing the way there and not from a missing file.
  EXPECT_FALSE(folder.Contains("..\\hostile.w3x\\war3map.j"));
  EXPECT_FALSE(folder.Contains("up\\hostile.w3x\\war3map.j"));
}
#endif

// The real maps, read through the project's own archive reader.
TEST(MapData, RealMaps) {
  const fs::path maps = VORLANE_MAPS_DIR;
  if (!fs::exists(maps / "example.w3x")) GTEST_SKIP() << "no real maps in " << maps;
  TMapData example(Utf8(maps / "example.w3x"));
  const TMapFacts& facts = example.Facts(AllMapParts);
  EXPECT_TRUE(facts.Notes.empty()) << facts.Notes.front().Text();
  ASSERT_TRUE(facts.Info && facts.Strings && facts.Objects && facts.Files);
  EXPECT_EQ(facts.Info->Format, 31u);
  EXPECT_EQ(std::vector<std::uint32_t>(facts.Info->GameVersion, facts.Info->GameVersion + 4),
            (std::vector<std::uint32_t>{1, 32, 8, 15801}));
  EXPECT_EQ(facts.Info->Language, TScriptLanguage::Jass);
  // A custom unit of the map, its name a trigger string of the map.
  const TMapObject* merchant = facts.Objects->Find(RawId("n00A"));
  ASSERT_NE(merchant, nullptr);
  EXPECT_TRUE(merchant->Custom);
  EXPECT_EQ(IdText(merchant->Base), "nmrk");
  const std::string_view name = facts.Objects->Name(RawId("n00A"));
  EXPECT_EQ(name, "TRIGSTR_4545");
  // Follows the whole chain a tool would take: the object's name is a reference, the reference
  // gives a number, and the number gives the text.
  EXPECT_EQ(facts.Strings->Text(*TriggerStringReference(name)), std::optional<std::string_view>("Weapon Merchant"));
  // Every trigger string the map's w3i refers to is defined.
  for (std::uint32_t number : {8u, 9u, 10u, 1u}) EXPECT_TRUE(facts.Strings->Defines(number)) << number;
  // Its one import, by the name war3map.imp gives.
  EXPECT_TRUE(facts.Files->Holds("dummy.mdx"));
  EXPECT_TRUE(facts.Files->Holds("war3map.w3u"));
  TMapData ai(Utf8(maps / "ai-test.w3m"));
  const TMapFacts& aiFacts = ai.Facts(AllMapParts);
  EXPECT_TRUE(aiFacts.Notes.empty());
  ASSERT_TRUE(aiFacts.Info && aiFacts.Strings);
  EXPECT_EQ(aiFacts.Strings->Numbers(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(aiFacts.Strings->Text(2), std::optional<std::string_view>("Force 1"));
}

}  // namespace
