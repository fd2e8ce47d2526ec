/*
 * Builds three script texts in memory: a natives file and a library written from fixed tables, and
 * a map of about the wanted size written from random choices. The map grows function by function,
 * and the writer records what has been declared so that later functions can pick from it. Global
 * variables are therefore chosen before the first function, and a helper can be called only once
 * it is finished. One seeded generator makes the choices, so a build gives the same map for the
 * same size and seed. Native names are put together again from the same table parts in the library
 * and the map.
 */
#include "MapGenerator.h"

#include <cstdio>
#include <string_view>
#include <vector>

// The shape follows the real map scripts measured for the benchmarks (see
// doc/benchmarks.md): about 106 identifiers per 1000 bytes, 3,900 distinct
// names in the natives and the library and 3 to 3.5 per 1000 bytes of map,
// most names short (half of the names read are 7 bytes or fewer, nine in
// ten at most 17), compact lines (tabs, no blanks around operators), many
// short functions, `if`/`elseif` chains, strings and raw ids.

namespace {

// ---------------------------------------------------------------- model

struct THandleType {
  const char* Name;    // as written in the script
  // Either handle, which the language has built in, or a type that stands earlier in ObjectTypes:
  // Natives() writes the types in table order, and a parent must be declared before its child.
  const char* Parent;
  // Goes between a verb's prefix and suffix, so "Unit" gives GetUnitX and SetUnitPosition; the
  // library's function and variable names use it too.
  const char* Camel;   // in native names
};

// Object types: each gets the full set of natives below.
constexpr THandleType ObjectTypes[] = {
    {"agent", "handle", "Agent"},           {"widget", "agent", "Widget"},
    {"unit", "widget", "Unit"},             {"item", "widget", "Item"},
    {"destructable", "widget", "Destructable"}, {"player", "agent", "Player"},
    {"force", "agent", "Force"},            {"group", "agent", "Group"},
    {"timer", "agent", "Timer"},            {"trigger", "agent", "Trigger"},
    {"location", "agent", "Location"},      {"rect", "agent", "Rect"},
    {"region", "agent", "Region"},          {"sound", "agent", "Sound"},
    {"effect", "agent", "Effect"},          {"dialog", "agent", "Dialog"},
    {"button", "agent", "Button"},          {"quest", "agent", "Quest"},
    {"questitem", "agent", "QuestItem"},    {"leaderboard", "agent", "Leaderboard"},
    {"multiboard", "agent", "Multiboard"},  {"timerdialog", "agent", "TimerDialog"},
    {"texttag", "handle", "TextTag"},       {"lightning", "handle", "Lightning"},
    {"image", "handle", "Image"},           {"ubersplat", "handle", "Ubersplat"},
    {"fogmodifier", "agent", "FogModifier"}, {"hashtable", "agent", "Hashtable"},
    {"boolexpr", "agent", "Boolexpr"},      {"conditionfunc", "boolexpr", "ConditionFunc"},
    {"filterfunc", "boolexpr", "FilterFunc"}, {"event", "agent", "Event"},
    {"triggeraction", "handle", "TriggerAction"}, {"triggercondition", "agent", "TriggerCondition"},
    {"trackable", "agent", "Trackable"},    {"gamecache", "agent", "Gamecache"},
    {"weathereffect", "handle", "WeatherEffect"}, {"terraindeformation", "handle", "TerrainDeformation"},
    {"minimapicon", "agent", "MinimapIcon"}, {"commandbutton", "agent", "CommandButton"},
};

// Enumeration types: a Convert native and a dozen constants each.
constexpr const char* EnumTypes[][2] = {
    {"race", "RACE"},           {"alliancetype", "ALLIANCE"}, {"racepreference", "RACE_PREF"},
    {"igamestate", "GAME_STATE"}, {"fgamestate", "GAME_STATE_F"}, {"playerstate", "PLAYER_STATE"},
    {"unitstate", "UNIT_STATE"}, {"aidifficulty", "AI_DIFFICULTY"}, {"gamespeed", "MAP_SPEED"},
    {"gamedifficulty", "MAP_DIFFICULTY"}, {"playercolor", "PLAYER_COLOR"}, {"mapflag", "MAP_FLAG"},
    {"placement", "MAP_PLACEMENT"}, {"startlocprio", "MAP_LOC_PRIO"}, {"raritycontrol", "RARITY"},
    {"blendmode", "BLEND_MODE"}, {"texmapflags", "TEXMAP_FLAG"}, {"fogstate", "FOG_OF_WAR"},
    {"volumegroup", "SOUND_VOLUMEGROUP"}, {"damagetype", "DAMAGE_TYPE"}, {"attacktype", "ATTACK_TYPE"},
    {"weapontype", "WEAPON_TYPE"}, {"soundtype", "SOUND_TYPE"}, {"pathingtype", "PATHING_TYPE"},
};

// Each word is one capital followed by small letters, so two words run together still split in one
// way only and no two pairs give the same name. The 36 words also set how many constants Natives()
// and Library() write, so a longer list makes both files grow.
constexpr const char* Words[] = {
    "Hero", "Spawn", "Quest", "Boss", "Wave", "Shop", "Arena", "Gold", "Lumber", "Timer", "Revive", "Item",
    "Spell", "Camera", "Intro", "Outro", "Victory", "Defeat", "Portal", "Gate", "Creep", "Bounty", "Duel", "Aura",
    "Storm", "Frost", "Fire", "Shadow", "Light", "Guard", "Tower", "Castle", "Village", "Bridge", "River", "Forest"};

// Pasted between double quotes as they stand, so a phrase must already be escaped for the script:
// four backslashes here are two in the map's text, which the script reads as one. A bare double
// quote would end the string early.
constexpr const char* Phrases[] = {
    "|cffffcc00Quest updated|r", "You have been defeated.", "The gate opens in ", " seconds",
    "|cff00ff00Victory!|r", "Not enough gold.", "Hero revived: ", "Wave ", " incoming!",
    "Press ESC to skip", "|cffff0000Warning:|r the boss awakens", "Level ", "Kills: ", "Lumber: ",
    "war3mapImported\\\\Whirlpool.mdx", "Abilities\\\\Spells\\\\Human\\\\ThunderClap\\\\ThunderClapCaster.mdl",
    "origin", "overhead", "chest", "", " "};

// A 64-bit xorshift generator. Each draw moves the state on, so adding, removing or reordering a
// single draw changes all of the map text that follows it.
struct TRandom {
  // Must not be 0: shifts and exclusive ors of 0 give 0 again, and every later draw would be 0.
  std::uint64_t State;
  std::uint64_t Next() {
    // The shifts work on each other's results, so their order matters. From state 1: 8193 after
    // the first, 8257 after the second, 1082269761 after the third, which is both the new state
    // and the value returned.
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return State;
  }
  // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined, which is why the
  // callers test a list for being empty before they draw from it.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // True for draws below the percentage: Chance(75) for 0 to 74, Chance(0) for none. It uses up
  // one draw whatever the answer.
  bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }
};

