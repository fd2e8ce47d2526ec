/*
 * Gathers what a map's files say into one TMapFacts, along two paths. Facts reads a wanted part
 * whole through ReadMapFacts; DefinesString and DefinesObject read on in pieces and stop as soon
 * as the answer is Yes, and only when the files end do they store the finished part. Both paths
 * share Facts_, whose Read bits mean that a part was tried, not that it succeeded: a failure
 * leaves a note and the part unset, which answers as Unknown. The map is opened on demand and let
 * go when no piecewise read is under way.
 */
#include "mapdata/MapFacts.h"

#include <algorithm>

#include "archive/MpqArchive.h"
#include "mapdata/ImportList.h"
#include "mapdata/MapBytes.h"
#include "mapdata/ObjectTable.h"
#include "platform/Platform.h"

namespace {

constexpr const char* MapInfoFile = "war3map.w3i";
constexpr const char* TriggerStringsFile = "war3map.wts";
constexpr const char* ImportListFile = "war3map.imp";

// A part's file, read whole, or a note saying why it cannot be.
std::optional<std::string> ReadPart(TMapFiles& map, const char* name, TMapFacts& facts) {
  try {
    return map.Read(name, MaxMapDataSize);
  } catch (const TArchiveError& error) {
    facts.Notes.push_back({name, error.Message});
    return std::nullopt;
  }
}

// Reads a part's file with `read`; a note when it cannot be read. Answers
// whether it was read.
template <typename TRead>
bool ReadPartWith(TMapFiles& map, const char* name, TMapFacts& facts, TRead&& read) {
  std::optional<std::string> bytes = ReadPart(map, name, facts);
  if (!bytes) return false;
  try {
    read(*bytes);
    return true;
  } catch (const TMapDataError& error) {
    facts.Notes.push_back({name, error.Message});
    return false;
  }
}

void ForgetNotesOn(TMapFacts& facts, std::string_view part) {
  facts.Notes.erase(std::remove_if(facts.Notes.begin(), facts.Notes.end(),
                                   [&](const TMapNote& note) { return note.Part == part; }),
                    facts.Notes.end());
}

void ReadInfo(TMapFiles& map, TMapFacts& facts) {
  if (!map.Contains(MapInfoFile)) {
    facts.Notes.push_back({MapInfoFile, "the map holds none"});
    return;
  }
  ReadPartWith(map, MapInfoFile, facts, [&](const std::string& bytes) { facts.Info = ReadMapInfo(bytes); });
}

void ReadStrings(TMapFiles& map, bool texts, TMapFacts& facts) {
  ForgetNotesOn(facts, TriggerStringsFile);
  facts.Strings.reset();
  if (!map.Contains(TriggerStringsFile)) {
    // An empty table, not an unset one: without the file each lookup is a No, whereas a file that
    // fails to read leaves Strings unset and the answer Unknown.
    facts.Strings.emplace();
    return;
  }
  ReadPartWith(map, TriggerStringsFile, facts,
               [&](const std::string& bytes) { facts.Strings = ReadTriggerStrings(bytes, texts); });
}

void ReadObjects(TMapFiles& map, bool names, TMapFacts& facts) {
  for (const TObjectFile& file : ObjectFiles) ForgetNotesOn(facts, file.Name);
  for (const TObjectTable& table : ObjectTables) ForgetNotesOn(facts, table.Name);
  facts.Objects.reset();
  std::vector<TMapObject> objects;
  TObjectNames objectNames;
  bool complete = true;
  for (const TObjectFile& file : ObjectFiles) {
    if (!map.Contains(file.Name)) continue;
    // &= has no short cut, so after one failure the other files are still read and can leave notes
    // of their own.
    complete &= ReadPartWith(map, file.Name, facts, [&](const std::string& bytes) {
      ReadObjectFile(bytes, file.Kind, objects, names ? &objectNames : nullptr);
    });
  }
  for (const TObjectTable& table : ObjectTables) {
    if (!map.Contains(table.Name)) continue;
    complete &= ReadPartWith(map, table.Name, facts,
                             [&](const std::string& text) { ReadObjectTable(text, table.Kind, objects); });
  }
  // An id may be in the file that could not be read: no id is known missing.
  if (complete) facts.Objects.emplace(objects, objectNames);
}

void ReadFiles(TMapFiles& map, TMapFacts& facts) {
  std::vector<std::string> names;
  std::vector<std::uint64_t> keys;
  try {
    names = map.ListedNames();
    // A folder's keys are worked out from its names; other maps supply keys themselves, so there a
    // file may be held without a listed name.
    if (map.IsFolder()) {
      keys.reserve(names.size());
      for (const std::string& name : names) keys.push_back(MpqNameKey(name));
    } else {
      keys = map.NameKeys();
    }
  } catch (const TArchiveError& error) {
    // Which files the map holds is not known.
    facts.Notes.push_back({"map", error.Message});
    return;
  }
  // A bad import list costs only names: the keys decide what the map holds, so Files is set all
  // the same.
  if (map.Contains(ImportListFile))
    ReadPartWith(map, ImportListFile, facts, [&](const std::string& bytes) {
      for (std::string& path : ReadImportList(bytes)) names.push_back(std::move(path));
    });
  facts.Files.emplace(std::move(keys), std::move(names));
}

}  // namespace

