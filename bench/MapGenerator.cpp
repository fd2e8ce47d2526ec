/*
 * Writes three texts: natives, a wrapper library and a map script. The first two are fixed and
 * come from the tables; the third is drawn from a seeded random stream by TMapWriter, whose
 * Statement method builds lines out of mutually recursive expression makers. These name functions,
 * globals and locals as plain text, so the tables, the globals block and each function's locals
 * have to agree with them. GenerateMapSet sets the number of globals first, lets the writer add
 * functions until the size is met, then joins declarations before them and start-up code after.
 */
#include "MapGenerator.h"

#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------- model

struct THandleType {
  const char* Name;    // as written in the script
  // Either the built-in handle or a type on an earlier row, because the type lines are written in
  // table order and a parent has to be known first.
  const char* Parent;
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

// Enumeration types: a Convert native and a handful of constants each.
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

// Parts of helper and trigger names. None ends in a digit, so the running number added after them
// keeps the names unique.
constexpr const char* Words[] = {
    "Hero", "Spawn", "Quest", "Boss", "Wave", "Shop", "Arena", "Gold", "Lumber", "Timer", "Revive", "Item",
    "Spell", "Camera", "Intro", "Outro", "Victory", "Defeat", "Portal", "Gate", "Creep", "Bounty", "Duel", "Aura",
    "Storm", "Frost", "Fire", "Shadow", "Light", "Guard", "Tower", "Castle", "Village", "Bridge", "River", "Forest"};

// Put between quotes as they are, so an entry must hold no quote or backslash that would end or
// alter the literal.
constexpr const char* Phrases[] = {
    "|cffffcc00Quest updated|r", "You have been defeated.", "The gate opens in ", " seconds",
    "|cff00ff00Victory!|r", "Not enough gold.", "Hero revived: ", "Wave ", " incoming!",
    "Press ESC to skip", "|cffff0000Warning:|r the boss awakens", "Level ", "Kills: ", "Lumber: "};

// A xorshift generator with 64 bits of state. State has to start nonzero, since shifting and
// xoring zero gives zero again. All choices share one stream, so adding or removing a draw changes
// what is generated after it.
struct TRandom {
  std::uint64_t State;
  std::uint64_t Next() {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return State;
  }
  // Gives 0 to n - 1. n must not be zero, which is why Statement tests Helpers before drawing from
  // it and Globals is at least 1.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }
};

template <typename T, std::size_t N>
constexpr std::size_t Count(const T (&)[N]) {
  return N;
}

// ---------------------------------------------------------------- natives

// The natives every object type T gets: name pattern, parameters after the
// object (or all of them for creators), result.
struct TVerb {
  // The native's name is Prefix, the type's Camel, then Suffix: Set + Unit + Position, or Enum +
  // Unit + sInRange for EnumUnitsInRange.
  const char* Prefix;
  const char* Suffix;
  // Non-empty text starts with a comma on rows that take the object, because it is appended
  // directly to the object parameter.
  const char* Params;  // after "T whichT" ("" for none)
  const char* Result;  // "T" for the object type
  bool TakesObject;
};

// The library and the map writer call natives from these rows by name, for instance the X, Y,
// Name, Data and Visible ones. Dropping or renaming such a row leaves calls to undeclared
// functions, which the fault count of the map set does not include.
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
};

// CreateTrigger takes nothing here, unlike the generated creators, so Natives skips that
// combination and Library writes no CreateTriggerAtLocBJ.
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
};