// The length of an array, known at compile time. For an array made from a string literal it
// includes the closing zero byte, which RawId() takes off again.
template <typename T, std::size_t N>
constexpr std::size_t Count(const T (&)[N]) {
  return N;
}

// Changes ASCII letters only and leaves digits, underscores and other bytes alone, whatever the
// locale.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// ---------------------------------------------------------------- natives

// The natives every object type T gets: name pattern, parameters after the
// object (or all of them for creators), result.
struct TVerb {
  // The native's name is Prefix, the type's Camel and Suffix run together. Either end may be
  // empty: "Enum", "Unit", "sInRange" give EnumUnitsInRange, and "", "Unit", "AddTag" give
  // UnitAddTag.
  const char* Prefix;
  const char* Suffix;
  // With TakesObject the text must start with a comma, because it is pasted right behind "unit
  // whichUnit". Without it this is the whole list, and an empty one is written as "nothing".
  const char* Params;  // after "T whichT" ("" for none)
  const char* Result;  // "T" for the object type
  // Also decides whether Library() writes a wrapper for the native.
  bool TakesObject;
};

// The library and the map writer spell many of these natives out themselves, such as Get..X,
// Set..Data, Is..Alive and GetTriggering.., without looking here. Renaming a verb or changing its
// parameters means changing those places too, or they will call what nobody declares.
constexpr TVerb Verbs[] = {
    {"Create", "", "player id, integer typeId, real x, real y", "T", false},
    {"Remove", "", "", "nothing", true},
    {"Get", "X", "", "real", true},
    {"Get", "Y", "", "real", true},
    {"Set", "Position", ", real x, real y", "nothing", true},
    {"Get", "Name", "", "string", true},
    {"Set", "Name", ", string name", "nothing", true},
    {"Get", "TypeId", "", "integer", true},
    {"Is", "Visible", ", player viewer", "boolean", true},
    {"Get", "Life", "", "real", true},
    {"Set", "Life", ", real value", "nothing", true},
    {"Get", "Owner", "", "player", true},
    {"GetTriggering", "", "", "T", false},
    {"Get", "Flag", ", integer whichFlag", "boolean", true},
    {"Set", "Flag", ", integer whichFlag, boolean flag", "nothing", true},
    {"Get", "Data", ", integer slot", "integer", true},
    {"Set", "Data", ", integer slot, integer value", "nothing", true},
    {"", "AddTag", ", string tag", "nothing", true},
    {"", "HasTag", ", string tag", "boolean", true},
    {"Enum", "sInRange", "real x, real y, real radius, boolexpr filter", "nothing", false},
    {"Get", "Facing", "", "real", true},
    {"Set", "Facing", ", real angle", "nothing", true},
    {"Get", "Level", "", "integer", true},
    {"Set", "Level", ", integer level", "nothing", true},
    {"Show", "", ", boolean show", "nothing", true},
    {"Is", "Alive", "", "boolean", true},
    {"Pause", "", ", boolean flag", "nothing", true},
    {"Get", "Scale", "", "real", true},
    {"Set", "Scale", ", real scale", "nothing", true},
    {"Get", "UserData", "", "integer", true},
};

// Copied line by line after all the types, so they may use handle types and enumerations alike.
// The map writer and the library call several by literal name, with the arguments in this order. A
// name must not match one built from Verbs.
constexpr const char* GeneralNatives[] = {
    "native I2S takes integer i returns string",
    "native R2S takes real r returns string",
    "native S2I takes string s returns integer",
    "native S2R takes string s returns real",
    "native I2R takes integer i returns real",
    "native R2I takes real r returns integer",
    "native GetRandomInt takes integer lowBound, integer highBound returns integer",
    "native GetRandomReal takes real lowBound, real highBound returns real",
    "native SquareRoot takes real x returns real",
    "native Sin takes real radians returns real",
    "native Cos takes real radians returns real",
    "native Atan2 takes real y, real x returns real",
    "native StringLength takes string s returns integer",
    "native SubString takes string source, integer start, integer end returns string",
    "native StringCase takes string source, boolean upper returns string",
    "constant native GetLocalPlayer takes nothing returns player",
    "constant native Player takes integer number returns player",
    "native DisplayTextToPlayer takes player toPlayer, real x, real y, string message returns nothing",
    "native CreateTrigger takes nothing returns trigger",
    "native TriggerAddAction takes trigger whichTrigger, code actionFunc returns triggeraction",
    "native TriggerAddCondition takes trigger whichTrigger, boolexpr condition returns triggercondition",
    "native TriggerRegisterTimerEvent takes trigger whichTrigger, real timeout, boolean periodic returns event",
    "native Condition takes code func returns conditionfunc",
    "native Filter takes code func returns filterfunc",
    "native TimerStart takes timer whichTimer, real timeout, boolean periodic, code handlerFunc returns nothing",
    "native PolledWait takes real duration returns nothing",
    "native ExecuteFunc takes string funcName returns nothing",
    "native GetSpellAbilityId takes nothing returns integer",
    "native GetSpellTargetX takes nothing returns real",
    "native GetSpellTargetY takes nothing returns real",
    "native GetHandleId takes handle h returns integer",
    "native SaveInteger takes hashtable table, integer parentKey, integer childKey, integer value returns nothing",
    "native LoadInteger takes hashtable table, integer parentKey, integer childKey returns integer",
    "native SaveReal takes hashtable table, integer parentKey, integer childKey, real value returns nothing",
    "native LoadReal takes hashtable table, integer parentKey, integer childKey returns real",
    "native FlushChildHashtable takes hashtable table, integer parentKey returns nothing",
    "native InitHashtable takes nothing returns hashtable",
    "native AddSpecialEffectTarget takes string modelName, widget targetWidget, string attachPoint returns effect",
    "native DestroyEffect takes effect whichEffect returns nothing",
    "native UnitDamageTarget takes unit whichUnit, widget target, real amount, boolean attack, boolean ranged, attacktype attackType, damagetype damageType, weapontype weaponType returns boolean",
};

