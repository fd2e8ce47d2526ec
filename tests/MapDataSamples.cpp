/*
 * Builds map-data files in memory as byte strings, and prints the facts read from a map as text.
 * Int32 and Zstring make the smallest pieces, the functions ending in Bytes join them in file
 * order, and MapDataSampleFiles puts the results together as one small map. Everything is plain
 * concatenation without padding, so a field added or dropped moves all bytes after it. Tests that
 * cut or overwrite a sample at a fixed offset depend on that layout.
 */
#include "MapDataSamples.h"

#include <sstream>

#include "mapdata/MapFacts.h"

// The 64-bit parameter takes negative numbers and unsigned 32-bit ones alike; the cast keeps the
// low 32 bits. So -1 becomes FF FF FF FF, and 450 (0x1C2) becomes C2 01 00 00.
std::string Int32(std::int64_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(word >> (8 * i));
  return bytes;
}

// The zero is added as a string of length one, because appending the literal "\0" as a C string
// would add nothing.
std::string Zstring(const std::string& text) { return text + std::string(1, '\0'); }

std::string MapInfoBytes(const TMapInfoSample& sample) {
  const std::uint32_t format = sample.Format;
  std::string bytes = Int32(format) + Int32(sample.Saves) + Int32(sample.EditorVersion);
  // These 16 bytes move the first string from offset 12 to offset 28.
  if (format >= 27)
    for (std::uint32_t part : sample.GameVersion) bytes += Int32(part);
  bytes += Zstring("TRIGSTR_001") + Zstring("TRIGSTR_002") + Zstring("A map\r\nof two lines") + Zstring("1-4");
  bytes += std::string(8 * 4, '\x41') + std::string(4 * 4, '\x02');  // camera bounds, complements
  bytes += Int32(96) + Int32(96) + Int32(0x8000) + "L";              // size, flags, tile type
  bytes += Int32(-1);                                                // loading screen number
  if (format != 18 && format != 19) bytes += Zstring("war3mapImported\\Load.mdx");
  bytes += Zstring("Loading...") + Zstring("Title") + Zstring("Subtitle");
  bytes += Int32(2);  // game data set: the latest patch
  if (format != 18 && format != 19) bytes += Zstring("");
  bytes += Zstring("Prologue") + Zstring("Its title") + Zstring("");
  if (format >= 19) bytes += Int32(1) + Int32(0x43000000) + Int32(0x44000000) + Int32(0x3F000000) + "\x10\x20\x30\xFF";
  if (format >= 21) bytes += "RAhr";
  if (format >= 22) bytes += Zstring("Lordaeron");
  if (format >= 23) bytes += "A";
  if (format >= 25) bytes += std::string("\xFF\xFF\xFF\xFF", 4);
  if (format >= 28) bytes += Int32(sample.Language);
  // From format 29 on, 8 bytes follow the language, before that only the 4 of the next line. The
  // test that cuts the file at every length subtracts exactly these, so change both together.
  if (format >= 29) bytes += Int32(3);  // graphics modes: not read
  bytes += Int32(2);                    // players: not read
  return bytes;
}

