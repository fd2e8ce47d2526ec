// libFuzzer target: the map-data readers on the input bytes. The first byte
// chooses the reader of the rest: war3map.w3i ('i'), war3map.wts ('s'), an
// object file ('o', 'O': of a kind without and with levels), an object
// table ('t'), war3map.imp ('m'), a trigger-string reference ('r'); the
// start of a war3map.wts and an object file read on piece by piece must
// agree with the whole file; any
// other byte reads the facts of a whole map in memory, whose files are the
// rest's pieces between lines "=====" (w3i, wts, two object files, an
// object table, the import list), every part asked for. A TMapDataError
// (or a note) is the expected outcome of bad bytes; a crash, a sanitizer
// report, a hang or memory beyond a small multiple of the input is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/MpqArchive.h"
#include "mapdata/ImportList.h"
#include "mapdata/MapBytes.h"
#include "mapdata/MapFacts.h"
#include "mapdata/ObjectData.h"
#include "mapdata/ObjectTable.h"

namespace {

constexpr const char* PieceNames[] = {"war3map.w3i", "war3map.wts", "war3map.w3u", "war3mapSkin.w3a",
                                      "Units\\ItemData.slk", "war3map.imp"};
constexpr std::size_t PieceCount = sizeof PieceNames / sizeof PieceNames[0];

bool SameName(std::string_view a, std::string_view b) {
  return MpqNameKey(a) == MpqNameKey(b);
}

// A map whose files are pieces of the input.
class TMemoryMap final : public TMapFiles {
 public:
  explicit TMemoryMap(std::string_view bytes) {
    for (std::size_t i = 0; i < PieceCount; ++i) {
      const std::size_t cut = bytes.find("\n=====\n");
      Pieces_.emplace_back(bytes.substr(0, cut));
      if (cut == std::string_view::npos) break;
      bytes.remove_prefix(cut + 7);
    }
  }
  bool Contains(std::string_view name) override { return Find(name) != nullptr; }
  std::string Read(std::string_view name, std::uint64_t limit) override {
    const std::string_view* piece = Find(name);
    if (!piece) throw TArchiveError("no such file");
    if (piece->size() > limit) throw TArchiveError("too large");
    return std::string(*piece);
  }
  std::vector<std::uint64_t> NameKeys() override {
    std::vector<std::uint64_t> keys;
    for (std::size_t i = 0; i < Pieces_.size(); ++i) keys.push_back(MpqNameKey(PieceNames[i]));
    return keys;
  }
  std::vector<std::string> ListedNames() override { return {PieceNames, PieceNames + Pieces_.size()}; }
  bool IsFolder() const override { return false; }

 private:
  const std::string_view* Find(std::string_view name) const {
    for (std::size_t i = 0; i < Pieces_.size(); ++i)
      if (SameName(name, PieceNames[i])) return &Pieces_[i];
    return nullptr;
  }
  std::vector<std::string_view> Pieces_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<TMapObject> objects;
  TObjectNames names;
  try {
    switch (data[0]) {
      case 'i': ReadMapInfo(rest); break;
      case 's': {
        // The start of the file defines no string the whole file does not.
        bool partial = false;
        const TTriggerStrings start = ReadTriggerStrings(rest.substr(0, rest.size() / 2), false, &partial);
        const TTriggerStrings strings = ReadTriggerStrings(rest, true);
        for (std::uint32_t number : strings.Numbers()) strings.Text(number);
        for (std::uint32_t number : start.Numbers())
          if (!strings.Defines(number)) __builtin_trap();
        break;
      }
      case 'o':
      case 'O': {
        const TObjectKind kind = data[0] == 'o' ? TObjectKind::Unit : TObjectKind::Ability;
        // Read on piece by piece: the objects read whole come as the whole file's do.
        std::vector<TMapObject> readOn;
        TObjectFileProgress progress;
        bool failed = false;
        try {
          for (std::size_t at = 64; !progress.Done(); at += 64) {
            ReadObjectFileOn(rest.substr(0, at), at >= rest.size(), kind, progress, readOn);
            if (at >= rest.size()) break;
          }
        } catch (const TMapDataError&) {
          failed = true;
        }
        ReadObjectFile(rest, kind, objects, &names);
        if (failed || readOn.size() != objects.size()) __builtin_trap();
        for (std::size_t i = 0; i < objects.size(); ++i)
          if (readOn[i].Id != objects[i].Id) __builtin_trap();
        break;
      }
      case 't': ReadObjectTable(rest, TObjectKind::Item, objects); break;
      case 'm': ReadImportList(rest); break;
      case 'r': TriggerStringReference(rest); break;
      default: {
        TMemoryMap map(rest);
        TMapFacts facts;
        ReadMapFacts(map, MapInfoPart | MapStringsPart | MapObjectsPart, facts);
        ReadMapFacts(map, AllMapParts, facts);
        if (facts.Objects)
          for (const TMapObject& object : facts.Objects->All()) {
            facts.Objects->OtherCase(object.Id);
            facts.Objects->Name(object.Id);
          }
        if (facts.Files)
          for (const char* name : PieceNames) facts.Files->Holds(name);
      }
    }
  } catch (const TMapDataError&) {
  }
  return 0;
}