// Engine events and settings: constants by the hundred, as the natives
// files have them.
constexpr const char* ConstantGroups[] = {"EVENT_PLAYER", "EVENT_UNIT", "EVENT_GAME", "UNIT_TYPE", "ORDER",
                                          "ABILITY_FIELD"};

// The order of the sections matters, since a script name has to be declared before it is used:
// types, then the converters that need them, then the constants that call the converters, then the
// natives.
std::string Natives() {
  std::string text = "// Engine interface: handle types, constants and natives.\n\n";
  for (const THandleType& type : ObjectTypes)
    text += std::string("type ") + type.Name + " extends " + type.Parent + "\n";
  for (const auto& type : EnumTypes) text += std::string("type ") + type[0] + " extends handle\n";
  text += "\n";
  // These stand before the globals block because the constants there call them, as in RACE_0 =
  // Convertrace(0).
  for (const auto& type : EnumTypes)
    text += std::string("constant native Convert") + type[0] + " takes integer i returns " + type[0] + "\n";
  text += "\nglobals\n";
  // Twelve constants for each type, numbered 0 to 11. Statement() draws ATTACK_TYPE_ and
  // DAMAGE_TYPE_ numbers from the same range, so fewer here would leave it naming constants that
  // do not exist.
  for (const auto& type : EnumTypes)
    for (int k = 0; k < 12; ++k)
      text += std::string("    constant ") + type[0] + " " + type[1] + "_" + std::to_string(k) + " = Convert" +
              type[0] + "(" + std::to_string(k) + ")\n";
  int value = 11;
  // Pairs each word with the three words whose index leaves the same remainder by 12. For Camera,
  // index 13, b runs 1, 13, 25 and gives CAMERA_SPAWN, CAMERA_CAMERA and CAMERA_FROST. That makes
  // 108 constants a group and 648 for the six groups, with no name twice.
  for (const char* group : ConstantGroups)
    for (std::size_t a = 0; a < Count(Words); a += 1)
      for (std::size_t b = a % 12; b < Count(Words); b += 12) {
        text += std::string("    constant integer ") + group + "_" + Upper(Words[a]) + "_" + Upper(Words[b]) + " = " +
                std::to_string(value) + "\n";
        // Keeps the values distinct across all groups: 11, 18, 25 and so on up to 4540.
        value += 7;
      }
  text += "endglobals\n\n";
  for (const char* line : GeneralNatives) text += std::string(line) + "\n";
  // 40 types with 30 verbs each, less the one skipped below, make 1199 natives.
  for (const THandleType& type : ObjectTypes) {
    text += "\n";
    for (const TVerb& verb : Verbs) {
      // CreateTrigger is one of the general natives.
      if (std::string_view(verb.Prefix) == "Create" && std::string_view(type.Name) == "trigger") continue;
      std::string result = std::string_view(verb.Result) == "T" ? type.Name : verb.Result;
      // For a unit, Set..Position gives "unit whichUnit, real x, real y" and GetTriggering.. gives
      // "nothing".
      std::string params = verb.TakesObject ? std::string(type.Name) + " which" + type.Camel + verb.Params
                                            : std::string(*verb.Params ? verb.Params : "nothing");
      // Gives lines such as "native SetUnitPosition takes unit whichUnit, real x, real y returns
      // nothing" and "constant native GetTriggeringUnit takes nothing returns unit".
      text += std::string(std::string_view(verb.Prefix) == "GetTriggering" ? "constant native " : "native ") +
              verb.Prefix + type.Camel + verb.Suffix + " takes " + params + " returns " + result + "\n";
    }
  }
  return text;
}

// ---------------------------------------------------------------- library

// The parameter names of a verb's parameter list (", real x, real y" gives
// "x, y").
std::string ArgumentsOf(std::string_view params) {
  std::string arguments;
  while (!params.empty()) {
    // Cuts one parameter off the front in each round. When no comma is left the position is npos,
    // and substr then takes all the rest.
    std::size_t comma = params.find(',');
    std::string_view one = params.substr(0, comma);
    std::size_t blank = one.rfind(' ');
    // A parameter's name is what follows its last blank. The piece before a leading comma is empty
    // and has no blank, so it is passed over: ", real x" gives an empty piece first, then x.
    if (blank != std::string_view::npos && blank + 1 < one.size()) {
      if (!arguments.empty()) arguments += ", ";
      arguments += one.substr(blank + 1);
    }
    // Must come before the cut below: npos + 1 wraps to 0, so nothing would be removed and the
    // last parameter would be read again without end.
    if (comma == std::string_view::npos) break;
    params.remove_prefix(comma + 1);
  }
  return arguments;
}

