// The objects a map defines: its object files (war3map.w3u units, .w3t
// items, .w3b destructables, .w3d doodads, .w3a abilities, .w3h buffs, .w3q
// upgrades, and the war3mapSkin.* files of 1.33 with the same layout) in
// versions 1, 2 and 3. A file holds a table of the game's objects the map
// changes and a table of the map's own new objects; each object is its base
// id, its new id and its changes (in version 3 in sets, each with a flags
// word). Only the ids are kept, and the object's name when asked for: the
// other changes are stepped over, never held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TObjectKind : std::uint8_t { Unit, Item, Destructable, Doodad, Ability, Buff, Upgrade };

// The word for a kind in messages and hover: "unit", "item", ...
const char* ObjectKindName(TObjectKind kind);

// An object: 12 bytes, no more than the least an object takes in its file,
// so that the objects kept never outgrow the files they come from.
struct TMapObject {
  std::uint32_t Id = 0;    // as the script writes it: 'A000' is 'A' << 24 | '0' << 16 | '0' << 8 | '0'
  std::uint32_t Base = 0;  // the object it is made from; its own id for a game object the map changes
  TObjectKind Kind = TObjectKind::Unit;
  bool Custom = false;     // a new object of the map (from an object file's second table)
  bool Table = false;      // a row of an object table, which tells neither its base nor whether it is new
};
static_assert(sizeof(TMapObject) == 12);

// The names of objects as their object files give them (often
// "TRIGSTR_n"), read when asked for: for each named object, its place among
// the objects read and its name's bytes in Text.
struct TObjectNames {
  struct TEntry {
    std::uint32_t Object, Offset, Size;
  };
  std::vector<TEntry> Entries;  // by Object
  std::string Text;
};

// A file of object data in a map, the kind of objects it holds and the
// name of the kind's name field.
struct TObjectFile {
  const char* Name;
  TObjectKind Kind;
};
inline constexpr TObjectFile ObjectFiles[] = {
    {"war3map.w3u", TObjectKind::Unit},         {"war3map.w3t", TObjectKind::Item},
    {"war3map.w3b", TObjectKind::Destructable}, {"war3map.w3d", TObjectKind::Doodad},
    {"war3map.w3a", TObjectKind::Ability},      {"war3map.w3h", TObjectKind::Buff},
    {"war3map.w3q", TObjectKind::Upgrade},      {"war3mapSkin.w3u", TObjectKind::Unit},
    {"war3mapSkin.w3t", TObjectKind::Item},     {"war3mapSkin.w3b", TObjectKind::Destructable},
    {"war3mapSkin.w3d", TObjectKind::Doodad},   {"war3mapSkin.w3a", TObjectKind::Ability},
    {"war3mapSkin.w3h", TObjectKind::Buff},     {"war3mapSkin.w3q", TObjectKind::Upgrade},
};

// Appends the objects of an object file's bytes to `objects`, and their
// names to `names` when given (the first name field of each object);
// TMapDataError, with neither changed, for a version other than 1 to 3, a
// value of an unknown type, or a file that ends inside an object (a count
// the file does not hold ends it so, after at most one pass over its bytes).
// Bytes after the second table are ignored.
void ReadObjectFile(std::string_view bytes, TObjectKind kind, std::vector<TMapObject>& objects,
                    TObjectNames* names = nullptr);

// How far a reading of the start of an object file got: where its next
// object begins, and in which table.
struct TObjectFileProgress {
  std::size_t At = 0;          // in the bytes given (which may drop what lies before it)
  bool Begun = false;          // the file's version is read
  std::int32_t Version = 0;
  int Table = 0;               // 0: the game's objects, 1: the map's own, 2: both read
  std::uint32_t Left = 0;      // objects of the table still to be read
  bool Counted = false;        // the table's count is read
  bool Done() const { return Table == 2; }
};

// Reads on from `progress` in the start of an object file (`bytes`, from
// the file's first byte, or from any point before progress.At with At
// moved back as much; more of it at each call): appends the objects that
// the bytes hold whole and moves `progress` past them. TMapDataError
// as ReadObjectFile, except for bytes that end inside an object, which are
// read on when more of the file comes (call with `whole` once the bytes
// are the whole file: then they must not end there).
void ReadObjectFileOn(std::string_view bytes, bool whole, TObjectKind kind, TObjectFileProgress& progress,
                      std::vector<TMapObject>& objects);