std::uint32_t FoldedId(std::uint32_t id) {
  std::uint32_t folded = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    // 'A00B' (0x41303042) folds to 'a00b' (0x61303062); bytes other than A to Z stay.
    std::uint32_t byte = id >> shift & 0xFF;
    if (byte >= 'A' && byte <= 'Z') byte += 'a' - 'A';
    folded |= byte << shift;
  }
  return folded;
}

TMapObjects::TMapObjects(const std::vector<TMapObject>& objects, const TObjectNames& names) {
  // The objects' places by id, in the order read: the first of each id wins.
  std::vector<std::uint32_t> order(objects.size());
  // Sorting places instead of objects keeps each object's index, by which names.Entries is
  // searched; that search needs the entries in rising order of Object. The stable sort leaves
  // equal ids in reading order, so the test below keeps the first one.
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return objects[a].Id < objects[b].Id; });
  for (std::uint32_t place : order) {
    const TMapObject& object = objects[place];
    if (!Objects_.empty() && Objects_.back().Id == object.Id) continue;
    Objects_.push_back(object);
    auto named = std::lower_bound(names.Entries.begin(), names.Entries.end(), place,
                                  [](const TObjectNames::TEntry& entry, std::uint32_t at) { return entry.Object < at; });
    if (named == names.Entries.end() || named->Object != place) continue;
    Names_.push_back({object.Id, static_cast<std::uint32_t>(NameText_.size()), named->Size});
    NameText_.append(names.Text, named->Offset, named->Size);
  }
  Objects_.shrink_to_fit();
  Folded_.reserve(Objects_.size());
  // The folded id in the high half groups the spellings, the real id in the low half tells them
  // apart: 'A00B' gives 0x6130306241303042.
  for (const TMapObject& object : Objects_) Folded_.push_back(std::uint64_t{FoldedId(object.Id)} << 32 | object.Id);
  std::sort(Folded_.begin(), Folded_.end());
}

std::string_view TMapObjects::Name(std::uint32_t id) const {
  auto it = std::lower_bound(Names_.begin(), Names_.end(), id, [](const TName& name, std::uint32_t value) { return name.Id < value; });
  if (it == Names_.end() || it->Id != id) return {};
  return std::string_view(NameText_).substr(it->Offset, it->Size);
}

const TMapObject* TMapObjects::Find(std::uint32_t id) const {
  auto it = std::lower_bound(Objects_.begin(), Objects_.end(), id,
                             [](const TMapObject& object, std::uint32_t value) { return object.Id < value; });
  return it != Objects_.end() && it->Id == id ? &*it : nullptr;
}

std::vector<std::uint32_t> TMapObjects::OtherCase(std::uint32_t id) const {
  std::vector<std::uint32_t> ids;
  // With a zero low half this is no greater than any entry of the group, so lower_bound lands on
  // its first; the walk ends when the high half changes.
  const std::uint64_t folded = std::uint64_t{FoldedId(id)} << 32;
  for (auto it = std::lower_bound(Folded_.begin(), Folded_.end(), folded); it != Folded_.end() && (*it >> 32) == (folded >> 32);
       ++it)
    if (static_cast<std::uint32_t>(*it) != id) ids.push_back(static_cast<std::uint32_t>(*it));
  return ids;
}