// Writes one globals block, then the same set of functions for every object type. These functions
// call natives only, never one another, so the order among them is free; the globals must come
// first because some functions read and set them.
std::string Library() {
  std::string text = "// Library: wrappers around the natives.\n\nglobals\n";
  text += "    constant real bj_PI = 3.14159\n    constant real bj_DEGTORAD = bj_PI / 180.0\n";
  text += "    integer bj_forLoopAIndex = 0\n    integer bj_forLoopAIndexEnd = 0\n";
  for (const THandleType& type : ObjectTypes)
    text += std::string("    ") + type.Name + " bj_last" + type.Camel + " = null\n";
  // Six partners for each word, those whose index leaves the same remainder by 6, so 216 counters.
  // Gold, index 7, is paired first with Spawn, index 1, as bj_GoldSpawnCount.
  for (std::size_t a = 0; a < Count(Words); ++a)
    for (std::size_t b = a % 6; b < Count(Words); b += 6)
      text += std::string("    integer bj_") + Words[a] + Words[b] + "Count = 0\n";
  text += "endglobals\n";
  for (const THandleType& type : ObjectTypes) {
    // For the unit type these are unit, Unit and whichUnit, and the function texts below are put
    // together from them.
    std::string t = type.Name, T = type.Camel, w = "which" + T;
    // A wrapper of each native that takes the object.
    for (const TVerb& verb : Verbs) {
      // Three verbs take no object (Create, GetTriggering and Enum..sInRange), which leaves 27
      // wrappers for each type.
      if (!verb.TakesObject) continue;
      std::string native = std::string(verb.Prefix) + T + verb.Suffix;
      std::string result = std::string_view(verb.Result) == "T" ? t : verb.Result;
      std::string arguments = ArgumentsOf(verb.Params);
      std::string call = native + "(" + w + (arguments.empty() ? "" : ", " + arguments) + ")";
      // The wrapper takes over the native's parameter list unchanged, so the names from
      // ArgumentsOf() are exactly its own parameters. GetUnitFlagBJ, for example, holds "return
      // GetUnitFlag(whichUnit, whichFlag)". A native without a result is called rather than
      // returned.
      text += "\nfunction " + native + "BJ takes " + t + " " + w + verb.Params + " returns " + result + "\n" +
              (result == "nothing" ? "    call " + call : "    return " + call) + "\nendfunction\n";
    }
    text += "\nfunction Move" + T + "BJ takes " + t + " " + w + ", real x, real y returns nothing\n    call Set" + T +
            "Position(" + w + ", x, y)\nendfunction\n";
    // CreateTrigger is the general native that takes nothing, so the call with four arguments
    // written here would not fit it.
    if (t != "trigger")
      text += "\nfunction Create" + T + "AtLocBJ takes player id, integer typeId, location loc returns " + t +
            "\n    set bj_last" + T + " = Create" + T + "(id, typeId, GetLocationX(loc), GetLocationY(loc))\n" +
            "    return bj_last" + T + "\nendfunction\n";
    text += "\nfunction GetLastCreated" + T + " takes nothing returns " + t + "\n    return bj_last" + T +
            "\nendfunction\n";
    text += "\nfunction " + T + "DistanceBJ takes " + t + " a, " + t + " b returns real\n" +
            "    local real dx = Get" + T + "X(b) - Get" + T + "X(a)\n" + "    local real dy = Get" + T + "Y(b) - Get" +
            T + "Y(a)\n" + "    return SquareRoot(dx * dx + dy * dy)\nendfunction\n";
    // The range includes last, and with first greater than last the loop leaves before it sets
    // anything.
    text += "\nfunction Set" + T + "DataRangeBJ takes " + t + " " + w + ", integer first, integer last, integer value returns nothing\n" +
            "    local integer i = first\n    loop\n        exitwhen i > last\n        call Set" + T + "Data(" + w +
            ", i, value)\n        set i = i + 1\n    endloop\nendfunction\n";
    text += "\nfunction Describe" + T + "BJ takes " + t + " " + w + " returns string\n" + "    if " + w +
            " == null then\n        return \"(none)\"\n    endif\n    return Get" + T + "Name(" + w +
            ") + \" at \" + R2S(Get" + T + "X(" + w + ")) + \", \" + R2S(Get" + T + "Y(" + w + "))\nendfunction\n";
  }
  return text;
}

// ---------------------------------------------------------------- map

// The value types of the map's variables.
enum TValue { vInteger, vReal, vString, vBoolean, vUnit, vGroup, vTimer, vValueCount };
// Indexed by TValue, so the two must keep the same order.
constexpr const char* ValueTypeNames[vValueCount] = {"integer", "real", "string", "boolean", "unit", "group", "timer"};

// The locals a function may declare: short names, read far more often
// than any other (one in three names read in a real map is a local).
struct TLocal {
  const char* Name;
  TValue Type;
  const char* Value;  // its initial value
};
// The initial values use only literals and natives, never another local, so any selection can be
// declared in any order. The entries i and u must stay, because Locals() looks for them by name
// and other code counts on i. Scope keeps pointers to the entries, which is why they need static
// storage.
constexpr TLocal LocalPool[] = {
    {"i", vInteger, "0"},          {"h", vInteger, "GetHandleId(GetTriggeringTimer())"},
    {"lvl", vInteger, "GetUnitLevel(GetTriggeringUnit())"},   {"a", vInteger, "0"},
    {"id", vInteger, "GetSpellAbilityId()"},                  {"d", vInteger, "1"},
    {"Count", vInteger, "0"},      {"QKI", vInteger, "GetRandomInt(0,5)"},
    {"x", vReal, "GetSpellTargetX()"}, {"y", vReal, "GetSpellTargetY()"},
    {"dmg", vReal, "0"},           {"time", vReal, "0.03"},
    {"x0", vReal, "GetUnitX(GetTriggeringUnit())"},           {"y0", vReal, "GetUnitY(GetTriggeringUnit())"},
    {"SourceX", vReal, "0"},       {"RM2", vReal, "0"},
    {"s", vString, "\"\""},        {"b", vBoolean, "false"},
    {"u", vUnit, "GetTriggeringUnit()"},                       {"caster", vUnit, "GetTriggeringUnit()"},
    {"target", vUnit, "null"},     {"source", vUnit, "GetTriggeringUnit()"},
    {"Hero", vUnit, "GetTriggeringUnit()"},                    {"IG1", vUnit, "null"},
    {"g", vGroup, "CreateGroup(GetLocalPlayer(),0,0,0)"},     {"t", vTimer, "GetTriggeringTimer()"},
};

// User functions that maps call from their other functions, by signature.
enum TSignature { sgAction, sgInteger, sgReal, sgCondition, sgSignatureCount };

// Writes the map's functions into Text and remembers what they may refer to. DeclareGlobals() has
// to run before the first function. Each function method then clears Scope, fills it with its
// parameters and locals, and writes statements that draw names from Scope, from the global lists
// and from the finished helpers. The caller adds the globals blocks, which Text does not hold.
struct TMapWriter {
  TRandom Random{1};
  std::string Text;
  // The faults written so far; it also numbers the next missing function, so each fault names a
  // different one.
  std::size_t Faults = 0;
  // The length of Text from which the next statement is replaced by a fault.
  std::size_t NextFault = 20000;
  // Counts the names given out by FunctionName(), for functions of every kind, and so serves as
  // their serial number.
  std::size_t FunctionCount = 0;
  // Only finished helpers are listed, by signature. The two functions of a trigger are never
  // entered, so no other function calls them directly.
  std::vector<std::string> Functions[sgSignatureCount];
  // Each global stands in just one of Globals, Arrays and Constants. Set() draws from the first
  // two only, so no constant is assigned to, while Variable() reads from all three.
  std::vector<std::string> Globals[vValueCount];
  std::vector<std::string> Arrays[vValueCount];
  std::vector<std::string> Constants[vValueCount];
  std::vector<std::string> GlobalLines;
  // Full names with the gg_trg_ prefix. The caller declares them and derives the names of the
  // set-up functions from them.
  std::vector<std::string> Triggers;
  std::vector<const TLocal*> Scope[vValueCount];  // the locals of the function being written

