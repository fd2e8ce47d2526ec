// What a map's data tells about it, as plain facts a check or the editor
// can be given: what war3map.w3i says of the map, the trigger strings that
// war3map.wts defines (and their texts), the objects its object files and
// object tables define (ids with their exact case, and names), and the files
// it holds. Read from the map's files (an archive or a folder, see
// archive/MapFiles.h) once per map and only the parts asked for; a file of
// a part that cannot be read is one note (which file, why) and leaves that
// part unknown, so that the checks which need it are skipped, while the
// other parts and the script stay usable. Only the facts are kept, never the
// files: a part's file is read whole (up to MaxMapDataSize), walked once and
// let go.
// Running out of memory is the one failure that is not a note
// (std::bad_alloc reaches the caller).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/MapFiles.h"
#include "archive/MpqArchive.h"
#include "mapdata/MapInfo.h"
#include "mapdata/ObjectData.h"
#include "mapdata/TriggerStrings.h"

// The parts, to ask for one or several.
enum TMapPart : unsigned {
  MapInfoPart = 1u << 0,         // war3map.w3i
  MapStringsPart = 1u << 1,      // war3map.wts: which strings it defines
  MapStringTextsPart = 1u << 2,  // ... and their texts (implies MapStringsPart)
  MapObjectsPart = 1u << 3,      // object files and object tables: which ids they define
  MapObjectNamesPart = 1u << 4,  // ... and the objects' names (implies MapObjectsPart)
  MapFilesPart = 1u << 5,        // the files it holds: the file table, its list of names, war3map.imp
  AllMapParts = (1u << 6) - 1,
};

// The largest file of a part that is read; a larger one is a note.
inline constexpr std::uint64_t MaxMapDataSize = MaxArchiveFileSize;

struct TMapNote {
  std::string Part;    // the file inside the map ("war3map.wts"), or "map" for the map itself
  std::string Reason;  // in words: "string 12 has no end: ..."
  std::string Text() const { return Part + ": " + Reason; }
};

// The objects of a map by id, each id once (the first file's object, in the
// order of ObjectFiles, then ObjectTables), with their names when they were
// read with them.
class TMapObjects {
 public:
  TMapObjects() = default;
  // The objects as read, and the names read with them (TObjectNames).
  explicit TMapObjects(const std::vector<TMapObject>& objects, const TObjectNames& names = {});
  const TMapObject* Find(std::uint32_t id) const;
  bool Defines(std::uint32_t id) const { return Find(id) != nullptr; }
  // The object's name as its file gives it ("TRIGSTR_12", "Fireball");
  // empty when it has none or names were not read.
  std::string_view Name(std::uint32_t id) const;
  // The ids defined that differ from `id` only in the case of their letters
  // (the game takes 'a000' and 'A000' for two objects), in increasing order.
  std::vector<std::uint32_t> OtherCase(std::uint32_t id) const;
  const std::vector<TMapObject>& All() const { return Objects_; }

 private:
  std::vector<TMapObject> Objects_;    // by id
  std::vector<std::uint64_t> Folded_;  // the ids folded to lower case (high word) and the ids, in order
  struct TName {
    std::uint32_t Id, Offset, Size;
  };
  std::vector<TName> Names_;  // by id, in NameText_
  std::string NameText_;
};

// An id with its letters in lower case (case-insensitive comparisons of ids).
std::uint32_t FoldedId(std::uint32_t id);

// The files a map holds: by name, as the game finds them (in any case, '/'
// as '\'), without a list file; and the names it tells of them.
class TMapFileNames {
 public:
  TMapFileNames() = default;
  TMapFileNames(std::vector<std::uint64_t> keys, std::vector<std::string> names);
  bool Holds(std::string_view name) const;
  // Names of files the map holds, sorted: a folder's every file, an
  // archive's from its list file and war3map.imp (a protected archive may
  // hold more than it names).
  const std::vector<std::string>& Names() const { return Names_; }

 private:
  std::vector<std::uint64_t> Keys_;  // MpqNameKey of every file, in order
  std::vector<std::string> Names_;
};

