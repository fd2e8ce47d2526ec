#include "mapdata/ObjectData.h"

#include <optional>
#include <string_view>

#include "mapdata/MapBytes.h"

namespace {

// Doodads, abilities and upgrades give each change a level (or variation)
// and a data column.
bool HasLevels(TObjectKind kind) {
  return kind == TObjectKind::Doodad || kind == TObjectKind::Ability || kind == TObjectKind::Upgrade;
}

// The field that holds an object's name, by kind.
std::uint32_t NameField(TObjectKind kind) {
  switch (kind) {
    case TObjectKind::Unit:
    case TObjectKind::Item: return RawId("unam");
    case TObjectKind::Destructable: return RawId("bnam");
    case TObjectKind::Doodad: return RawId("dnam");
    case TObjectKind::Ability: return RawId("anam");
    case TObjectKind::Buff: return RawId("fnam");
    case TObjectKind::Upgrade: return RawId("gnam");
  }
  return 0;
}

enum : std::int32_t { ValueInteger = 0, ValueReal = 1, ValueUnreal = 2, ValueString = 3 };

// Steps over one change; answers its value when it is a string of the
// kind's name field.
std::optional<std::string_view> ReadChange(TMapBytes& in, TObjectKind kind) {
  const std::size_t start = in.Offset();
  const std::uint32_t field = in.Id();
  const std::int32_t type = in.Int();
  if (HasLevels(kind)) in.Skip(8);
  std::optional<std::string_view> name;
  switch (type) {
    case ValueInteger:
    case ValueReal:
    case ValueUnreal: in.Skip(4); break;
    case ValueString: {
      const std::string_view value = in.String();
      if (field == NameField(kind)) name = value;
      break;
    }
    default:
      BadMapData("a change at byte " + std::to_string(start) + " has a value of unknown type " +
                 std::to_string(type));
  }
  in.Skip(4);  // the end marker
  return name;
}

// A count as the file gives it: one that is negative is no count.
std::uint32_t Count(TMapBytes& in, const char* what) {
  const std::int32_t count = in.Int();
  if (count < 0) BadMapData(std::string("a count of ") + what + " is negative (" + std::to_string(count) + ")");
  return static_cast<std::uint32_t>(count);
}

}  // namespace

const char* ObjectKindName(TObjectKind kind) {
  switch (kind) {
    case TObjectKind::Unit: return "unit";
    case TObjectKind::Item: return "item";
    case TObjectKind::Destructable: return "destructable";
    case TObjectKind::Doodad: return "doodad";
    case TObjectKind::Ability: return "ability";
    case TObjectKind::Buff: return "buff";
    case TObjectKind::Upgrade: return "upgrade";
  }
  return "object";
}

namespace {

// One object at the reader's place; its name, when `names`, into `name`.
TMapObject ReadObject(TMapBytes& in, std::int32_t version, TObjectKind kind, bool custom, bool names,
                      std::optional<std::string_view>& name) {
  TMapObject object;
  object.Kind = kind;
  object.Custom = custom;
  object.Base = in.Id();
  const std::uint32_t id = in.Id();
  object.Id = custom ? id : object.Base;
  const std::uint32_t sets = version >= 3 ? Count(in, "sets") : 1;
  // (Soft bytes that end give zeros: the loops stop there.)
  for (std::uint32_t set = 0; set < sets && !in.Ended(); ++set) {
    if (version >= 3) in.Skip(4);  // the set's flags
    const std::uint32_t changes = Count(in, "changes");
    for (std::uint32_t change = 0; change < changes && !in.Ended(); ++change) {
      const std::optional<std::string_view> value = ReadChange(in, kind);
      if (value && names && !name) name = value;
    }
  }
  return object;
}

std::int32_t ReadVersion(TMapBytes& in) {
  const std::int32_t version = in.Int();
  if (version < 1 || version > 3) BadMapData("its version " + std::to_string(version) + " is not one of 1 to 3");
  return version;
}

}  // namespace

void ReadObjectFile(std::string_view bytes, TObjectKind kind, std::vector<TMapObject>& objects, TObjectNames* names) {
  TMapBytes in(bytes);
  const std::int32_t version = ReadVersion(in);
  // Read apart, so that a file that fails adds nothing.
  std::vector<TMapObject> read;
  TObjectNames readNames;
  for (const bool custom : {false, true}) {
    // Every object takes at least 12 bytes: a claimed count ends at the
    // file's end, never before a pass over it.
    const std::uint32_t count = Count(in, "objects");
    for (std::uint32_t i = 0; i < count; ++i) {
      std::optional<std::string_view> name;
      read.push_back(ReadObject(in, version, kind, custom, names != nullptr, name));
      if (!name) continue;
      readNames.Entries.push_back({static_cast<std::uint32_t>(objects.size() + read.size() - 1),
                                   static_cast<std::uint32_t>(names->Text.size() + readNames.Text.size()),
                                   static_cast<std::uint32_t>(name->size())});
      readNames.Text += *name;
    }
  }
  objects.insert(objects.end(), read.begin(), read.end());
  if (!names) return;
  names->Entries.insert(names->Entries.end(), readNames.Entries.begin(), readNames.Entries.end());
  names->Text += readNames.Text;
}

void ReadObjectFileOn(std::string_view bytes, bool whole, TObjectKind kind, TObjectFileProgress& progress,
                      std::vector<TMapObject>& objects) {
  // Bytes that end inside an object are read on when more of them come:
  // told by Ended(), not thrown (the first exception of a process costs
  // more than reading a whole object file).
  TMapBytes in(bytes, !whole);
  in.Skip(progress.At);
  if (!progress.Begun) {
    const std::int32_t version = in.Int();
    if (in.Ended()) return;
    if (version < 1 || version > 3) BadMapData("its version " + std::to_string(version) + " is not one of 1 to 3");
    progress.Version = version;
    progress.Begun = true;
    progress.At = in.Offset();
  }
  while (progress.Table < 2) {
    if (!progress.Counted) {
      const std::uint32_t count = Count(in, "objects");
      if (in.Ended()) return;
      progress.Left = count;
      progress.Counted = true;
      progress.At = in.Offset();
    }
    for (; progress.Left > 0; --progress.Left) {
      std::optional<std::string_view> name;
      const TMapObject object = ReadObject(in, progress.Version, kind, progress.Table == 1, false, name);
      if (in.Ended()) return;
      objects.push_back(object);
      progress.At = in.Offset();
    }
    ++progress.Table;
    progress.Counted = false;
  }
}