TMapFileNames::TMapFileNames(std::vector<std::uint64_t> keys, std::vector<std::string> names) : Keys_(std::move(keys)) {
  // Holds searches Keys_ by halves, so the keys are sorted before the loop below calls it.
  std::sort(Keys_.begin(), Keys_.end());
  Keys_.erase(std::unique(Keys_.begin(), Keys_.end()), Keys_.end());
  // Only names of files the map holds, the archive's own entries aside.
  for (std::string& name : names)
    if (!name.empty() && name.front() != '(' && Holds(name)) Names_.push_back(std::move(name));
  std::sort(Names_.begin(), Names_.end());
  Names_.erase(std::unique(Names_.begin(), Names_.end()), Names_.end());
}

bool TMapFileNames::Holds(std::string_view name) const {
  return std::binary_search(Keys_.begin(), Keys_.end(), MpqNameKey(name));
}

const TMapNote* TMapFacts::NoteOn(std::string_view part) const {
  for (const TMapNote& note : Notes)
    if (note.Part == part) return &note;
  return nullptr;
}

std::string_view ObjectName(const TMapFacts& facts, std::uint32_t id) {
  if (!facts.Objects) return {};
  const std::string_view name = facts.Objects->Name(id);
  const std::optional<std::uint32_t> number = TriggerStringReference(name);
  if (!number || !facts.Strings) return name;
  return facts.Strings->Text(*number).value_or(name);
}

void ReadMapFacts(TMapFiles& map, unsigned wanted, TMapFacts& facts) {
  if (wanted & MapStringTextsPart) wanted |= MapStringsPart;
  if (wanted & MapObjectNamesPart) wanted |= MapObjectsPart;
  // With MapStringsPart read and texts now wanted, only the texts bit is missing, and the strings
  // are read a second time with them.
  const unsigned missing = wanted & ~facts.Read;
  if ((missing & MapInfoPart)) ReadInfo(map, facts);
  // A part read without what is asked now is read again with it.
  if (missing & (MapStringsPart | MapStringTextsPart)) ReadStrings(map, (wanted & MapStringTextsPart) != 0, facts);
  if (missing & (MapObjectsPart | MapObjectNamesPart)) ReadObjects(map, (wanted & MapObjectNamesPart) != 0, facts);
  if (missing & MapFilesPart) ReadFiles(map, facts);
  // Set for failed parts as well, so a broken file is not read again for each literal.
  facts.Read |= wanted;
}

TMapFiles* TMapData::Map() {
  if (Map_) return Map_.get();
  try {
    int openError = 0;
    // A map that fails to open is not remembered here: callers set the Read bit of their part, or
    // each question would try again and add another note.
    Map_ = OpenMapFiles(Path_, openError);
    if (!Map_)
      Facts_.Notes.push_back({"map", openError ? "it cannot be opened: " + SystemErrorText(openError) : "it is not a map"});
  } catch (const TArchiveError& error) {
    Facts_.Notes.push_back({"map", error.Message});
  }
  return Map_.get();
}

// Drops half-done reading but keeps Facts_. The readers go before the map they came from; a later
// question about an unfinished part opens the map again and starts over.
void TMapData::Close() {
  Strings_.reset();
  StringsSoFar_.reset();
  ObjectSources_.clear();
  ObjectSourcesListed_ = false;
  IdsSoFar_.clear();
  Map_.reset();
}

const TMapFacts& TMapData::Facts(unsigned wanted) {
  // Also the way to look at the facts without reading: a wanted of 0 returns here. The reference
  // is to Facts_ itself, so later questions change what the caller sees.
  if ((wanted & ~Facts_.Read) == 0) return Facts_;
  TMapFiles* map = Map();
  if (!map) {
    Facts_.Read |= wanted;
    return Facts_;
  }
  try {
    ReadMapFacts(*map, wanted, Facts_);
  } catch (const TArchiveError& error) {
    Facts_.Notes.push_back({"map", error.Message});
    Facts_.Read |= wanted;
  }
  LetGoUnlessReading();
  return Facts_;
}

void TMapData::LetGoUnlessReading() {
  if (!Strings_ && ObjectSources_.empty()) Map_.reset();
}