  // ------------------------------------------------------------ names

  std::string Word() { return Words[Random.Below(Count(Words))]; }

  // A name of the length spread of real maps' globals: obfuscated codes of
  // 7 to 10 characters, udg_ variables, constants in capitals and long
  // descriptive names.
  std::string GlobalName(std::size_t serial) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Shares in percent: 50 coded names, 25 with udg_, 15 in capitals with an underscore, 10 long
    // descriptive ones.
    std::size_t style = Random.Below(100);
    // Every style puts the serial last and a letter just before it, so the number can always be
    // told apart from the rest and no two globals share a name, even when the same words are drawn
    // twice.
    std::string n = std::to_string(serial);
    if (style < 50) {
      // No word starts with J, K, X, Y or Z, and the letters stop where the
      // serial number starts: these never meet another name.
      std::string name(1, "JKXYZ"[Random.Below(5)]);
      // One to four more letters. Below(52) stops short of the digits at the end of Letters, which
      // would blur where the serial begins: K, ab and 17 give Kab17.
      for (std::size_t k = 1 + Random.Below(4); k > 0; --k) name += Letters[Random.Below(52)];
      return name + n;
    }
    if (style < 75) return "udg_" + Word() + n;
    if (style < 90) return Upper(Word()) + "_" + Word() + n;
    return Word() + Word() + (Random.Chance(50) ? "Enabled" : "State") + n;
  }

  // Function names: most as a map compiler leaves them (Func0123), the rest
  // descriptive.
  std::string FunctionName() {
    // Holds Func, four digits and the closing zero, nine bytes, since the remainder by 10000 never
    // has more than four digits.
    char code[16];
    std::snprintf(code, sizeof code, "Func%04zu", FunctionCount % 10000);
    // From the 10,000th function on the four digits would repeat, so only the descriptive form is
    // used, which carries the full number. Number 123 becomes Func0123 or something like
    // HeroGate123.
    std::string name = FunctionCount < 10000 && Random.Chance(75) ? std::string(code)
                                                                   : Word() + Word() + std::to_string(FunctionCount);
    ++FunctionCount;
    return name;
  }

  void DeclareGlobals(std::size_t count) {
    for (std::size_t g = 0; g < count; ++g) {
      auto type = static_cast<TValue>(Random.Below(vValueCount));
      std::string name = GlobalName(g);
      // An array is declared without a value, as the language allows none, so it leaves before a
      // value is chosen.
      if (Random.Chance(15)) {
        GlobalLines.push_back(std::string("\t") + ValueTypeNames[type] + " array " + name);
        Arrays[type].push_back(name);
        continue;
      }
      std::string value;
      switch (type) {
        // The hexadecimal form uses three decimal digits, which are valid hexadecimal digits as
        // well: 0x250 is simply read as 592.
        case vInteger: value = Random.Chance(30) ? "0x" + std::to_string(100 + Random.Below(900)) : std::to_string(Random.Below(100)); break;
        case vReal: value = std::to_string(Random.Below(100)) + ".0"; break;
        case vString: value = std::string("\"") + Phrases[Random.Below(Count(Phrases))] + "\""; break;
        case vBoolean: value = Random.Chance(50) ? "true" : "false"; break;
        default: value = "null";
      }
      // Relies on the order of TValue: the types up to vBoolean have literals of their own, while
      // the handle types after it start as null and stay variables.
      bool constant = type <= vBoolean && Random.Chance(20);
      GlobalLines.push_back(std::string(constant ? "\tconstant " : "\t") + ValueTypeNames[type] + " " + name + "=" + value);
      (constant ? Constants : Globals)[type].push_back(name);
    }
  }

  // ------------------------------------------------------------ expressions

  const std::string* SomeGlobal(TValue type) {
    // Null when there is no plain global of the type. Arrays and constants are not in this list,
    // so the name can be read and assigned without an index. The pointer stays valid because the
    // list no longer grows once the functions are being written.
    auto& list = Globals[type];
    return list.empty() ? nullptr : &list[Random.Below(list.size())];
  }
  const TLocal* SomeLocal(TValue type) {
    auto& list = Scope[type];
    return list.empty() ? nullptr : list[Random.Below(list.size())];
  }
  // A variable of the type: a local of the function twice as often as a global.
  std::string Variable(TValue type) {
    // Tries the sources in turn: a local in two of three cases, then an array element, a constant,
    // a plain global. Each step that has nothing to offer falls through to the next.
    const TLocal* local = SomeLocal(type);
    if (local && Random.Below(3) < 2) return local->Name;
    if (!Arrays[type].empty() && Random.Chance(20))
      return Arrays[type][Random.Below(Arrays[type].size())] + "[" + Index() + "]";
    if (!Constants[type].empty() && Random.Chance(15)) return Constants[type][Random.Below(Constants[type].size())];
    if (const std::string* global = SomeGlobal(type)) return *global;
    return local ? local->Name : std::string(type == vInteger ? "0" : "null");
  }

  // An array index: a number or an integer local.
  std::string Index() {
    // Gives a local's name in about 70 of 100 cases when the function has an integer one, else a
    // number from 0 to 11.
    const TLocal* local = SomeLocal(vInteger);
    return local && Random.Chance(70) ? std::string(local->Name) : std::to_string(Random.Below(12));
  }

  // Units half of the time, else one of item .. effect.
  const THandleType& SomeType() { return ObjectTypes[Random.Chance(50) ? 2 : 3 + Random.Below(11)]; }

  // Any object type will do, since each has a GetTriggering native that takes no arguments. Units
  // mostly come from variables instead, so that their names get read.
  std::string Handle(const THandleType& type) {
    if (std::string_view(type.Name) == "unit" && Random.Chance(70)) return Variable(vUnit);
    return std::string("GetTriggering") + type.Camel + "()";
  }

  std::string RawId() {
    static constexpr char Code[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string id = "'";
    id += "AhIe"[Random.Below(4)];
    // Count(Code) includes the closing zero byte, and the 1 taken off keeps it out of the draw.
    // With the letter before it, the id always has four characters, as in 'A0B7'.
    for (int k = 0; k < 3; ++k) id += Code[Random.Below(Count(Code) - 1)];
    return id + "'";
  }

  // The list must not be empty; the callers test that first. The arguments have to suit the
  // signature: a unit and an integer for sgAction, one integer for sgInteger, two reals for
  // sgReal.
  std::string Call(TSignature signature, const std::string& arguments) {
    auto& list = Functions[signature];
    return list[Random.Below(list.size())] + "(" + arguments + ")";
  }

  // The depth limits the nesting. At 0 only the first four cases can be drawn, and these build no
  // further expression; the others go on with a smaller depth, so the recursion ends. Real(),
  // String() and Bool() work the same way, and a new case that recurses must stay out of the depth
  // 0 range.
  std::string Int(int depth) {
    switch (depth > 0 ? Random.Below(9) : Random.Below(4)) {
      case 0: return std::to_string(Random.Below(1000));
      case 1: case 2: return Variable(vInteger);
      case 3: return RawId();
      case 4: {
        const THandleType& type = SomeType();
        return std::string("Get") + type.Camel + (Random.Chance(50) ? "TypeId(" : "Level(") + Handle(type) + ")";
      }
      // Until the first integer helper is finished there is nothing to call, and a native takes
      // its place.
      case 5: return Functions[sgInteger].empty() ? "GetRandomInt(0," + std::to_string(Random.Below(100) + 1) + ")"
                                                  : Call(sgInteger, Int(depth - 1));
      // HT is the hashtable that GenerateMapSet() declares by hand at the top of the globals.
      case 6: return "LoadInteger(HT," + Int(0) + "," + Int(0) + ")";
      case 7: return Int(depth - 1) + "+" + Int(depth - 1);
      default: return "GetUnitData(" + Handle(ObjectTypes[2]) + "," + Int(depth - 1) + ")";
    }
  }

  std::string Real(int depth) {
    switch (depth > 0 ? Random.Below(7) : Random.Below(2)) {
      case 0: return std::to_string(Random.Below(2000)) + "." + std::to_string(Random.Below(10));
      case 1: return Variable(vReal);
      case 2: {
        const THandleType& type = SomeType();
        return std::string("Get") + type.Camel + (Random.Chance(50) ? "X(" : "Y(") + Handle(type) + ")";
      }
      case 3: return "I2R(" + Int(depth - 1) + ")";
      // The operands stand without parentheses, so a difference on the left binds differently from
      // how it was built. The value does not matter here; the text is a valid real expression
      // either way.
      case 4: return Real(depth - 1) + "*" + (Random.Chance(50) ? "Cos(" : "Sin(") + Real(depth - 1) + ")";
      case 5: return Functions[sgReal].empty() ? Variable(vReal) : Call(sgReal, Real(0) + "," + Real(0));
      default: return Real(depth - 1) + "-" + Variable(vReal);
    }
  }

  std::string String(int depth) {
    switch (depth > 0 ? Random.Below(6) : Random.Below(2)) {
      case 0: return std::string("\"") + Phrases[Random.Below(Count(Phrases))] + "\"";
      case 1: return Variable(vString);
      case 2: return "I2S(" + Int(depth - 1) + ")";
      case 3: return "R2S(" + Real(depth - 1) + ")";
      case 4: {
        const THandleType& type = SomeType();
        return std::string("Get") + type.Camel + "Name(" + Handle(type) + ")";
      }
      default: return String(depth - 1) + "+" + String(depth - 1);
    }
  }

  std::string Bool(int depth) {
    switch (depth > 0 ? Random.Below(7) : Random.Below(3)) {
      // Passes its own depth on, not one less. That still ends, because Int() never calls Bool().
      case 0: return Int(depth) + "==" + std::to_string(Random.Below(10));
      case 1: return Variable(vBoolean);
      case 2: return "GetSpellAbilityId()==" + RawId();
      case 3: {
        const THandleType& type = SomeType();
        if (Random.Chance(50)) return std::string("Is") + type.Camel + "Visible(" + Handle(type) + ",GetLocalPlayer())";
        return std::string("Is") + type.Camel + "Alive(" + Handle(type) + ")";
      }
      case 4: return Int(depth - 1) + ">" + Int(depth - 1);
      case 5: return Variable(vUnit) + "!=null";
      // The parentheses make the not apply to the whole comparison inside.
      default: return "not(" + Bool(depth - 1) + ")";
    }
  }

  // ------------------------------------------------------------ statements

  void Line(int indent, const std::string& line) {
    Text.append(static_cast<std::size_t>(indent), '\t');
    Text += line;
    Text += '\n';
  }

  // A deliberate fault, about every 20 KB: a call of a function nobody
  // declared, which is one diagnostic.
  bool MaybeFault(int indent) {
    if (Text.size() < NextFault) return false;
    // Counted from the present length rather than from the old limit, so faults stay at least
    // 20,000 bytes apart however far the limit was overrun: a fault at 20,130 puts the next one at
    // 40,130 or later.
    NextFault = Text.size() + 20000;
    Line(indent, "call MissingFunction" + std::to_string(Faults++) + "()");
    // Tells Statement() that its place is taken, so a fault replaces one statement and needs no
    // other change around it.
    return true;
  }

  // Picks a target of the given type: an array element in 15 of 100 cases, then a local in 60 of
  // 100, then a plain global. The value was built by the caller and must have the same type.
  void Set(int indent, TValue type, const std::string& value) {
    const TLocal* local = SomeLocal(type);
    if (!Arrays[type].empty() && Random.Chance(15)) {
      Line(indent, "set " + Arrays[type][Random.Below(Arrays[type].size())] + "[" + Index() + "]=" + value);
    } else if (local && Random.Chance(60)) {
      Line(indent, std::string("set ") + local->Name + "=" + value);
    } else if (const std::string* global = SomeGlobal(type)) {
      Line(indent, "set " + *global + "=" + value);
    } else {
      // Used when no target was found, and the value is dropped. It needs an integer i, which
      // Locals() declares in every function that has statements.
      Line(indent, "set i=i+1");
    }
  }

  void Statement(int indent, int depth) {
    if (MaybeFault(indent)) return;
    // At depth 0 only cases 0 to 9 are possible, each a single line. Deeper levels add the if
    // chain, the if block and the loop, whose bodies get a smaller depth, so blocks nest at most
    // as deep as the first call allows.
    switch (Random.Below(depth > 0 ? 16 : 10)) {
      case 0: {
        const THandleType& type = SomeType();
        Line(indent, std::string("call Set") + type.Camel + "Position(" + Handle(type) + "," + Real(1) + "," +
                         Real(1) + ")");
        break;
      }
      case 1: Line(indent, "call DisplayTextToPlayer(GetLocalPlayer(),0,0," + String(2) + ")"); break;
      case 2: Set(indent, vInteger, Int(2)); break;
      case 3: Set(indent, vString, String(2)); break;
      case 4: Set(indent, vReal, Real(2)); break;
      case 5: {
        const THandleType& type = SomeType();
        Line(indent, std::string("call Set") + type.Camel + "Data(" + Handle(type) + "," + Int(0) + "," + Int(1) + ")");
        break;
      }
      case 6:
        // The first action helper is written while the list is still empty, so it has none to call
        // and counts up i instead.
        if (!Functions[sgAction].empty())
          Line(indent, "call " + Call(sgAction, Variable(vUnit) + "," + Int(1)));
        else
          Line(indent, "set i=i+1");
        break;
      case 7: Line(indent, "call SaveInteger(HT," + Int(0) + "," + Int(0) + "," + Int(1) + ")"); break;
      case 8:
        if (Random.Chance(50))
          Line(indent, "call DestroyEffect(AddSpecialEffectTarget(" + String(0) + "," + Variable(vUnit) + ",\"origin\"))");
        else
          Line(indent, "call UnitDamageTarget(" + Variable(vUnit) + "," + Variable(vUnit) + "," + Real(1) +
                           ",true,false,ATTACK_TYPE_" + std::to_string(Random.Below(12)) + ",DAMAGE_TYPE_" +
                           std::to_string(Random.Below(12)) + ",null)");
        break;
      case 9: Set(indent, vUnit, Random.Chance(50) ? "GetTriggeringUnit()" : "null"); break;
      case 10: {
        // An if / elseif chain on one integer.
        if (Random.Chance(40)) {
          Set(indent, vInteger, Int(1));
          break;
        }
        std::size_t branches = 2 + Random.Below(5);
        // Drawn once, so that all branches test the same value. With lvl and three branches the
        // chain reads if lvl==1, elseif lvl==2, elseif lvl==3. Each body is one statement at depth
        // 0.
        std::string subject = Variable(vInteger);
        for (std::size_t b = 0; b < branches; ++b) {
          Line(indent, (b ? "elseif " : "if ") + subject + "==" + std::to_string(b + 1) + " then");
          Statement(indent + 1, 0);
        }
        if (Random.Chance(50)) {
          Line(indent, "else");
          Statement(indent + 1, 0);
        }
        Line(indent, "endif");
        break;
      }
      case 11: case 12: case 13: case 14:
        Line(indent, "if " + Bool(2) + " then");
        Statement(indent + 1, depth - 1);
        if (Random.Chance(50)) Statement(indent + 1, depth - 1);
        Line(indent, "endif");
        break;
      default:
        // The loop counter is i again, so a nested loop uses the same one. The last line of the
        // body counts it up towards the limit of 1 to 12.
        Line(indent, "set i=0");
        Line(indent, "loop");
        Line(indent + 1, "exitwhen i>" + std::to_string(Random.Below(12) + 1));
        Statement(indent + 1, depth - 1);
        Line(indent + 1, "set i=i+1");
        Line(indent, "endloop");
        break;
    }
  }

  // Declares i and u (u only when it is no parameter) and a few more
  // of the pool, each initialised.
  void Locals(std::size_t extra, bool unitParameter = false) {
    // Marks the pool entries first and writes them afterwards, so an entry drawn twice is still
    // declared once.
    bool taken[Count(LocalPool)] = {};
    for (std::size_t k = 0; k < Count(LocalPool); ++k) {
      std::string_view name = LocalPool[k].Name;
      taken[k] = name == "i" || name == "u";
    }
    // The number is an upper limit: a draw may hit i, u or an entry already marked. With three
    // draws of i, x and x the function gets i, u and x.
    for (; extra > 0; --extra) taken[Random.Below(Count(LocalPool))] = true;
    for (std::size_t k = 0; k < Count(LocalPool); ++k) {
      // As a parameter, u is already declared and already in Scope, entered by the caller; a local
      // of the same name would clash with it.
      if (!taken[k] || (unitParameter && std::string_view(LocalPool[k].Name) == "u")) continue;
      const TLocal& local = LocalPool[k];
      // Locals have to stand at the head of a function, so callers run this before they write the
      // first statement.
      Line(1, std::string("local ") + ValueTypeNames[local.Type] + " " + local.Name + "=" + local.Value);
      Scope[local.Type].push_back(&local);
    }
  }

  void EndFunction(TSignature signature, const std::string& name) {
    Line(0, "endfunction");
    Line(0, "");
    // The name is entered only after the body is written, so a helper never calls itself, and
    // every call goes to a function further up in the text, as the script language requires.
    Functions[signature].push_back(name);
  }

  // A helper called by later functions: takes unit u, integer n.
  void Action() {
    std::string name = FunctionName();
    Line(0, "function " + name + " takes unit u,integer n returns nothing");
    // The locals of the function before are unknown in this one; left in Scope, they would turn up
    // here as undeclared names.
    for (auto& list : Scope) list.clear();
    // Static because Scope keeps pointers to the entries after this method returns. The value is
    // empty since a parameter is never written as a local.
    static constexpr TLocal Parameters[] = {{"u", vUnit, ""}, {"n", vInteger, ""}};
    Scope[vUnit].push_back(&Parameters[0]);
    Scope[vInteger].push_back(&Parameters[1]);
    Locals(Random.Below(4), true);
    // Three to nine statements, each with at most one level of nesting.
    for (std::size_t k = 3 + Random.Below(7); k > 0; --k) Statement(1, 1);
    EndFunction(sgAction, name);
  }

  // A helper that computes: takes integer i or real x, real y.
  void Compute(TSignature signature) {
    std::string name = FunctionName();
    bool integer = signature == sgInteger;
    Line(0, "function " + name + (integer ? " takes integer k returns integer" : " takes real px,real py returns real"));
    for (auto& list : Scope) list.clear();
    // None of these names is in LocalPool, so whatever Locals() declares cannot clash with a
    // parameter.
    static constexpr TLocal Parameters[] = {{"k", vInteger, ""}, {"px", vReal, ""}, {"py", vReal, ""}};
    Locals(Random.Below(2));
    if (integer) {
      Scope[vInteger].push_back(&Parameters[0]);
    } else {
      Scope[vReal].push_back(&Parameters[1]);
      Scope[vReal].push_back(&Parameters[2]);
    }
    for (std::size_t k = Random.Below(3); k > 0; --k) Statement(1, 1);
    // Only the chosen expression is built, so it alone uses up draws, and its type matches the
    // result declared in the header.
    Line(1, "return " + (integer ? Int(2) : Real(2)));
    EndFunction(signature, name);
  }

  // A condition, as map editors write them by the thousand.
  void Condition() {
    std::string name = FunctionName();
    Line(0, "function " + name + " takes nothing returns boolean");
    for (auto& list : Scope) list.clear();
    if (Random.Chance(60)) {
      // This form reads no variable, so it needs no locals and Scope can stay empty.
      Line(1, "return GetSpellAbilityId()==" + RawId());
    } else {
      // Declares just i and u, for the expression in the next line to read.
      Locals(0);
      Line(1, "if not(" + Bool(1) + ") then");
      Line(2, "return false");
      Line(1, "endif");
      Line(1, "return true");
    }
    EndFunction(sgCondition, name);
  }

  // A trigger: its actions, and its set-up on a trigger of its own.
  void Trigger() {
    std::string actions = FunctionName();
    Line(0, "function " + actions + " takes nothing returns nothing");
    for (auto& list : Scope) list.clear();
    Locals(2 + Random.Below(6));
    for (std::size_t k = 4 + Random.Below(14); k > 0; --k) Statement(1, 2);
    Line(0, "endfunction");
    Line(0, "");
    // The number of triggers so far makes the name unique. The name joins the list only at the end
    // of this method, so the size must not change in between.
    std::string name = "gg_trg_" + Word() + Word() + std::to_string(Triggers.size());
    // Cuts off the seven characters of gg_trg_, so gg_trg_HeroGate12 is set up by
    // InitTrig_HeroGate12. GenerateMapSet() repeats this cut for its calls, and both must change
    // together.
    std::string init = "InitTrig_" + name.substr(7);
    Line(0, "function " + init + " takes nothing returns nothing");
    Line(1, "set " + name + "=CreateTrigger()");
    Line(1, "call TriggerRegisterTimerEvent(" + name + "," + std::to_string(Random.Below(60) + 1) + ".00," +
                (Random.Chance(30) ? "true" : "false") + ")");
    if (!Functions[sgCondition].empty())
      Line(1, "call TriggerAddCondition(" + name + ",Condition(function " +
                  Functions[sgCondition][Random.Below(Functions[sgCondition].size())] + "))");
    Line(1, "call TriggerAddAction(" + name + ",function " + actions + ")");
    Line(0, "endfunction");
    Line(0, "");
    Triggers.push_back(name);
  }
};

}  // namespace