// Writes types, then the Convert natives, then the constants, then the other natives. The
// constants are initialised by Convert calls, so they cannot move ahead of them; the race row
// gives `constant race RACE_0 = Convertrace(0)` up to RACE_7.
std::string Natives() {
  std::string text = "// Engine interface: handle types, constants and natives.\n\n";
  for (const THandleType& type : ObjectTypes)
    text += std::string("type ") + type.Name + " extends " + type.Parent + "\n";
  for (const auto& type : EnumTypes) text += std::string("type ") + type[0] + " extends handle\n";
  text += "\n";
  for (const auto& type : EnumTypes)
    text += std::string("constant native Convert") + type[0] + " takes integer i returns " + type[0] + "\n";
  text += "\nglobals\n";
  for (const auto& type : EnumTypes)
    for (int k = 0; k < 8; ++k)
      text += std::string("    constant ") + type[0] + " " + type[1] + "_" + std::to_string(k) + " = Convert" +
              type[0] + "(" + std::to_string(k) + ")\n";
  for (int k = 0; k < 200; ++k)
    text += "    constant integer EVENT_ID_" + std::to_string(k) + " = " + std::to_string(k * 7 + 11) + "\n";
  text += "endglobals\n\n";
  for (const char* line : GeneralNatives) text += std::string(line) + "\n";
  for (const THandleType& type : ObjectTypes) {
    text += "\n";
    for (const TVerb& verb : Verbs) {
      // CreateTrigger is one of the general natives.
      if (std::string_view(verb.Prefix) == "Create" && std::string_view(type.Name) == "trigger") continue;
      std::string result = std::string_view(verb.Result) == "T" ? type.Name : verb.Result;
      // For unit and the Get Flag row this gives `unit whichUnit, integer whichFlag`;
      // GetTriggering has no object and an empty Params, so it gets `nothing`.
      std::string params = verb.TakesObject ? std::string(type.Name) + " which" + type.Camel + verb.Params
                                            : std::string(*verb.Params ? verb.Params : "nothing");
      text += std::string(std::string_view(verb.Prefix) == "GetTriggering" ? "constant native " : "native ") +
              verb.Prefix + type.Camel + verb.Suffix + " takes " + params + " returns " + result + "\n";
    }
  }
  return text;
}

// ---------------------------------------------------------------- library