void TMapData::Grow(TMapFileStart& start, std::size_t step) {
  constexpr std::size_t First = std::size_t{16} << 10;
  // Without a step the bytes double, 16 KiB, 32, 64, which suits a caller that parses from the
  // start each time: the parses together come to about twice the last one. With a step the growth
  // is even.
  const std::size_t target = step ? start.Bytes.size() + step : std::max(start.Bytes.size() * 2, First);
  // Room for what this step reads (and a sector more), as far as the file
  // goes: not the whole file at once, whose fresh pages (a huge page, for a
  // large one) would cost more to clear than the start read takes.
  if (start.Reader) {
    const std::uint64_t size = start.Reader->Size();
    const std::size_t room = target + (std::size_t{4} << 10);
    // For a first piece room is 16384 + 4096 = 20480 bytes, cut to 5000 for a file of that size. A
    // size of 0 sets no limit.
    start.Bytes.reserve(size ? std::min<std::size_t>(room, static_cast<std::size_t>(size)) : room);
  }
  while (!start.Whole && start.Bytes.size() < target) {
    // A piece that fails (running out of memory too) leaves the bytes as
    // they were, to be read again.
    const std::size_t before = start.Bytes.size();
    try {
      if (!start.Reader->ReadMore(start.Bytes)) start.Whole = true;
    } catch (...) {
      start.Bytes.resize(before);
      throw;
    }
  }
  if (start.Whole) start.Reader.reset();
}

void TMapData::ReadMoreStrings() {
  try {
    if (!Strings_) {
      TMapFiles* map = Map();
      if (!map || !map->Contains(TriggerStringsFile)) {
        // No map: nothing is known. No war3map.wts: no string is defined.
        if (map) Facts_.Strings.emplace();
        Facts_.Read |= MapStringsPart;
        LetGoUnlessReading();
        return;
      }
      // Opened before Strings_ is set, as a set Strings_ means a read under way with a reader in
      // it.
      std::unique_ptr<TMapFileReader> reader = map->OpenReader(TriggerStringsFile, MaxMapDataSize);
      Strings_.emplace();
      Strings_->Reader = std::move(reader);
    }
    Grow(*Strings_);
    bool partial = false;
    // The parse starts from the first byte each time. The partial flag is passed only while more
    // bytes may come, since after the last one there is nothing to wait for.
    StringsSoFar_ = ReadTriggerStrings(Strings_->Bytes, false, Strings_->Whole ? nullptr : &partial);
    if (partial) return;
    Facts_.Strings = std::move(StringsSoFar_);
  } catch (const TArchiveError& error) {
    Facts_.Notes.push_back({TriggerStringsFile, error.Message});
  } catch (const TMapDataError& error) {
    Facts_.Notes.push_back({TriggerStringsFile, error.Message});
  }
  // Reached at the end of the file and after a failure alike; after a failure Facts_.Strings is
  // unset, and the strings found so far are dropped.
  Facts_.Read |= MapStringsPart;
  Strings_.reset();
  StringsSoFar_.reset();
  LetGoUnlessReading();
}

TMapAnswer TMapData::DefinesString(std::uint32_t number) {
  for (;;) {
    if (Facts_.Read & MapStringsPart) {
      if (!Facts_.Strings) return TMapAnswer::Unknown;
      return Facts_.Strings->Defines(number) ? TMapAnswer::Yes : TMapAnswer::No;
    }
    // A Yes can come from the part read so far; a No must wait for the end of the file. The loop
    // ends because each call reads further or sets the Read bit.
    if (StringsSoFar_ && StringsSoFar_->Defines(number)) return TMapAnswer::Yes;
    ReadMoreStrings();
  }
}

namespace {

// How much more of an object file is read at a time.
constexpr std::size_t ObjectStep = std::size_t{16} << 10;

// Whether an object of the kind is likely to have the id: the editor gives
// a new object an id starting with its kind's letter (units by race).
bool LikelyKind(std::uint32_t id, TObjectKind kind) {
  // The top byte is the id's first character: 'h001' points to units, 'B001' to buffs and
  // destructables. A wrong guess costs time, not correctness, as the other kinds are read
  // afterwards.
  switch (static_cast<char>(id >> 24)) {
    case 'A': return kind == TObjectKind::Ability;
    case 'B': return kind == TObjectKind::Buff || kind == TObjectKind::Destructable;
    case 'D': return kind == TObjectKind::Doodad;
    case 'I': return kind == TObjectKind::Item;
    case 'R': return kind == TObjectKind::Upgrade;
    case 'h': case 'o': case 'u': case 'e': case 'n':
    case 'H': case 'O': case 'U': case 'E': case 'N': return kind == TObjectKind::Unit;
    default: return false;
  }
}

}  // namespace