struct TMapFacts {
  unsigned Read = 0;  // the parts read so far, whatever came of them
  std::optional<TMapInfo> Info;             // none: no war3map.w3i, or one that cannot be read (a note says which)
  std::optional<TTriggerStrings> Strings;   // none: war3map.wts cannot be read; a map without one defines no string
  std::optional<TMapObjects> Objects;       // none: an object file or table cannot be read
  std::optional<TMapFileNames> Files;       // none: the map cannot be opened
  std::vector<TMapNote> Notes;

  // The note on a file, if there is one.
  const TMapNote* NoteOn(std::string_view part) const;
};

// An object's name as people read it: its name field, a "TRIGSTR_n" name
// read through war3map.wts (when its texts were read and define the
// string; else the reference as written); empty when it has none or names
// were not read.
std::string_view ObjectName(const TMapFacts& facts, std::uint32_t id);

// Reads, from an open map, the parts of `wanted` that `facts` has not read.
void ReadMapFacts(TMapFiles& map, unsigned wanted, TMapFacts& facts);

// The start of a part's file, read on as a question needs (TMapData's).
struct TMapFileStart {
  std::unique_ptr<TMapFileReader> Reader;
  std::string Bytes;
  bool Whole = false;
};

// An object file or table as TMapData's questions read it.
struct TMapObjectSource {
  const char* Name;
  TObjectKind Kind;
  bool Table;  // an object table (SYLK), read whole before it is walked
  TMapFileStart Start;              // of an object file: from its next object on
  TObjectFileProgress Progress;     // how far an object file is read
  std::vector<TMapObject> Objects;  // those read so far
  bool Done = false;
};

// An answer of the map's data that may not be known.
enum class TMapAnswer : std::uint8_t { Yes, No, Unknown };

// A map's facts, read when asked for: the map is opened by its name as
// typed (an archive or a map folder) when a part is first asked for, and
// kept open only while a question has a part's file read part way (until
// the part is read whole, or Close). A map that cannot be opened is one
// note on "map".
//
// The checks of a script ask single questions (DefinesString,
// DefinesObject), which read the part's files only as far as the answer
// needs: war3map.wts from its start (16 KiB, then twice as much each time,
// read again each time) until it holds the answer, an object file 16 KiB
// more at a time (read on from its last whole object), and only a No reads
// every file whole. Their answers are those of the part read whole (Facts): a
// string or an object found in the start of a file is there whatever the
// rest holds (the first definition of a string wins; an object file's
// objects come one after the other), and a file that turns out to be
// unreadable makes the part unknown as it would have.
class TMapData {
 public:
  explicit TMapData(std::string path) : Path_(std::move(path)) {}
  const TMapFacts& Facts(unsigned wanted);
  const std::string& Path() const { return Path_; }

  // Whether war3map.wts defines the string; Unknown when it cannot be read
  // (a note says why). A map without one defines none.
  TMapAnswer DefinesString(std::uint32_t number);
  // Whether an object file or object table defines the id, those of the
  // kind its first letter suggests read first; Unknown when one cannot be
  // read. After a No, Facts(MapObjectsPart) holds every object.
  TMapAnswer DefinesObject(std::uint32_t id);
  // Lets the map go: what was read whole stays, what was begun is dropped.
  void Close();

 private:
  TMapFiles* Map();
  // Closes the map when no part's file is read part way.
  void LetGoUnlessReading();
  // Reads on: to twice as much (16 KiB at first), or `step` bytes more.
  static void Grow(TMapFileStart& start, std::size_t step = 0);
  void ReadMoreStrings();
  // Reads more of one object file; false when it cannot be read (noted).
  bool ReadMoreObjects(TMapObjectSource& source);

  std::string Path_;
  TMapFacts Facts_;
  std::unique_ptr<TMapFiles> Map_;
  std::optional<TMapFileStart> Strings_;
  std::optional<TTriggerStrings> StringsSoFar_;
  std::vector<TMapObjectSource> ObjectSources_;
  bool ObjectSourcesListed_ = false;
  std::unordered_set<std::uint32_t> IdsSoFar_;  // of the objects read so far
};