std::string Library() {
  // Each type gets the same wrappers, with one exception for trigger below. The bj_last globals
  // are declared first, as the AtLoc creators store into them and the GetLastCreated functions
  // return them.
  std::string text = "// Library: wrappers around the natives.\n\nglobals\n";
  text += "    constant real bj_PI = 3.14159\n    constant real bj_DEGTORAD = bj_PI / 180.0\n";
  text += "    integer bj_forLoopAIndex = 0\n    integer bj_forLoopAIndexEnd = 0\n";
  for (const THandleType& type : ObjectTypes)
    text += std::string("    ") + type.Name + " bj_last" + type.Camel + " = null\n";
  text += "endglobals\n";
  for (const THandleType& type : ObjectTypes) {
    std::string t = type.Name, T = type.Camel, w = "which" + T;
    text += "\nfunction Get" + T + "XBJ takes " + t + " " + w + " returns real\n    return Get" + T + "X(" + w +
            ")\nendfunction\n";
    text += "\nfunction Get" + T + "YBJ takes " + t + " " + w + " returns real\n    return Get" + T + "Y(" + w +
            ")\nendfunction\n";
    text += "\nfunction Move" + T + "BJ takes " + t + " " + w + ", real x, real y returns nothing\n    call Set" + T +
            "Position(" + w + ", x, y)\nendfunction\n";
    // The generated body passes four arguments to the creator, which CreateTrigger does not take.
    // bj_lastTrigger is still declared, and GetLastCreatedTrigger returns it.
    if (t != "trigger")
      text += "\nfunction Create" + T + "AtLocBJ takes player id, integer typeId, location loc returns " + t +
            "\n    set bj_last" + T + " = Create" + T + "(id, typeId, GetLocationX(loc), GetLocationY(loc))\n" +
            "    return bj_last" + T + "\nendfunction\n";
    text += "\nfunction GetLastCreated" + T + " takes nothing returns " + t + "\n    return bj_last" + T +
            "\nendfunction\n";
    text += "\nfunction " + T + "DistanceBJ takes " + t + " a, " + t + " b returns real\n" +
            "    local real dx = Get" + T + "X(b) - Get" + T + "X(a)\n" + "    local real dy = Get" + T + "Y(b) - Get" +
            T + "Y(a)\n" + "    return SquareRoot(dx * dx + dy * dy)\nendfunction\n";
    // Both ends of the range are written; exitwhen comes before the call, so first > last writes
    // nothing.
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

struct TMapWriter {
  TRandom Random;
  // Only functions go here. The globals blocks and the start-up code are joined around it at the
  // end, so its size is not the map's.
  std::string Text;
  std::size_t Faults = 0;
  std::size_t NextFault;
  // Names without their Trig_ or gg_trg_ prefix; GenerateMapSet turns each into a variable and an
  // InitTrig_ call.
  std::vector<std::string> Triggers;
  std::vector<std::string> Helpers;  // helper functions: takes unit u, integer n returns nothing
  // How many udg_Int, udg_Real and udg_Bool globals there are, numbered from 0. It has to be set,
  // and not be zero, before any expression is made.
  std::size_t Globals = 0;

  // Below(12) gives 0 to 11, so the pick runs from index 2, unit, to index 13, sound. Reordering
  // ObjectTypes changes which types the map uses.
  const THandleType& SomeType() { return ObjectTypes[2 + Random.Below(12)]; }  // unit .. effect

  // Makes an integer expression. At depth 0 only the first three cases can come up, and these call
  // no other maker; nested makers get depth - 1, so the recursion ends. Depth 1 might give
  // `udg_IntArray[i]` or `i + 42`. The names i, x, s and u must exist in the function being
  // written.
  std::string Int(int depth) {
    switch (depth > 0 ? Random.Below(8) : Random.Below(3)) {
      case 0: return std::to_string(Random.Below(1000));
      case 1: return "udg_Int" + std::to_string(Random.Below(Globals));
      case 2: return "i";
      case 3: return "GetRandomInt(0, " + std::to_string(Random.Below(100) + 1) + ")";
      case 4: {
        const THandleType& type = SomeType();
        return std::string("Get") + type.Camel + "TypeId(" + Handle(type) + ")";
      }
      case 5: return "StringLength(" + String(depth - 1) + ")";
      case 6: return Int(depth - 1) + " + " + Int(depth - 1);
      default: return "udg_IntArray[" + Int(depth - 1) + "]";
    }
  }

  std::string Real(int depth) {
    switch (depth > 0 ? Random.Below(6) : Random.Below(2)) {
      case 0: return std::to_string(Random.Below(2000)) + "." + std::to_string(Random.Below(10));
      case 1: return "x";
      case 2: {
        const THandleType& type = SomeType();
        return std::string("Get") + type.Camel + (Random.Chance(50) ? "X(" : "Y(") + Handle(type) + ")";
      }
      case 3: return "I2R(" + Int(depth - 1) + ")";
      case 4: return Real(depth - 1) + " * " + std::to_string(Random.Below(9) + 1) + ".5";
      default: return "udg_Real" + std::to_string(Random.Below(Globals));
    }
  }

  // Numbers enter a string only through I2S or R2S, so a + inside them stays arithmetic and the
  // one in the last case joins strings.
  std::string String(int depth) {
    switch (depth > 0 ? Random.Below(6) : Random.Below(2)) {
      case 0: return std::string("\"") + Phrases[Random.Below(Count(Phrases))] + "\"";
      case 1: return "s";
      case 2: return "I2S(" + Int(depth - 1) + ")";
      case 3: return "R2S(" + Real(depth - 1) + ")";
      case 4: {
        const THandleType& type = SomeType();
        return std::string("Get") + type.Camel + "Name(" + Handle(type) + ")";
      }
      default: return String(depth - 1) + " + " + String(depth - 1);
    }
  }

  std::string Bool(int depth) {
    switch (depth > 0 ? Random.Below(5) : Random.Below(2)) {
      // Passes depth on unreduced. That still ends, because Int counts down by itself and none of
      // the makers it reaches calls Bool.
      case 0: return Int(depth) + " == " + std::to_string(Random.Below(10));
      case 1: return "udg_Bool" + std::to_string(Random.Below(Globals));
      case 2: {
        const THandleType& type = SomeType();
        return std::string("Is") + type.Camel + "Visible(" + Handle(type) + ", GetLocalPlayer())";
      }
      case 3: return Int(depth - 1) + " > " + Int(depth - 1);
      default: return "not (" + Bool(depth - 1) + ")";
    }
  }

  std::string Handle(const THandleType& type) {
    // A unit is u in 30% of cases, udg_Hero in 30% and GetTriggeringUnit() in 40%. Other types
    // skip the draw and use their GetTriggering native, which Verbs provides for every object
    // type.
    if (std::string_view(type.Name) == "unit" && Random.Chance(60)) return Random.Chance(50) ? "u" : "udg_Hero";
    return std::string("GetTriggering") + type.Camel + "()";
  }

  void Line(int indent, const std::string& line) {
    Text.append(static_cast<std::size_t>(indent) * 4, ' ');
    Text += line;
    Text += '\n';
  }

  // A deliberate fault, about every 20 KB: a call of a function nobody
  // declared, which is one diagnostic.
  bool MaybeFault(int indent) {
    // The threshold counts from the length of Text, so after a fault at 20,050 bytes the next is
    // due at 40,050. Faults both numbers the missing name and counts the total.
    if (Text.size() < NextFault) return false;
    NextFault = Text.size() + 20000;
    Line(indent, "call MissingFunction" + std::to_string(Faults++) + "()");
    return true;
  }

  void Statement(int indent, int depth) {
    // A due fault takes the place of this statement, at the same indent, so it can land inside an
    // if or a loop and the block still closes properly.
    if (MaybeFault(indent)) return;
    // At depth 0 only the single-line cases 0 to 6 are possible, which bounds the nesting; the
    // blocks in 7 to 9 need a depth above 0.
    switch (Random.Below(depth > 0 ? 10 : 7)) {
      case 0: {
        const THandleType& type = SomeType();
        Line(indent, std::string("call Set") + type.Camel + "Position(" + Handle(type) + ", " + Real(1) + ", " +
                         Real(1) + ")");
        break;
      }
      case 1: Line(indent, "call DisplayTextToPlayer(GetLocalPlayer(), 0, 0, " + String(2) + ")"); break;
      case 2: Line(indent, "set udg_IntArray[" + Int(0) + "] = " + Int(2)); break;
      case 3: Line(indent, "set s = " + String(2)); break;
      case 4: Line(indent, "set x = " + Real(2)); break;
      case 5: {
        const THandleType& type = SomeType();
        Line(indent, std::string("call Set") + type.Camel + "Data(" + Handle(type) + ", " + Int(0) + ", " + Int(1) +
                         ")");
        break;
      }
      case 6:
        // Before the first helper is finished there is nothing to call, and Below(0) would divide
        // by zero. The arguments match the helper signature, a unit and an integer.
        if (!Helpers.empty())
          Line(indent, "call " + Helpers[Random.Below(Helpers.size())] + "(u, " + Int(1) + ")");
        else
          Line(indent, "set i = i + 1");
        break;
      case 7: {
        // A long if / elseif chain on one integer.
        std::size_t branches = 3 + Random.Below(20);
        // Chosen once, so that the branches compare the same variable: `if i == 1 then`, `elseif i
        // == 2 then`, and so on for 3 to 22 branches.
        std::string subject = Random.Chance(50) ? "i" : "udg_Int" + std::to_string(Random.Below(Globals));
        for (std::size_t b = 0; b < branches; ++b) {
          Line(indent, (b ? "elseif " : "if ") + subject + " == " + std::to_string(b + 1) + " then");
          Statement(indent + 1, 0);
        }
        Line(indent, "else");
        Statement(indent + 1, 0);
        Line(indent, "endif");
        break;
      }
      case 8:
        Line(indent, "if " + Bool(2) + " then");
        Statement(indent + 1, depth - 1);
        Statement(indent + 1, depth - 1);
        Line(indent, "endif");
        break;
      default:
        Line(indent, "set i = 0");
        Line(indent, "loop");
        Line(indent + 1, "exitwhen i > " + std::to_string(Random.Below(12) + 1));
        Statement(indent + 1, depth - 1);
        Line(indent + 1, "set i = i + 1");
        Line(indent, "endloop");
        break;
    }
  }

  // Declares the i, x and s that the expression makers refer to. It must come first in a body, as
  // JASS allows locals only before the statements. The unit u is left out because a helper has it
  // as a parameter; Trigger adds it as a local.
  void Locals() {
    Line(1, "local integer i = 0");
    Line(1, "local real x = 0.0");
    Line(1, "local string s = \"\"");
  }

  void Helper() {
    std::string name = std::string("Helper_") + Words[Random.Below(Count(Words))] + std::to_string(Helpers.size());
    Line(0, "function " + name + " takes unit u, integer n returns nothing");
    Locals();
    Line(1, "set i = n");
    for (std::size_t k = 2 + Random.Below(5); k > 0; --k) Statement(1, 1);
    Line(0, "endfunction");
    Line(0, "");
    // Recorded only after the body is written, so a helper calls just helpers above it and never
    // itself.
    Helpers.push_back(name);
  }

  // Writes three functions and records the name. InitTrig_ refers to the other two as code values,
  // so it comes last; the gg_trg_ variable is declared from Triggers, in a block that
  // GenerateMapSet places ahead of the functions.
  void Trigger() {
    std::string name = std::string(Words[Random.Below(Count(Words))]) + Words[Random.Below(Count(Words))] +
                       std::to_string(Triggers.size());
    Line(0, "function Trig_" + name + "_Conditions takes nothing returns boolean");
    Locals();
    Line(1, "local unit u = GetTriggeringUnit()");
    Line(1, "if not (" + Bool(1) + ") then");
    Line(2, "return false");
    Line(1, "endif");
    Line(1, "return true");
    Line(0, "endfunction");
    Line(0, "");
    Line(0, "function Trig_" + name + "_Actions takes nothing returns nothing");
    Locals();
    Line(1, "local unit u = GetTriggeringUnit()");
    // Three to fourteen statements, nested up to two levels.
    for (std::size_t k = 3 + Random.Below(12); k > 0; --k) Statement(1, 2);
    Line(0, "endfunction");
    Line(0, "");
    Line(0, "function InitTrig_" + name + " takes nothing returns nothing");
    Line(1, "set gg_trg_" + name + " = CreateTrigger()");
    Line(1, "call TriggerRegisterTimerEvent(gg_trg_" + name + ", " + std::to_string(Random.Below(60) + 1) +
                ".00, " + (Random.Chance(30) ? "true" : "false") + ")");
    Line(1, "call TriggerAddCondition(gg_trg_" + name + ", Condition(function Trig_" + name + "_Conditions))");
    Line(1, "call TriggerAddAction(gg_trg_" + name + ", function Trig_" + name + "_Actions)");
    Line(0, "endfunction");
    Line(0, "");
    Triggers.push_back(name);
  }
};

}  // namespace

TMapSet GenerateMapSet(std::size_t mapBytes, std::uint64_t seed) {
  TMapSet set;
  set.Natives = Natives();
  set.Library = Library();

  // Seed 0 gives state 1 rather than the zero that the generator cannot leave. The values follow
  // the member order of TMapWriter, so a member added in between shifts them.
  TMapWriter writer{{seed * 0x9e3779b97f4a7c15ULL + 1}, {}, 0, 20000, {}, {}, 0};
  // One global of each kind per 3 KB of map; the trigger variables are
  // declared in a second globals block once their number is known.
  writer.Globals = mapBytes / 3000 + 1;
  std::string globals = "globals\n    unit udg_Hero = null\n    integer array udg_IntArray\n";
  for (std::size_t g = 0; g < writer.Globals; ++g) {
    std::string n = std::to_string(g);
    globals += "    integer udg_Int" + n + " = " + std::to_string(g % 97) + "\n";
    globals += "    real udg_Real" + n + " = 0.0\n";
    globals += "    boolean udg_Bool" + n + " = false\n";
  }
  globals += "endglobals\n\n";
  // When the globals alone exceed mapBytes the budget is 0 and no helper or trigger is written; a
  // plain subtraction would wrap to a huge value. For mapBytes = 100 the block already takes 156
  // bytes.
  std::size_t budget = mapBytes > globals.size() ? mapBytes - globals.size() : 0;
  writer.NextFault = 20000;
  // Whole functions are added, about one helper to three triggers, so the last may overshoot the
  // budget; the trigger variables and the start-up code come on top.
  while (writer.Text.size() < budget) {
    if (writer.Random.Chance(25))
      writer.Helper();
    else
      writer.Trigger();
  }
  std::string triggers = "globals\n";
  for (const std::string& name : writer.Triggers) triggers += "    trigger gg_trg_" + name + " = null\n";
  triggers += "endglobals\n\n";
  std::string init = "function InitCustomTriggers takes nothing returns nothing\n";
  for (const std::string& name : writer.Triggers) init += "    call InitTrig_" + name + "()\n";
  init += "endfunction\n\nfunction main takes nothing returns nothing\n    call InitCustomTriggers()\nendfunction\n";
  // The order matters: InitTrig_ functions set the trigger variables, and InitCustomTriggers calls
  // those functions, so each part must follow the one it names.
  set.Map = globals + triggers + writer.Text + init;
  set.Faults = writer.Faults;
  return set;
}