// The wanted size covers the first globals block and the functions. The last function may run past
// it, and the trigger variables and the start-up functions come on top, so a map is usually
// somewhat longer than asked for.
TMapSet GenerateMapSet(std::size_t mapBytes, std::uint64_t seed) {
  TMapSet set;
  set.Natives = Natives();
  set.Library = Library();

  TMapWriter writer;
  // Multiplying by a large odd number spreads neighbouring seeds over all 64 bits, and the 1 added
  // keeps seed 0 from giving state 0.
  writer.Random.State = seed * 0x9e3779b97f4a7c15ULL + 1;
  // One global per 1.2 KB of map, declared in the first globals block; the
  // trigger variables go in a second one once their number is known.
  writer.DeclareGlobals(mapBytes / 1200 + 8);
  // HT is declared by hand because expressions and statements use it by this literal name.
  std::string globals = "globals\n\thashtable HT=InitHashtable()\n";
  for (const std::string& line : writer.GlobalLines) globals += line + "\n";
  globals += "endglobals\n\n";
  // The sizes are unsigned, so without the test a small request would wrap round to a huge budget.
  // With 0 the loop below writes nothing, and the map holds just its globals and start-up
  // functions.
  std::size_t budget = mapBytes > globals.size() ? mapBytes - globals.size() : 0;
  writer.NextFault = 20000;
  while (writer.Text.size() < budget) {
    std::size_t pick = writer.Random.Below(100);
    // Shares in percent: 30 actions, 12 integer helpers, 8 real helpers, 22 conditions, 28
    // triggers. An empty list takes over draws meant for later kinds, so the first function is
    // always an action, and a trigger comes only after one helper of each signature exists.
    if (pick < 30 || writer.Functions[sgAction].empty())
      writer.Action();
    else if (pick < 42 || writer.Functions[sgInteger].empty())
      writer.Compute(sgInteger);
    else if (pick < 50 || writer.Functions[sgReal].empty())
      writer.Compute(sgReal);
    else if (pick < 72 || writer.Functions[sgCondition].empty())
      writer.Condition();
    else
      writer.Trigger();
  }
  // Can be written only now that all the triggers are known, but goes in front of the functions,
  // which assign to these variables.
  std::string triggers = "globals\n";
  for (const std::string& name : writer.Triggers) triggers += "\ttrigger " + name + "=null\n";
  triggers += "endglobals\n\n";
  std::string init = "function InitCustomTriggers takes nothing returns nothing\n";
  for (const std::string& name : writer.Triggers) init += "\tcall InitTrig_" + name.substr(7) + "()\n";
  init += "endfunction\n\nfunction main takes nothing returns nothing\n\tcall InitCustomTriggers()\nendfunction\n";
  // Declarations before uses: the variables, then the functions, then InitCustomTriggers and main,
  // which call the set-up functions above them.
  set.Map = globals + triggers + writer.Text + init;
  // Tells the caller how many calls of missing functions the map contains.
  set.Faults = writer.Faults;
  return set;
}
