#include "parser/WarningsNatives.h"

#include <algorithm>
#include <array>

namespace {

struct TNamed {
  std::string_view Name;
  std::uint16_t Effects;
};

constexpr std::uint16_t Desyncs = feDesyncs;
// A new object is an agent too: making one in local code desyncs.
constexpr std::uint16_t New = feNewObject | feDesyncs;
constexpr std::uint16_t Safe = 0;

// Functions known by name. Evidence:
// - local values: GetLocalPlayer is the one native whose value is the local
//   player (the natives' documentation; Blizzard's ...ForPlayer functions).
// - new objects: the bodies of Blizzard.j (both patches alike) and the
//   natives' documentation ("creates a new rectangle on each call", "use
//   RemoveLocation"); shared objects (GetPlayersAll, GetPlayableMapRect,
//   GetLastCreated...BJ but GetLastCreatedGroup, Condition, Filter) are
//   deliberately absent. Every agent made in local code desyncs.
// - group consumers: the seven functions of Blizzard.j that read
//   bj_wantDestroyGroup and destroy their group when it is set.
// - desyncs by name: random numbers (the generator is shared), waits,
//   SelectGroupForPlayerBJ (its ForGroup in a local block is a known
//   desync), and unit, hero, widget and player state that the families
//   below do not cover.
// - callbacks: a timer started, or a group or force walked, in local code
//   runs its function for those players only; Blizzard.j itself starts a
//   timer in a local block whose callback only sets volumes.
// - safe by name (exceptions to the families): visuals (vertex colour,
//   animation, scale, look-at, the indicator, alternate icons, player name
//   and colour), and the hashtable's removals (state that matters only when
//   synced code reads it).
constexpr TNamed Known[] = {
    {"GetLocalPlayer", feLocalResult},
    // locations
    {"Location", New}, {"GetUnitLoc", New}, {"GetSpellTargetLoc", New}, {"GetOrderPointLoc", New},
    {"GetUnitRallyPoint", New}, {"GetStartLocationLoc", New}, {"GetCameraTargetPositionLoc", New},
    {"GetCameraEyePositionLoc", New}, {"CameraSetupGetDestPositionLoc", New},
    {"BlzGetTriggerPlayerMousePosition", New}, {"GetRectCenter", New}, {"PolarProjectionBJ", New},
    {"OffsetLocation", New}, {"GetRandomLocInRect", New}, {"GetItemLoc", New}, {"GetDestructableLoc", New},
    {"GetPlayerStartLocationLoc", New}, {"WaygateGetDestinationLocBJ", New},
    // groups
    {"CreateGroup", New}, {"GetUnitsInRangeOfLocAll", New}, {"GetUnitsInRangeOfLocMatching", New},
    {"GetUnitsInRectAll", New}, {"GetUnitsInRectMatching", New}, {"GetUnitsInRectOfPlayer", New},
    {"GetUnitsOfPlayerAll", New}, {"GetUnitsOfPlayerMatching", New}, {"GetUnitsOfPlayerAndTypeId", New},
    {"GetUnitsOfTypeIdAll", New}, {"GetUnitsSelectedAll", New}, {"GetRandomSubGroup", New},
    {"GetLastCreatedGroup", New},
    // forces
    {"CreateForce", New}, {"GetForceOfPlayer", New}, {"GetPlayersAllies", New}, {"GetPlayersEnemies", New},
    {"GetPlayersMatching", New}, {"GetPlayersByMapControl", New},
    // rects
    {"Rect", New}, {"RectFromLoc", New}, {"GetWorldBounds", New}, {"GetEntireMapRect", New},
    {"GetCurrentCameraBoundsMapRectBJ", New}, {"GetRectFromCircleBJ", New}, {"OffsetRectBJ", New},
    {"RectFromCenterSizeBJ", New},
    // effects (the Blizzard library's own makers keep theirs in bj_lastCreatedEffect)
    {"AddSpecialEffect", New}, {"AddSpecialEffectLoc", New}, {"AddSpecialEffectTarget", New},
    {"AddSpellEffect", New}, {"AddSpellEffectLoc", New}, {"AddSpellEffectById", New},
    {"AddSpellEffectByIdLoc", New}, {"AddSpellEffectTarget", New}, {"AddSpellEffectTargetById", New},
    // what destroys them
    {"RemoveLocation", feDestroys | Desyncs}, {"DestroyGroup", feDestroys | Desyncs},
    {"DestroyForce", feDestroys | Desyncs}, {"RemoveRect", feDestroys | Desyncs},
    {"DestroyEffect", feDestroys | Desyncs},
    // the consumers of bj_wantDestroyGroup
    {"ForGroupBJ", feGroupConsumer}, {"GroupAddGroup", feGroupConsumer}, {"GroupRemoveGroup", feGroupConsumer},
    {"GroupPickRandomUnit", feGroupConsumer | Desyncs}, {"CountUnitsInGroup", feGroupConsumer},
    {"IsUnitGroupEmptyBJ", feGroupConsumer}, {"IsUnitGroupDeadBJ", feGroupConsumer},
    // other agents made or changed
    {"DialogAddButton", Desyncs}, {"DialogAddQuitButton", Desyncs}, {"And", Desyncs},
    {"Or", Desyncs}, {"Not", Desyncs}, {"InitHashtable", Desyncs}, {"InitGameCache", Desyncs},
    // random numbers, waits, timers
    {"GetRandomInt", Desyncs}, {"GetRandomReal", Desyncs}, {"SetRandomSeed", Desyncs},
    {"TriggerSleepAction", Desyncs}, {"PolledWait", Desyncs}, {"TriggerWaitForSound", Desyncs},
    {"TimerStart", feRunsCode}, {"ForGroup", feRunsCode}, {"ForForce", feRunsCode},
    {"EnumDestructablesInRect", feRunsCode}, {"EnumItemsInRect", feRunsCode},
    {"SelectGroupForPlayerBJ", Desyncs},
    // state outside the families
    {"KillUnit", Desyncs}, {"ShowUnit", Desyncs}, {"PauseUnit", Desyncs}, {"KillDestructable", Desyncs},
    {"ShowDestructable", Desyncs}, {"SetWidgetLife", Desyncs}, {"ReviveHero", Desyncs},
    {"ReviveHeroLoc", Desyncs}, {"SelectHeroSkill", Desyncs}, {"AddHeroXP", Desyncs},
    {"SuspendHeroXP", Desyncs}, {"SetResourceAmount", Desyncs}, {"AddResourceAmount", Desyncs},
    // visuals and removals that the families would take for state
    {"UnitAddIndicator", Safe}, {"UnitSetUsesAltIcon", Safe}, {"SetUnitVertexColor", Safe},
    {"SetUnitColor", Safe}, {"SetUnitAnimation", Safe}, {"SetUnitAnimationByIndex", Safe},
    {"SetUnitAnimationWithRarity", Safe}, {"SetUnitTimeScale", Safe}, {"SetUnitScale", Safe},
    {"SetUnitBlendTime", Safe}, {"SetUnitLookAt", Safe}, {"SetDestructableAnimation", Safe},
    {"SetDestructableAnimationSpeed", Safe}, {"SetPlayerName", Safe}, {"SetPlayerColor", Safe},
};

constexpr std::size_t KnownCount = std::size(Known);

// The names in sorted order.
constexpr std::array<TNamed, KnownCount> SortedKnown = [] {
  std::array<TNamed, KnownCount> sorted{};
  for (std::size_t i = 0; i < KnownCount; ++i) sorted[i] = Known[i];
  std::sort(sorted.begin(), sorted.end(), [](const TNamed& a, const TNamed& b) { return a.Name < b.Name; });
  return sorted;
}();

// Families of natives by the start of their names. Evidence: the natives'
// documentation and the community's lists of desyncs: making or destroying
// an agent in local code allocates handles on one computer only; orders and
// unit, hero, item, destructable and player state change the game itself.
// Create.../Add... count when they return an agent (texttags, lightning,
// images, ubersplats and frames are not agents and may be made locally),
// Destroy.../Remove... when they take one.
constexpr TNamed Families[] = {
    {"Create", feDesyncsIfAgentResult}, {"BlzCreate", feDesyncsIfAgentResult},
    {"Add", feDesyncsIfAgentResult}, {"Destroy", feDesyncsIfAgentFirst},
    {"Remove", feDesyncsIfAgentFirst}, {"Issue", Desyncs}, {"SetUnit", Desyncs},
    {"BlzSetUnit", Desyncs}, {"SetHero", Desyncs}, {"SetPlayer", Desyncs}, {"SetItem", Desyncs},
    {"SetDestructable", Desyncs}, {"TriggerRegister", Desyncs}, {"TriggerAdd", Desyncs},
    {"UnitAdd", Desyncs}, {"UnitRemove", Desyncs}, {"UnitDamage", Desyncs}, {"UnitApply", Desyncs},
    {"UnitReset", Desyncs}, {"UnitShare", Desyncs}, {"UnitSuspend", Desyncs}, {"UnitModify", Desyncs},
    {"UnitDrop", Desyncs}, {"UnitUse", Desyncs}, {"UnitIgnore", Desyncs}, {"UnitWake", Desyncs},
    {"UnitMake", Desyncs}, {"UnitPause", Desyncs}, {"UnitStrip", Desyncs},
    {"UnitSetConstruction", Desyncs}, {"UnitSetUpgrade", Desyncs},
};

// A filter of the names in Known by a hash of each: most names of a script
// are in none of the tables, and the filter tells so without a search.
constexpr std::uint32_t NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}
constexpr std::size_t FilterBits = 4096;
constexpr std::array<std::uint64_t, FilterBits / 64> KnownFilter = [] {
  std::array<std::uint64_t, FilterBits / 64> filter{};
  for (const TNamed& entry : Known) {
    const std::uint32_t bit = NameHash(entry.Name) % FilterBits;
    filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  return filter;
}();

bool MayBeKnown(std::string_view name) {
  const std::uint32_t bit = NameHash(name) % FilterBits;
  return (KnownFilter[bit / 64] >> (bit % 64)) & 1u;
}

bool StartsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

std::uint16_t KnownEffects(std::string_view name, bool native) {
  if (MayBeKnown(name)) {
    auto found = std::lower_bound(SortedKnown.begin(), SortedKnown.end(), name,
                                  [](const TNamed& entry, std::string_view key) { return entry.Name < key; });
    if (found != SortedKnown.end() && found->Name == name) return found->Effects;
  }
  if (!native) return 0;
  // The hashtable's Save...Handle natives keep the object (and the
  // hashtable is synced state: saving in local code is not reported).
  if (StartsWith(name, "Save") && EndsWith(name, "Handle")) return feKeeps;
  if (StartsWith(name, "RemoveSaved")) return 0;
  // Orders of a whole group: GroupImmediateOrder, GroupPointOrderLoc, ...
  if (StartsWith(name, "Group") && name.find("Order") != std::string_view::npos) return feDesyncs;
  for (const TNamed& family : Families)
    if (StartsWith(name, family.Name)) return family.Effects;
  return 0;
}

bool IsEditorFunction(std::string_view name) {
  static constexpr std::string_view Prefixes[] = {
      "CreateBuildingsForPlayer", "CreateUnitsForPlayer", "CreateNeutralHostile", "CreateNeutralPassive",
      "CreateNeutralUnits",
  };
  static constexpr std::string_view Names[] = {
      "CreateAllDestructables", "CreateAllItems", "CreateAllUnits", "CreateCameras",
      "CreatePlayerBuildings",  "CreatePlayerUnits", "CreateRegions", "InitSounds",
  };
  for (std::string_view prefix : Prefixes)
    if (StartsWith(name, prefix)) return true;
  for (std::string_view known : Names)
    if (name == known) return true;
  return EndsWith(name, "_DropItems");
}