std::string ObjectFileBytes(std::int32_t version, bool levels, const std::string& nameField,
                            const std::vector<TObjectSample>& changed, const std::vector<TObjectSample>& custom) {
  // One change is the field, its value type, the level and column where the kind has them, the
  // value, and an end marker: the object's own id if it is custom, else four zero bytes.
  auto change = [&](const std::string& field, std::int32_t type, const std::string& value, const std::string& end) {
    std::string bytes = field + Int32(type);
    if (levels) bytes += Int32(1) + Int32(0);
    return bytes + value + end;
  };
  auto object = [&](const TObjectSample& sample, bool isCustom) {
    const std::string end = isCustom ? sample.Id : std::string(4, '\0');
    std::string changes = change("uhpm", 0, Int32(450), end) + change("umvs", 1, Int32(0x43960000), end) +
                          change("udef", 2, Int32(0x3F800000), end);
    // Must equal the number of changes joined into the object: 5 with a name, 4 without. A wrong
    // count would make a reader lose its place in all that follows.
    int count = 3;
    if (!sample.Name.empty()) {
      changes += change(nameField, 3, Zstring(sample.Name), end);
      ++count;
    }
    // A second string change, after the name, shows that a reader picks the name by its field and
    // not by its type.
    changes += change("utip", 3, Zstring("A tip; not a name"), end);
    ++count;
    std::string bytes = sample.Base + (isCustom ? sample.Id : std::string(4, '\0'));
    if (version >= 3) {
      // Two sets: the changes, then an empty one.
      bytes += Int32(2) + Int32(0) + Int32(count) + changes + Int32(1) + Int32(0);
    } else {
      bytes += Int32(count) + changes;
    }
    return bytes;
  };
  std::string bytes = Int32(version) + Int32(static_cast<std::int64_t>(changed.size()));
  for (const TObjectSample& sample : changed) bytes += object(sample, false);
  // The second table's count is written even when it is 0, since the file has both tables in any
  // case.
  bytes += Int32(static_cast<std::int64_t>(custom.size()));
  for (const TObjectSample& sample : custom) bytes += object(sample, true);
  return bytes;
}

std::string ImportListBytes(const std::vector<std::pair<std::uint8_t, std::string>>& files) {
  std::string bytes = Int32(1) + Int32(static_cast<std::int64_t>(files.size()));
  for (const auto& [kind, path] : files) bytes += std::string(1, static_cast<char>(kind)) + Zstring(path);
  return bytes;
}

std::vector<std::pair<std::string, std::string>> MapDataSampleFiles() {
  return {
      {"war3map.j", "function main takes nothing returns nothing\n    call Print(\"TRIGSTR_1\")\nendfunction\n"},
      {"war3map.w3i", MapInfoBytes({})},
      {"war3map.wts", "\xEF\xBB\xBFSTRING 1\r\n{\r\nFireball\r\n}\r\n"},
      {"war3map.w3a", ObjectFileBytes(2, true, "anam", {}, {{"AHfs", "A000", "TRIGSTR_1"}})},
      {"war3mapSkin.w3u", ObjectFileBytes(3, false, "unam", {}, {{"hfoo", "h000", ""}})},
      {"Units\\ItemData.slk", "ID;P\nC;X1;Y1;K\"itemID\"\nC;X1;Y2;K\"I000\"\nE\n"},
      {"war3map.imp", ImportListBytes({{8, "Icon.blp"}, {13, "Listed\\But\\Missing.mdx"}})},
      {"war3mapImported\\Icon.blp", "BLP1"},
      {"Sounds\\Own.WAV", "RIFF"},
  };
}

std::string FactsText(const TMapFacts& facts) {
  std::ostringstream out;
  if (facts.Info) {
    const TMapInfo& info = *facts.Info;
    out << "w3i " << info.Format << " " << info.Saves << " " << info.EditorVersion << " " << info.GameVersion[0] << "."
        << info.GameVersion[1] << "." << info.GameVersion[2] << "." << info.GameVersion[3] << " "
        << static_cast<int>(info.Language) << "\n";
  }
  // A part that is absent prints no lines, so compare only facts that were asked for the same
  // parts. A string read without its text prints "(no text)", which keeps it apart from an empty
  // text.
  if (facts.Strings)
    for (std::uint32_t number : facts.Strings->Numbers())
      out << "string " << number << " " << std::string(facts.Strings->Text(number).value_or("(no text)")) << "\n";
  if (facts.Objects)
    for (const TMapObject& object : facts.Objects->All())
      out << "object " << object.Id << " " << object.Base << " " << static_cast<int>(object.Kind) << " " << object.Custom
          << " " << facts.Objects->Name(object.Id) << "\n";
  for (const TMapNote& note : facts.Notes) out << "note " << note.Text() << "\n";
  return out.str();
}