bool TMapData::ReadMoreObjects(TMapObjectSource& source) {
  try {
    // Opened when first needed. Map_ is used directly: it stays open while ObjectSources_ has
    // entries, which is where source comes from.
    if (!source.Start.Reader && !source.Start.Whole) source.Start.Reader = Map_->OpenReader(source.Name, MaxMapDataSize);
    Grow(source.Start, source.Table ? 0 : ObjectStep);
    if (source.Table && !source.Start.Whole) return true;
    const std::size_t before = source.Objects.size();
    if (source.Table)
      ReadObjectTable(source.Start.Bytes, source.Kind, source.Objects);
    else
      ReadObjectFileOn(source.Start.Bytes, source.Start.Whole, source.Kind, source.Progress, source.Objects);
    for (std::size_t i = before; i < source.Objects.size(); ++i) IdsSoFar_.insert(source.Objects[i].Id);
    // What lies before the next object is read: only the rest is kept.
    if (!source.Table && source.Progress.At >= ObjectStep) {
      // With At at 20000 of 32768 bytes, 12768 are kept and At starts from 0 again; the next step
      // then aims for 29152.
      source.Start.Bytes.erase(0, source.Progress.At);
      source.Progress.At = 0;
    }
    if (source.Table || source.Progress.Done() || source.Start.Whole) {
      // Read to its end (or its second table's): its bytes are let go.
      source.Done = true;
      // This clears Whole too, so from here Done alone keeps the file from being opened again.
      source.Start = {};
    }
    return true;
  } catch (const TArchiveError& error) {
    Facts_.Notes.push_back({source.Name, error.Message});
  } catch (const TMapDataError& error) {
    Facts_.Notes.push_back({source.Name, error.Message});
  }
  return false;
}

TMapAnswer TMapData::DefinesObject(std::uint32_t id) {
  if (!(Facts_.Read & MapObjectsPart) && IdsSoFar_.count(id)) return TMapAnswer::Yes;
  if (!(Facts_.Read & MapObjectsPart) && !ObjectSourcesListed_) {
    TMapFiles* map = Map();
    if (!map) {
      Facts_.Read |= MapObjectsPart;
    } else {
      try {
        std::vector<TMapObjectSource> sources;
        for (const TObjectFile& file : ObjectFiles)
          if (map->Contains(file.Name)) sources.push_back({file.Name, file.Kind, false, {}, {}, {}, false});
        for (const TObjectTable& table : ObjectTables)
          if (map->Contains(table.Name)) sources.push_back({table.Name, table.Kind, true, {}, {}, {}, false});
        // Stored after the last Contains, so a failure leaves no half list. The flag is separate
        // because a map with no object files has an empty list.
        ObjectSources_ = std::move(sources);
        ObjectSourcesListed_ = true;
      } catch (const TArchiveError& error) {
        Facts_.Notes.push_back({"map", error.Message});
        Facts_.Read |= MapObjectsPart;
      }
    }
  }
  if (!(Facts_.Read & MapObjectsPart)) {
    // The files of the likely kind first, then the others, each read on
    // until it holds the id or ends.
    for (const bool likely : {true, false})
      for (TMapObjectSource& source : ObjectSources_) {
        // Each source falls in just one of the two passes; with an unknown first letter the first
        // pass is empty.
        if (LikelyKind(id, source.Kind) != likely) continue;
        while (!source.Done) {
          if (!ReadMoreObjects(source)) {
            // An id may be in the file that cannot be read: none is known missing.
            Facts_.Read |= MapObjectsPart;
            // Ids found earlier are dropped as well, so later questions are answered Unknown, even
            // for those that got a Yes.
            ObjectSources_.clear();
            IdsSoFar_.clear();
            LetGoUnlessReading();
            return TMapAnswer::Unknown;
          }
          if (IdsSoFar_.count(id)) return TMapAnswer::Yes;
        }
      }
    // Every file read whole: the objects in the order of the files.
    std::vector<TMapObject> objects;
    // Joined in list order, files before tables, not in the order of reading, since the first
    // object of an id wins; ReadObjects keeps the same order.
    for (const TMapObjectSource& source : ObjectSources_) objects.insert(objects.end(), source.Objects.begin(), source.Objects.end());
    Facts_.Objects.emplace(objects);
    Facts_.Read |= MapObjectsPart;
    ObjectSources_.clear();
    IdsSoFar_.clear();
    LetGoUnlessReading();
  }
  if (!Facts_.Objects) return TMapAnswer::Unknown;
  return Facts_.Objects->Defines(id) ? TMapAnswer::Yes : TMapAnswer::No;
}
