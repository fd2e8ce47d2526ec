/*
 * Writes random script text in which each expression is built for the type its place expects: one
 * source of type and native declarations, and one with a globals block followed by functions until
 * a requested size is reached. The constructor fills the type and native tables; later each
 * finished global and function joins per-type index lists, from which the expression writers pick
 * something that fits. All text is appended to one buffer, so a helper that reports failure must
 * do so before it writes anything. Random choices share one state, so adding, removing or
 * reordering a draw changes the text after it. Expression depth and block nesting are passed down
 * as budgets that end the recursion.
 */
#include "ScriptGenerator.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

// The generator keeps a small model of everything it has declared (types,
// natives, globals, functions, the current function's parameters and locals)
// and only ever writes an expression of a type it knows will be accepted
// where it stands. The rules it follows:
//   - names are unique: locals and parameters never reuse the name of a type,
//     function or global array; functions and globals carry a serial number;
//   - locals come first in a body and always have an initialiser (arrays
//     have none), so nothing is read before it is assigned;
//   - an arithmetic chain has the type of its first operand, so an integer
//     target only gets chains of integer operands; any numeric chain fits a
//     real target, since integer converts to real;
//   - `and`, `or` and `not` only see boolean operands; ordering comparisons
//     only numeric ones; string chains only use `+` with string operands;
//   - global initialisers call natives only and read earlier globals only;
//   - only functions declared earlier are called, and `function F` names
//     only functions that take nothing;
//   - a constant function assigns only its locals and parameters;
//   - `exitwhen` only appears inside a `loop`; a function with a result ends
//     with a `return`.

namespace {

// ---------------------------------------------------------------- types

enum : int {
  // These values double as indexes into Types_, so their order must match the list of names at the
  // top of BuildTypes. The entries of DeclaredTypes follow from tyFirstDeclared on, which makes
  // "agent" number 6, "entity" 7 and so on.
  tyInteger,
  tyReal,
  tyBoolean,
  tyString,
  tyCode,
  tyHandle,
  tyFirstDeclared,
};
// Stands for a missing result type and for a missing parent. It is not a valid index, so code that
// looks up Types_ or a per-type list has to test for it first.
constexpr int tyNothing = -1;

// Decides which family of natives BuildNatives makes for a type, and where Natives leaves a blank
// line between type declarations.
enum TTypeFlavour : std::uint8_t { tfObject, tfSpatial, tfEnum };

// Parent must name a built-in type or an entry higher up in the table, because BuildTypes resolves
// it among the types added so far. Camel is the form pasted into native, local and global names,
// such as "CreateHero" or "whichHero".
struct TTypeEntry {
  const char* Name;
  const char* Parent;
  const char* Camel;
  TTypeFlavour Flavour;
};

// The object types of the engine the scripts drive.
constexpr TTypeEntry DeclaredTypes[] = {
    {"agent", "handle", "Agent", tfObject},
    {"entity", "agent", "Entity", tfSpatial},
    {"actor", "entity", "Actor", tfSpatial},
    {"hero", "actor", "Hero", tfSpatial},
    {"drone", "actor", "Drone", tfSpatial},
    {"vessel", "entity", "Vessel", tfSpatial},
    {"relic", "entity", "Relic", tfSpatial},
    {"structure", "entity", "Structure", tfSpatial},
    {"faction", "agent", "Faction", tfObject},
    {"squad", "agent", "Squad", tfObject},
    {"clock", "agent", "Clock", tfObject},
    {"reactor", "agent", "Reactor", tfObject},
    {"reactorcond", "agent", "ReactorCond", tfObject},
    {"reactoraction", "handle", "ReactorAction", tfObject},
    {"signal", "agent", "Signal", tfObject},
    {"predicate", "agent", "Predicate", tfObject},
    {"filterfn", "predicate", "FilterFn", tfObject},
    {"conditionfn", "predicate", "ConditionFn", tfObject},
    {"zone", "agent", "Zone", tfObject},
    {"area", "agent", "Area", tfObject},
    {"spot", "agent", "Spot", tfObject},
    {"fxnode", "agent", "FxNode", tfObject},
    {"textlabel", "agent", "TextLabel", tfObject},
    {"soundclip", "agent", "SoundClip", tfObject},
    {"dialogbox", "agent", "DialogBox", tfObject},
    {"dialogchoice", "agent", "DialogChoice", tfObject},
    {"quest", "agent", "Quest", tfObject},
    {"objective", "agent", "Objective", tfObject},
    {"ledger", "agent", "Ledger", tfObject},
    {"scoreboard", "agent", "Scoreboard", tfObject},
    {"archive", "agent", "Archive", tfObject},
    {"weather", "handle", "Weather", tfObject},
    {"damagekind", "handle", "DamageKind", tfEnum},
    {"armorkind", "handle", "ArmorKind", tfEnum},
    {"terrainkind", "handle", "TerrainKind", tfEnum},
    {"alliancekind", "handle", "AllianceKind", tfEnum},
    {"actorstat", "handle", "ActorStat", tfEnum},
    {"mapsetting", "handle", "MapSetting", tfEnum},
    {"difficulty", "handle", "Difficulty", tfEnum},
    {"colorkind", "handle", "ColorKind", tfEnum},
    {"ordercode", "handle", "OrderCode", tfEnum},
};

// One entry of Types_, with the parent's name already turned into an index. Built-in types have an
// empty Camel, so code that builds names from it is limited to declared types.
struct TTypeInfo {
  std::string Name;
  std::string Camel;
  int Parent = tyNothing;  // declared types only
  TTypeFlavour Flavour = tfObject;
};

// Describes a native or a script function well enough to write a call to it: PutCallOf needs just
// the name and the parameter types. Constant and TakesCode do not influence where a call may
// appear.
struct TFunctionInfo {
  std::string Name;
  int Return = tyNothing;
  std::vector<int> Params;
  std::vector<std::string> ParamNames;  // natives only; functions print their own
  bool Constant = false;
  bool TakesCode = false;
};

// Used for globals, parameters and locals alike. Constant can be true for globals only, and keeps
// them out of AssignableGlobals_; parameters and locals are always stored as assignable.
struct TVariable {
  std::string Name;
  int Type;
  bool Array;
  bool Constant;
};

// ---------------------------------------------------------------- words

constexpr std::string_view Verbs[] = {
    "Update", "Spawn", "Apply", "Reset", "Check", "Compute", "Handle", "Register", "Refresh", "Assign",
    "Collect", "Scan", "Init", "Award", "Launch", "Resolve", "Track", "Cancel", "Select", "Build",
    "Escort", "Rally", "Sync", "Grant", "Drain", "Store", "Load", "Spread", "Clear", "Move"};

// Names built from these words may repeat freely, since the serial number appended to each
// function and global makes them distinct.
constexpr std::string_view Nouns[] = {
    "Wave", "Cargo", "Bounty", "Score", "Shield", "Beacon", "Convoy", "Patrol", "Harbor", "Vault",
    "Orbit", "Ration", "Ember", "Banner", "Raid", "Escort", "Tide", "Frost", "Storm", "Garrison",
    "Outpost", "Caravan", "Marker", "Pulse", "Flare", "Anchor", "Supply", "Tribute", "Crew", "Relay"};

constexpr std::string_view UpperNouns[] = {
    "WAVE", "CARGO", "BOUNTY", "SCORE", "SHIELD", "BEACON", "CONVOY", "PATROL", "HARBOR", "VAULT",
    "ORBIT", "RATION", "EMBER", "BANNER", "RAID", "TIDE", "FROST", "STORM", "GARRISON", "RELAY"};

constexpr std::string_view UpperKinds[] = {"MAX", "MIN", "DEFAULT", "BASE", "BONUS", "LIMIT", "STEP", "COST"};

// Stems for locals and parameters carry no serial number. LocalName adds a numeric suffix when a
// stem is already used in the same function, so short lists are enough.
constexpr std::string_view IntegerNames[] = {
    "i", "j", "k", "n", "count", "total", "index", "slot", "amount", "level", "tier", "limit", "offset",
    "remaining", "ticks", "bonus", "cost", "rank", "waveNumber", "stack"};
constexpr std::string_view RealNames[] = {
    "x", "y", "dx", "dy", "angle", "dist", "radius", "speed", "duration", "delay", "factor", "ratio",
    "life", "damage", "facing", "scale", "weight", "elapsed"};
constexpr std::string_view BooleanNames[] = {
    "done", "found", "ok", "enabled", "isReady", "hasTarget", "visible", "alive", "blocked", "allowed"};
constexpr std::string_view StringNames[] = {
    "text", "message", "title", "tag", "prefix", "suffix", "caption", "note", "key", "line"};
constexpr std::string_view CodeNames[] = {"callback", "handlerFunc", "actionFunc"};
constexpr std::string_view HandlePrefixes[] = {"which", "the", "last", "new", "cur", "picked", "target", "other"};

// These are copied unescaped between double quotes by StringLiteral and after "//" by EndLine. An
// entry must therefore hold no quote, backslash or line break, or it would end the literal or the
// comment early.
constexpr std::string_view Phrases[] = {
    "the convoy reached the harbor",
    "recompute the bounty for every crew",
    "wave finished",
    "not enough supply",
    "garrison is under attack",
    "beacon lit at the outpost",
    "storm season begins",
    "the relay is offline",
    "reward granted",
    "escort lost its anchor",
    "patrol route restarted",
    "vault sealed until dawn",
    "tribute collected",
    "frost spreads over the tide",
    "marker placed",
    "keep the orbit stable",
    "caravan delayed",
    "banner raised",
    "raid repelled",
    "pulse detected near the flare",
};

// Each entry is written after "// " on a line of its own, so it has to stay a single line.
constexpr std::string_view CommentPhrases[] = {
    "Keeps the per-faction counters in step with the wave state.",
    "Only runs while the match is active.",
    "Called from the periodic clock.",
    "Stores the result in the ledger so the next wave can read it.",
    "TODO: balance the numbers after the next playtest.",
    "The order of these calls matters: the zone must exist first.",
    "Cleans up after the convoy has left.",
    "Bounty is scaled by the difficulty setting.",
    "Guard against a missing target.",
    "Picks the first free slot.",
    "Spawns the escort around the caravan.",
    "See the notes on harbor logic above.",
};

// A function body has nesting 0 and each if or loop block adds 1. Statement opens a new block only
// below this limit, so the deepest statements sit three blocks inside the body.
constexpr int MaxNesting = 3;

// ---------------------------------------------------------------- generator

class TGenerator {
 public:
  // The order matters: BuildTypes gives the types their numbers and sizes the per-type lists, and
  // BuildNatives looks types up by name and fills those lists.
  explicit TGenerator(std::uint64_t seed) : State_(seed ^ 0x9E3779B97F4A7C15ull) {
    BuildTypes();
    BuildNatives();
  }

  std::string Natives();
  std::string Script(std::size_t targetBytes);

 private:
  // ---- randomness (own generator, so the output does not depend on the
  // standard library's distributions)
  std::uint64_t Next() {
    // This is the SplitMix64 generator: the state advances by a fixed odd constant and a copy of
    // it is scrambled into the result. Since the constant is odd, the state runs through all
    // 64-bit values before it repeats, whatever the seed.
    std::uint64_t z = (State_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Scales the upper 32 random bits to the range 0 to n - 1 without a division. With upper bits
  // 0x80000000 and n = 100 the product shifted down is 50. For n = 0 the result is 0, yet one draw
  // is still used.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
  }
  // True in about the given percentage of calls: 0 never succeeds and 100 always does. It uses a
  // draw either way, except where a caller's short-circuit skips the call.
  bool Chance(std::uint32_t percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
  // The vector must not be empty, because Below(0) returns 0 and the first element would be read.
  // Callers test for emptiness first, or use a list that the constructor has filled.
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(static_cast<std::uint32_t>(items.size()))];
  }

  // ---- output
  void Put(std::string_view text) { Out_.append(text); }
  void Put(char c) { Out_.push_back(c); }
  void PutNumber(std::uint64_t n) {
    // The largest 64-bit value has 20 decimal digits, so the conversion cannot run out of room and
    // its error code needs no check.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, n);
    Out_.append(digits, result.ptr);
  }
  void Indent(int level) { Out_.append(static_cast<std::size_t>(level) * 4, ' '); }
  // Ends a statement, with a trailing comment in about 3 of 100 cases. Lines that end with a plain
  // line break instead never get such a comment.
  void EndLine() {
    if (Chance(3)) {
      Put(" // ");
      Put(Pick(Phrases));
    }
    Put('\n');
  }

  // ---- model
  void BuildTypes();
  void BuildNatives();
  void AddNative(bool constant, std::string name, int ret,
                 std::initializer_list<std::pair<int, std::string_view>> params);
  // Tells whether a value of type `from` is accepted where `to` is expected. `from` may be
  // tyNothing, which fits nowhere; `to` must be a real type index.
  bool Fits(int from, int to) const { return from >= 0 && FitTable_[from][to]; }
  int RandomValueType();
  // Covers the declared types only, never the built-in root "handle": with 47 types in all it
  // yields 6 to 46.
  int RandomHandleType() { return tyFirstDeclared + static_cast<int>(Below(static_cast<std::uint32_t>(Types_.size() - tyFirstDeclared))); }
  void AddFunction(TFunctionInfo info);
  void AddGlobal(TVariable variable);
  std::string LocalName(int type);

  // ---- expressions
  void Value(int type, int depth);
  void IntLiteral();
  void RealLiteral();
  void StringLiteral();
  void IntPrimary(int depth, bool allowSign = true);
  void IntExpr(int depth);
  void IndexExpr(int depth);
  void RealPrimary(int depth, bool allowSign = true);
  void RealExpr(int depth);
  void NumExpr(int depth) { Chance(60) ? IntExpr(depth) : RealExpr(depth); }
  void BoolPrimary(int depth);
  void BoolOperand(int depth);
  void Comparison(int depth);
  void BoolExpr(int depth);
  void StrPrimary(int depth);
  void StrExpr(int depth);
  void HandleExpr(int type, int depth);
  void CodeExpr();
  bool PutVariable(int type, int depth);
  bool PutCall(int type, int depth);
  void PutCallOf(const TFunctionInfo& function, int depth);

  // ---- declarations and statements
  void GlobalsBlock(std::size_t count);
  void Function();
  void Block(int indent, int count, int nesting, int loopDepth);
  void Statement(int indent, int nesting, int loopDepth);
  void SetStatement(int indent, std::string_view prefix);
  void SetArrayStatement(int indent, std::string_view prefix);
  void CallStatement(int indent, std::string_view prefix);
  void CallbackStatement(int indent);
  void IfStatement(int indent, std::string_view prefix, int nesting, int loopDepth);
  void LoopStatement(int indent, std::string_view prefix, int nesting, int loopDepth);
  void ReturnStatement(int indent);
  void Comment(int indent) {
    Indent(indent);
    Put("// ");
    Put(Pick(CommentPhrases));
    Put('\n');
  }

  std::uint64_t State_;
  // Natives and Script both clear this before use and move it out at the end, so nothing may be
  // expected in it between those calls.
  std::string Out_;

  std::vector<TTypeInfo> Types_;
  // Indexed as [from][to]. BuildTypes works out the whole inheritance chain in advance, so that a
  // check while writing text is a single lookup.
  std::vector<std::vector<bool>> FitTable_;

  std::vector<TFunctionInfo> NativeList_;
  // A native is listed under every type its result can stand for. One that returns actor appears
  // under actor, entity, agent and handle; one that returns integer also appears under real.
  std::vector<std::vector<int>> NativesFitting_;  // by type: natives whose result fits it
  std::vector<int> CodeNatives_;                   // natives that take a code argument

  std::vector<TFunctionInfo> Functions_;
  std::vector<std::vector<int>> FunctionsFitting_;
  // Indexes into Functions_, in order of declaration. CodeExpr relies on that order to favour
  // recent ones.
  std::vector<int> Callbacks_;  // functions that take nothing

  std::vector<TVariable> Globals_;
  std::vector<std::vector<int>> GlobalsFitting_;       // non-array globals by type
  std::vector<std::vector<int>> GlobalArraysFitting_;  // arrays by type
  // The possible targets of a plain `set` on a global. Arrays are kept apart in GlobalArrays_
  // because assigning to them needs an index.
  std::vector<int> AssignableGlobals_;                 // non-constant, non-array
  std::vector<int> GlobalArrays_;

  std::vector<TVariable> Locals_;  // parameters and locals of the current function
  // While this is set, PutCall and CodeExpr leave script functions out, because the functions are
  // declared after the globals block.
  bool InGlobals_ = false;
  bool InConstantFunction_ = false;
  int ReturnType_ = tyNothing;
  // Shared by globals and functions, and raised before each use, so no two of them get the same
  // number.
  std::uint64_t Serial_ = 0;
};

// Registers the built-in types first, then the declared ones, and derives from their parents which
// type fits which. Everything else in the model refers to types by the positions fixed here.
void TGenerator::BuildTypes() {
  for (const char* name : {"integer", "real", "boolean", "string", "code", "handle"})
    Types_.push_back({name, "", tyNothing, tfObject});
  auto find = [this](std::string_view name) {
    for (std::size_t i = 0; i < Types_.size(); ++i)
      if (Types_[i].Name == name) return static_cast<int>(i);
    return tyNothing;
  };
  // The parent is looked up before the new entry is added. A parent listed further down would come
  // back as tyNothing, and Natives would then use -1 as an index when it prints the "extends"
  // part.
  for (const TTypeEntry& entry : DeclaredTypes) Types_.push_back({entry.Name, entry.Camel, find(entry.Parent), entry.Flavour});
  Types_[tyHandle].Parent = tyNothing;

  std::size_t n = Types_.size();
  FitTable_.assign(n, std::vector<bool>(n, false));
  for (std::size_t from = 0; from < n; ++from) {
    // Each type fits itself and, from handle on, every ancestor found by walking up to tyNothing.
    // For hero that gives hero, actor, entity, agent and handle. The relation is one-way: an agent
    // is not accepted where a hero is expected.
    FitTable_[from][from] = true;
    if (from >= tyHandle)
      for (int up = Types_[from].Parent; up != tyNothing; up = Types_[up].Parent) FitTable_[from][up] = true;
  }
  // The single conversion outside the handle tree. It lets integer variables and integer calls
  // turn up in real expressions, but not the other way round.
  FitTable_[tyInteger][tyReal] = true;
  NativesFitting_.resize(n);
  FunctionsFitting_.resize(n);
  GlobalsFitting_.resize(n);
  GlobalArraysFitting_.resize(n);
}

// Records a native for later calls and for printing. Parameter types and names are stored in
// parallel vectors, so entry i of one belongs to entry i of the other.
void TGenerator::AddNative(bool constant, std::string name, int ret,
                           std::initializer_list<std::pair<int, std::string_view>> params) {
  TFunctionInfo info;
  info.Name = std::move(name);
  info.Return = ret;
  info.Constant = constant;
  for (const auto& [type, paramName] : params) {
    info.Params.push_back(type);
    info.ParamNames.emplace_back(paramName);
    if (type == tyCode) info.TakesCode = true;
  }
  // The index is taken before the entry is appended, so it is the position the entry will have.
  // The lists hold indexes rather than pointers because NativeList_ may move its elements as it
  // grows.
  int index = static_cast<int>(NativeList_.size());
  if (ret != tyNothing)
    for (std::size_t t = 0; t < Types_.size(); ++t)
      if (Fits(ret, static_cast<int>(t))) NativesFitting_[t].push_back(index);
  if (info.TakesCode) CodeNatives_.push_back(index);
  NativeList_.push_back(std::move(info));
}

// Builds a family of natives for each declared type, then a fixed set for the engine as a whole.
// Each declared type gets at least one native that returns it, so PutCall can serve any of them
// even before a script function exists.
void TGenerator::BuildNatives() {
  // An unknown name gives tyNothing, which would end up as a parameter type and later as an index
  // of -1. The names used below must therefore match DeclaredTypes exactly.
  auto type = [this](std::string_view name) {
    for (std::size_t i = 0; i < Types_.size(); ++i)
      if (Types_[i].Name == name) return static_cast<int>(i);
    return tyNothing;
  };
  const int faction = type("faction"), zone = type("zone"), actorstat = type("actorstat");

  // Per-type natives.
  for (int t = tyFirstDeclared; t < static_cast<int>(Types_.size()); ++t) {
    const std::string& c = Types_[t].Camel;
    std::string which = "which" + c;
    switch (Types_[t].Flavour) {
      // Values of these types are not created but converted from an integer, and can be turned
      // back into their index. Both natives are constant, and there is no setter or remover.
      case tfEnum:
        AddNative(true, "Convert" + c, t, {{tyInteger, "i"}});
        AddNative(true, "Get" + c + "Index", tyInteger, {{t, which}});
        break;
      // Things with a place on the map get position, facing, owner and life natives, 14 for each
      // type. The seven spatial types contribute 98 natives in this way.
      case tfSpatial:
        AddNative(false, "Create" + c, t, {{faction, "owner"}, {tyReal, "x"}, {tyReal, "y"}, {tyReal, "facing"}});
        AddNative(false, "Remove" + c, tyNothing, {{t, which}});
        AddNative(false, "Get" + c + "X", tyReal, {{t, which}});
        AddNative(false, "Get" + c + "Y", tyReal, {{t, which}});
        AddNative(false, "Get" + c + "Facing", tyReal, {{t, which}});
        AddNative(false, "Set" + c + "Position", tyNothing, {{t, which}, {tyReal, "x"}, {tyReal, "y"}});
        AddNative(false, "Set" + c + "Facing", tyNothing, {{t, which}, {tyReal, "facing"}});
        AddNative(false, "Get" + c + "Owner", faction, {{t, which}});
        AddNative(false, "Get" + c + "Life", tyReal, {{t, which}});
        AddNative(false, "Set" + c + "Life", tyNothing, {{t, which}, {tyReal, "value"}});
        AddNative(false, "Is" + c + "InZone", tyBoolean, {{t, which}, {zone, "whichZone"}});
        AddNative(false, "Get" + c + "Stat", tyReal, {{t, which}, {actorstat, "whichStat"}});
        AddNative(false, "Get" + c + "Name", tyString, {{t, which}});
        AddNative(true, "GetTriggering" + c, t, {});
        break;
      // The remaining types share a generic set of nine: create, destroy, an enabled flag, a name,
      // numbered integer values and the triggering object.
      case tfObject:
        AddNative(false, "Create" + c, t, {});
        AddNative(false, "Destroy" + c, tyNothing, {{t, which}});
        AddNative(false, "Is" + c + "Enabled", tyBoolean, {{t, which}});
        AddNative(false, "Set" + c + "Enabled", tyNothing, {{t, which}, {tyBoolean, "flag"}});
        AddNative(false, "Get" + c + "Name", tyString, {{t, which}});
        AddNative(false, "Set" + c + "Name", tyNothing, {{t, which}, {tyString, "name"}});
        AddNative(false, "Get" + c + "Value", tyInteger, {{t, which}, {tyInteger, "slot"}});
        AddNative(false, "Set" + c + "Value", tyNothing, {{t, which}, {tyInteger, "slot"}, {tyInteger, "value"}});
        AddNative(true, "GetTriggering" + c, t, {});
        break;
    }
  }

  // Callbacks, arithmetic, strings and the rest of the engine.
  const int clock = type("clock"), reactor = type("reactor"), reactoraction = type("reactoraction");
  const int filterfn = type("filterfn"), conditionfn = type("conditionfn"), squad = type("squad");
  const int ledger = type("ledger"), agent = type("agent"), actor = type("actor"), predicate = type("predicate");
  const int signal = type("signal"), spot = type("spot");
  // Six natives of this second part take a code argument. AddNative collects them in CodeNatives_,
  // and CallbackStatement depends on that list not being empty.
  AddNative(false, "ClockStart", tyNothing,
            {{clock, "whichClock"}, {tyReal, "timeout"}, {tyBoolean, "periodic"}, {tyCode, "handlerFunc"}});
  AddNative(false, "ClockElapsed", tyReal, {{clock, "whichClock"}});
  AddNative(false, "ReactorAddAction", reactoraction, {{reactor, "whichReactor"}, {tyCode, "actionFunc"}});
  AddNative(false, "ReactorAddCondition", type("reactorcond"), {{reactor, "whichReactor"}, {predicate, "condition"}});
  AddNative(false, "ReactorListen", signal, {{reactor, "whichReactor"}, {tyString, "eventName"}});
  AddNative(false, "MakeFilter", filterfn, {{tyCode, "filterFunc"}});
  AddNative(false, "MakeCondition", conditionfn, {{tyCode, "conditionFunc"}});
  AddNative(false, "ForEachActorInSquad", tyNothing, {{squad, "whichSquad"}, {tyCode, "callback"}});
  AddNative(false, "SquadAddActorsInZone", tyInteger, {{squad, "whichSquad"}, {zone, "whichZone"}, {filterfn, "filter"}});
  AddNative(false, "SquadAddActor", tyBoolean, {{squad, "whichSquad"}, {actor, "whichActor"}});
  AddNative(false, "SquadFirst", actor, {{squad, "whichSquad"}});
  AddNative(false, "SquadSize", tyInteger, {{squad, "whichSquad"}});
  AddNative(false, "ForEachFaction", tyNothing, {{tyCode, "callback"}});
  AddNative(true, "GetEnumActor", actor, {});
  AddNative(true, "GetEnumFaction", faction, {});
  AddNative(true, "GetFilterActor", actor, {});
  AddNative(false, "GetFaction", faction, {{tyInteger, "number"}});
  AddNative(false, "GetFactionId", tyInteger, {{faction, "whichFaction"}});
  AddNative(false, "FactionsAllied", tyBoolean, {{faction, "first"}, {faction, "second"}});
  AddNative(false, "SetAlliance", tyNothing,
            {{faction, "source"}, {faction, "other"}, {type("alliancekind"), "kind"}, {tyBoolean, "flag"}});
  AddNative(false, "DisplayMessage", tyNothing, {{faction, "toFaction"}, {tyReal, "duration"}, {tyString, "message"}});
  // CallStatement writes calls to this native by name, with a single string expression as the
  // argument, so the name and signature must stay in step with it.
  AddNative(false, "Log", tyNothing, {{tyString, "message"}});
  AddNative(false, "DamageTarget", tyBoolean,
            {{actor, "source"}, {type("entity"), "target"}, {tyReal, "amount"}, {type("damagekind"), "kind"}});
  AddNative(false, "CreateZoneAt", zone, {{tyReal, "minX"}, {tyReal, "minY"}, {tyReal, "maxX"}, {tyReal, "maxY"}});
  AddNative(false, "SpotAt", spot, {{tyReal, "x"}, {tyReal, "y"}});
  AddNative(false, "SpotDistance", tyReal, {{spot, "first"}, {spot, "second"}});
  AddNative(false, "PlayFx", type("fxnode"), {{tyString, "modelPath"}, {tyReal, "x"}, {tyReal, "y"}});
  AddNative(false, "IssueOrder", tyBoolean, {{actor, "whichActor"}, {type("ordercode"), "order"}, {tyReal, "x"}, {tyReal, "y"}});
  AddNative(false, "LedgerSaveInteger", tyNothing,
            {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}, {tyInteger, "value"}});
  AddNative(false, "LedgerLoadInteger", tyInteger, {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}});
  AddNative(false, "LedgerSaveReal", tyNothing,
            {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}, {tyReal, "value"}});
  AddNative(false, "LedgerLoadReal", tyReal, {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}});
  AddNative(false, "LedgerSaveString", tyBoolean,
            {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}, {tyString, "value"}});
  AddNative(false, "LedgerLoadString", tyString, {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}});
  AddNative(false, "LedgerSaveAgent", tyBoolean,
            {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}, {agent, "value"}});
  AddNative(false, "LedgerLoadActor", actor, {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}});
  AddNative(false, "LedgerHasKey", tyBoolean, {{ledger, "table"}, {tyInteger, "parentKey"}, {tyInteger, "childKey"}});
  AddNative(false, "LedgerFlush", tyNothing, {{ledger, "table"}});
  AddNative(false, "GetHandleKey", tyInteger, {{tyHandle, "h"}});
  AddNative(true, "SquareRoot", tyReal, {{tyReal, "x"}});
  AddNative(true, "Power", tyReal, {{tyReal, "base"}, {tyReal, "exponent"}});
  AddNative(true, "Sine", tyReal, {{tyReal, "radians"}});
  AddNative(true, "Cosine", tyReal, {{tyReal, "radians"}});
  AddNative(true, "Tangent", tyReal, {{tyReal, "radians"}});
  AddNative(true, "ArcTangent2", tyReal, {{tyReal, "y"}, {tyReal, "x"}});
  AddNative(true, "AbsInt", tyInteger, {{tyInteger, "i"}});
  AddNative(true, "AbsReal", tyReal, {{tyReal, "r"}});
  AddNative(true, "MinInt", tyInteger, {{tyInteger, "a"}, {tyInteger, "b"}});
  AddNative(true, "MaxInt", tyInteger, {{tyInteger, "a"}, {tyInteger, "b"}});
  AddNative(true, "IntToReal", tyReal, {{tyInteger, "i"}});
  AddNative(true, "RealToInt", tyInteger, {{tyReal, "r"}});
  AddNative(true, "IntToStr", tyString, {{tyInteger, "i"}});
  AddNative(true, "RealToStr", tyString, {{tyReal, "r"}});
  AddNative(true, "RealToStrPrecision", tyString, {{tyReal, "r"}, {tyInteger, "width"}, {tyInteger, "precision"}});
  AddNative(true, "StrToInt", tyInteger, {{tyString, "s"}});
  AddNative(true, "StrToReal", tyReal, {{tyString, "s"}});
  AddNative(true, "SubStr", tyString, {{tyString, "source"}, {tyInteger, "start"}, {tyInteger, "stop"}});
  AddNative(true, "StrLength", tyInteger, {{tyString, "s"}});
  AddNative(true, "StrUpper", tyString, {{tyString, "s"}});
  AddNative(true, "StrLower", tyString, {{tyString, "s"}});
  AddNative(true, "StrHash", tyInteger, {{tyString, "s"}});
  AddNative(false, "RandomInt", tyInteger, {{tyInteger, "low"}, {tyInteger, "high"}});
  AddNative(false, "RandomReal", tyReal, {{tyReal, "low"}, {tyReal, "high"}});
  AddNative(false, "RandomChance", tyBoolean, {{tyReal, "percent"}});
  AddNative(true, "GetElapsedTime", tyReal, {});
  AddNative(true, "GetMatchActive", tyBoolean, {});
  AddNative(true, "GetDifficulty", type("difficulty"), {});
  AddNative(false, "SetMapSetting", tyNothing, {{type("mapsetting"), "setting"}, {tyInteger, "value"}});
  AddNative(false, "SetTerrainAt", tyNothing, {{tyReal, "x"}, {tyReal, "y"}, {type("terrainkind"), "kind"}});
  AddNative(false, "SetWeather", tyNothing, {{type("weather"), "whichWeather"}, {tyBoolean, "flag"}});
  AddNative(false, "ExecuteByName", tyNothing, {{tyString, "functionName"}});
  AddNative(false, "SyncPoint", tyNothing, {});
  AddNative(false, "PauseMatch", tyNothing, {{tyBoolean, "flag"}});
}

// The shares are 30% integer, 18% real, 10% boolean, 10% string, 2% code and 30% declared handle
// types. Handle itself is never returned.
int TGenerator::RandomValueType() {
  std::uint32_t r = Below(100);
  if (r < 30) return tyInteger;
  if (r < 48) return tyReal;
  if (r < 58) return tyBoolean;
  if (r < 68) return tyString;
  if (r < 70) return tyCode;
  return RandomHandleType();
}

// Makes a function available to later calls. Function calls this after the body is complete, so a
// body can never call its own function, and a reference into Functions_ stays valid while the body
// is written.
void TGenerator::AddFunction(TFunctionInfo info) {
  int index = static_cast<int>(Functions_.size());
  if (info.Return != tyNothing)
    for (std::size_t t = 0; t < Types_.size(); ++t)
      if (Fits(info.Return, static_cast<int>(t))) FunctionsFitting_[t].push_back(index);
  if (info.Params.empty()) Callbacks_.push_back(index);
  Functions_.push_back(std::move(info));
}

// Makes a global available to later expressions. It has to run after the global's initialiser has
// been written, or the initialiser could read the variable it belongs to.
void TGenerator::AddGlobal(TVariable variable) {
  int index = static_cast<int>(Globals_.size());
  for (std::size_t t = 0; t < Types_.size(); ++t) {
    // As with natives, a variable is listed under every type it can be read as. A hero global is
    // thus also found when an entity or a handle is wanted.
    if (!Fits(variable.Type, static_cast<int>(t))) continue;
    (variable.Array ? GlobalArraysFitting_ : GlobalsFitting_)[t].push_back(index);
  }
  if (variable.Array) GlobalArrays_.push_back(index);
  else if (!variable.Constant) AssignableGlobals_.push_back(index);
  Globals_.push_back(std::move(variable));
}

// A parameter or local name, unique in the current function. None of the
// stems is a keyword, a type name or the name of a function or global.
std::string TGenerator::LocalName(int type) {
  // Returns a name but does not reserve it: the caller must add the variable to Locals_ before
  // asking for the next one. Handle names join a prefix and the type's Camel, as in "whichHero".
  std::string name;
  switch (type) {
    case tyInteger: name = Pick(IntegerNames); break;
    case tyReal: name = Pick(RealNames); break;
    case tyBoolean: name = Pick(BooleanNames); break;
    case tyString: name = Pick(StringNames); break;
    case tyCode: name = Pick(CodeNames); break;
    default:
      name = Pick(HandlePrefixes);
      name += Types_[type].Camel;
      break;
  }
  auto taken = [this](const std::string& candidate) {
    for (const TVariable& v : Locals_)
      if (v.Name == candidate) return true;
    return false;
  };
  if (!taken(name)) return name;
  // Numbering starts at 2, so a third variable with the stem "count" becomes "count3". The loop
  // ends because Locals_ is finite.
  for (int suffix = 2;; ++suffix) {
    std::string candidate = name + std::to_string(suffix);
    if (!taken(candidate)) return candidate;
  }
}

// ---------------------------------------------------------------- expressions

void TGenerator::Value(int type, int depth) {
  // Writes one expression of the given type. The depth is a budget: nested parts receive less of
  // it, and at 0 or below the primaries write only literals, null or unindexed variables. The type
  // must not be tyNothing, which would reach HandleExpr as an invalid index.
  switch (type) {
    case tyInteger: IntExpr(depth); break;
    case tyReal: RealExpr(depth); break;
    case tyBoolean: BoolExpr(depth); break;
    case tyString: StrExpr(depth); break;
    case tyCode: CodeExpr(); break;
    default: HandleExpr(type, depth); break;
  }
}

// Covers the notations for an integer: about 62% decimal, 12% hexadecimal with either prefix, 7%
// octal and 19% quoted character codes.
void TGenerator::IntLiteral() {
  static constexpr char Hex[] = "0123456789ABCDEF";
  static constexpr char RawIdChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint32_t r = Below(100);
  if (r < 62) {
    // Four out of five decimals lie between 0 and 100, the rest between 0 and 99999.
    PutNumber(Chance(80) ? Below(101) : Below(100000));
  } else if (r < 74) {
    Put(Chance(50) ? "$" : "0x");
    int digits = 1 + static_cast<int>(Below(4));
    for (int d = 0; d < digits; ++d) Put(Hex[Below(16)]);
  } else if (r < 81) {
    // The digit after the leading 0 is 1 to 7 and up to two octal digits follow, as in "017" or
    // "0350". An 8 or 9 cannot occur, so the number stays valid octal.
    Put('0');
    Put(static_cast<char>('1' + Below(7)));
    int digits = static_cast<int>(Below(3));
    for (int d = 0; d < digits; ++d) Put(static_cast<char>('0' + Below(8)));
  } else {
    Put('\'');
    // One in ten quoted codes has a single character; the others have four, starting with a
    // capital letter. The "- 1" in the draws leaves out the zero byte that ends the character
    // table.
    if (Chance(10)) {
      Put(RawIdChars[Below(sizeof RawIdChars - 1)]);
    } else {
      Put(static_cast<char>('A' + Below(26)));
      for (int d = 0; d < 3; ++d) Put(RawIdChars[Below(sizeof RawIdChars - 1)]);
    }
    Put('\'');
  }
}

// A real literal: "12.25", "0.5", ".5", "100.0"; never a bare "1.".
void TGenerator::RealLiteral() {
  // In 12% of cases the whole part is left out, giving forms such as ".5". That is allowed because
  // at least one digit always follows the point.
  if (!Chance(12)) PutNumber(Chance(70) ? Below(10) : Below(2000));
  Put('.');
  int digits = 1 + static_cast<int>(Below(3));
  for (int d = 0; d < digits; ++d) Put(static_cast<char>('0' + Below(10)));
}

void TGenerator::StringLiteral() {
  Put('"');
  std::uint32_t r = Below(100);
  if (r < 8) {
    // the empty string
  } else {
    Put(Pick(Phrases));
    // The doubled backslashes make the script contain an escape sequence instead of the character
    // itself: "\\n" puts a backslash and an n into the text, so the literal stays on one line.
    if (r < 16) Put("\\n");
    else if (r < 20) Put(":\\t");
    else if (r < 22) Put(" \\\\ ");
    else if (r < 30) Put(": ");
  }
  Put('"');
}

// A variable of a type that fits `type`, indexed when it is an array.
bool TGenerator::PutVariable(int type, int depth) {
  // Returns false before anything is written, so callers can try another kind of expression or
  // fall back to a literal. The array has room for 64 candidates; a function has at most 4
  // parameters and 6 locals.
  int candidates[64];
  int count = 0;
  for (std::size_t i = 0; i < Locals_.size() && count < 64; ++i)
    if (Fits(Locals_[i].Type, type)) candidates[count++] = static_cast<int>(i);
  const std::vector<int>& globals = GlobalsFitting_[type];
  const std::vector<int>& arrays = GlobalArraysFitting_[type];
  const TVariable* chosen = nullptr;
  // Locals are preferred in 70% of cases, or always when no global fits. Global arrays are
  // considered only with depth left, since they need an index expression.
  if (count > 0 && (Chance(70) || (globals.empty() && arrays.empty()))) {
    chosen = &Locals_[candidates[Below(count)]];
  } else if (!arrays.empty() && depth > 0 && (globals.empty() || Chance(25))) {
    chosen = &Globals_[Pick(arrays)];
  } else if (!globals.empty()) {
    chosen = &Globals_[Pick(globals)];
  }
  if (!chosen) return false;
  // A local array can be picked without regard to depth, so the budget is checked here, before the
  // name is written. This also keeps the recursion through IndexExpr finite.
  if (chosen->Array && depth <= 0) return false;
  Put(chosen->Name);
  if (chosen->Array) {
    Put('[');
    IndexExpr(depth - 1);
    Put(']');
  }
  return true;
}

// Writes a call whose result fits the type, or returns false without writing when there is none.
// Among the types, only code has no native that returns it.
bool TGenerator::PutCall(int type, int depth) {
  const std::vector<int>& natives = NativesFitting_[type];
  const std::vector<int>& functions = FunctionsFitting_[type];
  // A script function is used in 40% of cases where one fits, and never inside the globals block.
  bool useFunction = !InGlobals_ && !functions.empty() && (natives.empty() || Chance(40));
  if (useFunction) {
    // Scripts mostly call their neighbours: favour the recent functions.
    std::uint32_t size = static_cast<std::uint32_t>(functions.size());
    // The lists are in order of declaration, so counting back from the end reaches the newest
    // entries. With 100 fitting functions the window covers positions 52 to 99; with 10 it covers
    // all of them.
    std::uint32_t window = size < 48 ? size : 48;
    int index = Chance(70) ? functions[size - 1 - Below(window)] : functions[Below(size)];
    PutCallOf(Functions_[index], depth);
    return true;
  }
  if (natives.empty()) return false;
  PutCallOf(NativeList_[Pick(natives)], depth);
  return true;
}

// The argument list matches the parameter types by number and order, and each argument gets one
// level less depth. The reference must stay valid throughout, so nothing may be added to the
// function lists while arguments are written.
void TGenerator::PutCallOf(const TFunctionInfo& function, int depth) {
  Put(function.Name);
  Put('(');
  for (std::size_t i = 0; i < function.Params.size(); ++i) {
    if (i) Put(", ");
    Value(function.Params[i], depth - 1);
  }
  Put(')');
}

// Writes one operand. `allowSign` is false after an operator or another minus sign, so that two
// minus signs never meet; the share meant for a sign then goes to a parenthesised expression,
// which may itself start with one, as in "a - (-b)".
void TGenerator::IntPrimary(int depth, bool allowSign) {
  std::uint32_t r = Below(100);
  // With the budget used up there are no calls, parentheses or signs. A variable is tried in 45%
  // of cases, and a literal takes its place if none fits.
  if (depth <= 0) {
    if (r < 55 || !PutVariable(tyInteger, 0)) IntLiteral();
    return;
  }
  if (r < 28) {
    IntLiteral();
  } else if (r < 62) {
    if (!PutVariable(tyInteger, depth)) IntLiteral();
  } else if (r < 86) {
    if (!PutCall(tyInteger, depth)) IntLiteral();
  } else if (r < 94 || !allowSign) {
    Put('(');
    IntExpr(depth - 1);
    Put(')');
  } else {
    Put('-');
    IntPrimary(depth - 1, false);
  }
}

void TGenerator::IntExpr(int depth) {
  static constexpr std::string_view Operators[] = {" + ", " + ", " - ", " * ", " / "};
  IntPrimary(depth);
  std::uint32_t r = Below(100);
  // The thresholds give no further operand in 55% of cases, one in 30%, two in 12% and three in
  // 3%. A draw of 90, for example, gives two more.
  int more = r < 55 ? 0 : r < 85 ? 1 : r < 97 ? 2 : 3;
  for (int i = 0; i < more; ++i) {
    Put(Pick(Operators));
    // Only the first operand has the full depth; later ones get one level less and no sign.
    IntPrimary(depth - 1, false);
  }
}

// Writes an array index that is mostly short: a number from 0 to 11, an integer variable, a
// variable plus or minus 1, or now and then a full integer expression.
void TGenerator::IndexExpr(int depth) {
  std::uint32_t r = Below(100);
  if (r < 35 || depth < 0) {
    PutNumber(Below(12));
  } else if (r < 70) {
    // Passing depth 0 rules out array elements, so this branch does not put one index inside
    // another.
    if (!PutVariable(tyInteger, 0)) PutNumber(Below(12));
  } else if (r < 85) {
    if (!PutVariable(tyInteger, 0)) PutNumber(Below(12));
    Put(Chance(50) ? " + 1" : " - 1");
  } else {
    IntExpr(depth);
  }
}

// The counterpart of IntPrimary for reals, with the same rules for depth and sign. Variables and
// calls are picked by what fits real, so integer ones appear here as well.
void TGenerator::RealPrimary(int depth, bool allowSign) {
  std::uint32_t r = Below(100);
  if (depth <= 0) {
    if (r < 50 || !PutVariable(tyReal, 0)) RealLiteral();
    return;
  }
  if (r < 25) {
    RealLiteral();
  } else if (r < 30) {
    IntLiteral();  // an integer constant where a real is expected
  } else if (r < 60) {
    if (!PutVariable(tyReal, depth)) RealLiteral();
  } else if (r < 85) {
    if (!PutCall(tyReal, depth)) RealLiteral();
  } else if (r < 93 || !allowSign) {
    Put('(');
    RealExpr(depth - 1);
    Put(')');
  } else {
    Put('-');
    RealPrimary(depth - 1, false);
  }
}

// Any numeric chain fits a real target: an integer chain converts to real.
void TGenerator::RealExpr(int depth) {
  // Multiplication is listed twice, which gives it two draws in five.
  static constexpr std::string_view Operators[] = {" + ", " - ", " * ", " * ", " / "};
  RealPrimary(depth);
  std::uint32_t r = Below(100);
  int more = r < 50 ? 0 : r < 82 ? 1 : r < 96 ? 2 : 3;
  for (int i = 0; i < more; ++i) {
    Put(Pick(Operators));
    RealPrimary(depth - 1, false);
  }
}

// Writes one boolean operand that contains no bare comparison. Comparisons enter only through the
// parentheses in the last branch.
void TGenerator::BoolPrimary(int depth) {
  std::uint32_t r = Below(100);
  if (depth <= 0) {
    if (r < 40 || !PutVariable(tyBoolean, 0)) Put(Chance(50) ? "true" : "false");
    return;
  }
  if (r < 12) {
    Put(Chance(50) ? "true" : "false");
  } else if (r < 45) {
    if (!PutVariable(tyBoolean, depth)) Put("true");
  } else if (r < 70) {
    if (!PutCall(tyBoolean, depth)) Put("false");
  } else if (r < 84) {
    // What follows `not` is a primary, so a negated comparison comes out as "not (a < b)" and its
    // meaning does not rest on operator precedence.
    Put("not ");
    BoolPrimary(depth - 1);
  } else {
    Put('(');
    BoolExpr(depth - 1);
    Put(')');
  }
}

// Picks the operand kind first and the operator to suit it: 62% numeric, 18% handle, 10% string
// and 10% boolean. The last three use the Equality list, because ordering is kept for numbers.
void TGenerator::Comparison(int depth) {
  static constexpr std::string_view Ordering[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
  static constexpr std::string_view Equality[] = {" == ", " != "};
  std::uint32_t r = Below(100);
  if (r < 62) {
    // The two sides are chosen independently, so an integer chain may be compared with a real one.
    NumExpr(depth - 1);
    Put(Pick(Ordering));
    NumExpr(depth - 1);
  } else if (r < 80) {
    // Any two handle values may be compared: their roots are both handle.
    HandleExpr(Chance(50) ? tyHandle : RandomHandleType(), depth - 1);
    Put(Pick(Equality));
    if (Chance(60)) Put("null");
    else HandleExpr(RandomHandleType(), depth - 1);
  } else if (r < 90) {
    StrExpr(depth - 1);
    Put(Pick(Equality));
    StrPrimary(depth - 1);
  } else {
    BoolPrimary(depth - 1);
    Put(Pick(Equality));
    BoolPrimary(depth - 1);
  }
}

void TGenerator::BoolOperand(int depth) {
  if (Chance(55)) Comparison(depth);
  else BoolPrimary(depth);
}

void TGenerator::BoolExpr(int depth) {
  BoolOperand(depth);
  // Without depth a single operand is enough. Otherwise 65% of expressions stop after one, 27%
  // have two and 8% have three; `and` and `or` may be mixed freely because each operand is
  // boolean.
  if (depth <= 0) return;
  std::uint32_t r = Below(100);
  int more = r < 65 ? 0 : r < 92 ? 1 : 2;
  for (int i = 0; i < more; ++i) {
    Put(Chance(55) ? " and " : " or ");
    BoolOperand(depth - 1);
  }
}

void TGenerator::StrPrimary(int depth) {
  std::uint32_t r = Below(100);
  if (depth <= 0) {
    if (r < 60 || !PutVariable(tyString, 0)) StringLiteral();
    return;
  }
  if (r < 35) {
    StringLiteral();
  } else if (r < 60) {
    if (!PutVariable(tyString, depth)) StringLiteral();
  } else if (r < 92) {
    if (!PutCall(tyString, depth)) StringLiteral();
  } else {
    Put('(');
    StrExpr(depth - 1);
    Put(')');
  }
}

// Joins one to four string operands with "+". Half of the chains have just one, and 6% have four.
void TGenerator::StrExpr(int depth) {
  StrPrimary(depth);
  std::uint32_t r = Below(100);
  int more = r < 50 ? 0 : r < 80 ? 1 : r < 94 ? 2 : 3;
  for (int i = 0; i < more; ++i) {
    Put(" + ");
    StrPrimary(depth - 1);
  }
}

// Falls back to null, which is accepted for any handle type, so this always writes an expression.
// With no depth left only an unindexed variable or null is possible.
void TGenerator::HandleExpr(int type, int depth) {
  std::uint32_t r = Below(100);
  if (depth <= 0) {
    if (!PutVariable(type, 0)) Put("null");
    return;
  }
  if (r < 45) {
    // The two attempts can be chained because a failed one leaves the text unchanged. This branch
    // tries a variable first, the next one a call, and the last 8% of draws go straight to null.
    if (PutVariable(type, depth) || PutCall(type, depth)) return;
  } else if (r < 92) {
    if (PutCall(type, depth) || PutVariable(type, depth)) return;
  }
  Put("null");
}

void TGenerator::CodeExpr() {
  std::uint32_t r = Below(100);
  // Names one of the 32 newest functions without parameters. If that is not possible, or for draws
  // from 75 up, a code variable is tried for draws below 90; the empty branch that follows means
  // that PutVariable has already written it. All else becomes null.
  if (!InGlobals_ && !Callbacks_.empty() && r < 75) {
    std::uint32_t size = static_cast<std::uint32_t>(Callbacks_.size());
    std::uint32_t window = size < 32 ? size : 32;
    Put("function ");
    Put(Functions_[Callbacks_[size - 1 - Below(window)]].Name);
  } else if (r < 90 && PutVariable(tyCode, 0)) {
  } else {
    Put("null");
  }
}

// ---------------------------------------------------------------- declarations

std::string TGenerator::Natives() {
  // Prints the tables built by the constructor. It draws random numbers for spacing and comments,
  // so whether it runs before Script changes the script's text.
  Out_.clear();
  Put("// Engine interface: object types and native functions.\n");
  Put("// Every object the engine hands to a script is a handle; most of them are agents.\n\n");
  // Types come before natives because the native signatures name them, and table order puts each
  // parent ahead of the types that extend it.
  for (std::size_t t = tyFirstDeclared; t < Types_.size(); ++t) {
    if (t > tyFirstDeclared && Types_[t].Flavour != Types_[t - 1].Flavour) Put('\n');
    Put("type ");
    Put(Types_[t].Name);
    Put(" extends ");
    Put(Types_[Types_[t].Parent].Name);
    Put('\n');
  }
  for (const TFunctionInfo& native : NativeList_) {
    if (Chance(6)) {
      Put("\n// ");
      Put(Pick(CommentPhrases));
      Put('\n');
    } else if (Chance(4)) {
      Put('\n');
    }
    if (native.Constant) Put("constant ");
    Put("native ");
    Put(native.Name);
    Put(" takes ");
    if (native.Params.empty()) Put("nothing");
    for (std::size_t i = 0; i < native.Params.size(); ++i) {
      if (i) Put(", ");
      Put(Types_[native.Params[i]].Name);
      Put(' ');
      Put(native.ParamNames[i]);
    }
    Put(" returns ");
    Put(native.Return == tyNothing ? "nothing" : Types_[native.Return].Name);
    Put('\n');
  }
  return std::move(Out_);
}

// Declares `count` globals in a single block. Initialisers can read the globals entered so far and
// call natives, since each global is added to the model at the end of its own round.
void TGenerator::GlobalsBlock(std::size_t count) {
  InGlobals_ = true;
  Put("globals\n");
  Indent(1);
  Put("// Configuration\n");
  for (std::size_t n = 0; n < count; ++n) {
    std::uint32_t r = Below(100);
    if (n > 0 && Chance(4)) {
      Put('\n');
      Comment(1);
    } else if (Chance(2)) {
      Put('\n');
    }
    TVariable variable;
    variable.Array = false;
    variable.Constant = false;
    std::uint64_t serial = ++Serial_;
    Indent(1);
    // About 15% become constants, 20% arrays and 65% plain variables. The names differ in style to
    // match: "MAX_WAVE_7", "udg_WaveCargos_8", and "udg_WaveHero_9" or "gWaveCargo_9".
    if (r < 15) {
      // A constant with an initialiser.
      static constexpr int ConstantTypes[] = {tyInteger, tyInteger, tyInteger, tyReal, tyReal, tyString, tyBoolean};
      variable.Type = Pick(ConstantTypes);
      if (Chance(10)) variable.Type = RandomHandleType();
      variable.Constant = true;
      variable.Name = std::string(Pick(UpperKinds)) + "_" + std::string(Pick(UpperNouns)) + "_" + std::to_string(serial);
      Put("constant ");
    } else if (r < 35) {
      variable.Type = RandomValueType();
      if (variable.Type == tyCode) variable.Type = tyInteger;  // no code arrays
      variable.Array = true;
      variable.Name = "udg_" + std::string(Pick(Nouns)) + std::string(Pick(Nouns)) + "s_" + std::to_string(serial);
    } else {
      variable.Type = RandomValueType();
      variable.Name = (Chance(50) ? "udg_" : "g") + std::string(Pick(Nouns)) +
                      (variable.Type >= tyFirstDeclared ? Types_[variable.Type].Camel : std::string(Pick(Nouns))) + "_" +
                      std::to_string(serial);
    }
    Put(Types_[variable.Type].Name);
    Put(' ');
    if (variable.Array) Put("array ");
    Put(variable.Name);
    // Constants always have an initialiser and arrays never do; plain variables get one in 70% of
    // cases. Constants use depth 1 to keep their expressions short.
    if (variable.Constant || (!variable.Array && Chance(70))) {
      Put(" = ");
      Value(variable.Type, variable.Constant ? 1 : 2);
    }
    Put('\n');
    AddGlobal(std::move(variable));
  }
  Put("endglobals\n\n");
  InGlobals_ = false;
}

// Writes one complete function and then registers it. The header, the locals and the body are
// produced in that order because each part may use the names introduced by the one before.
void TGenerator::Function() {
  static constexpr std::string_view Suffixes[] = {"Actions", "Conditions", "Callback", "Step"};
  TFunctionInfo info;
  std::uint64_t serial = ++Serial_;
  std::string name;
  if (Chance(25)) {
    name = "Trig_" + std::string(Pick(Nouns)) + "_" + std::string(Pick(Verbs)) + "_" + std::string(Pick(Suffixes)) +
           std::to_string(serial);
  } else {
    name = std::string(Pick(Verbs)) + std::string(Pick(Nouns));
    if (Chance(40)) name += Pick(Nouns);
    name += std::to_string(serial);
  }
  info.Name = name;
  info.Constant = Chance(5);
  std::uint32_t r = Below(100);
  // The shares are 45% no result, 15% integer, 10% real, 10% boolean, 6% string, 2% code and 12% a
  // declared handle type.
  info.Return = r < 45 ? tyNothing : r < 60 ? tyInteger : r < 70 ? tyReal : r < 80 ? tyBoolean : r < 86 ? tyString
              : r < 88 ? tyCode : RandomHandleType();
  // Four functions in ten take nothing, and these are the ones CodeExpr can name later. The others
  // have one to four parameters.
  int params = Chance(40) ? 0 : 1 + static_cast<int>(Below(4));

  // The state of the previous function must be replaced before the first parameter is named.
  // Otherwise its locals would block names here and could be used in this body, where they do not
  // exist.
  Locals_.clear();
  InConstantFunction_ = info.Constant;
  ReturnType_ = info.Return;

  if (Chance(30)) {
    Put("// ");
    Put(Pick(CommentPhrases));
    Put('\n');
  }
  if (info.Constant) Put("constant ");
  Put("function ");
  Put(name);
  Put(" takes ");
  if (params == 0) Put("nothing");
  for (int p = 0; p < params; ++p) {
    int type = RandomValueType();
    std::string paramName = LocalName(type);
    if (p) Put(", ");
    Put(Types_[type].Name);
    Put(' ');
    Put(paramName);
    info.Params.push_back(type);
    // Entered at once, so that the next LocalName call sees the name and the body can read and
    // assign the parameter.
    Locals_.push_back({std::move(paramName), type, false, false});
  }
  Put(" returns ");
  Put(info.Return == tyNothing ? "nothing" : Types_[info.Return].Name);
  Put('\n');

  // Locals first, each with an initialiser (arrays take none). One integer
  // local is almost always there to count loops with.
  int locals = static_cast<int>(Below(7));
  for (int l = 0; l < locals; ++l) {
    int type = (l == 0 && Chance(85)) ? tyInteger : RandomValueType();
    // The first local is never an array, which leaves it free to count loops. Code arrays are
    // excluded, as they are among the globals.
    bool isArray = type != tyCode && l > 0 && Chance(10);
    std::string localName = LocalName(type);
    Indent(1);
    Put("local ");
    Put(Types_[type].Name);
    Put(' ');
    if (isArray) {
      Put("array ");
      Put(localName);
    } else {
      Put(localName);
      Put(" = ");
      // A first integer local starts at a plain 0 in most cases, like a typical loop counter.
      if (type == tyInteger && l == 0 && Chance(70)) Put("0");
      else Value(type, 2);
    }
    Put('\n');
    // Added only after its initialiser is written, so a local cannot refer to itself or to a later
    // one.
    Locals_.push_back({std::move(localName), type, isArray, false});
  }
  if (Chance(20)) Put('\n');

  // A constant function has 1 to 4 top-level statements, any other 2 to 17. Nested blocks come on
  // top of that.
  int statements = info.Constant ? 1 + static_cast<int>(Below(4)) : 2 + static_cast<int>(Below(16));
  Block(1, statements, 0, 0);
  // A `return` inside a nested block may not be reached on every path, so a function with a result
  // always gets this last one as well.
  if (info.Return != tyNothing) {
    Indent(1);
    Put("return ");
    Value(info.Return, 2);
    Put('\n');
  }
  Put("endfunction\n\n");
  AddFunction(std::move(info));
}

void TGenerator::Block(int indent, int count, int nesting, int loopDepth) {
  for (int s = 0; s < count; ++s) Statement(indent, nesting, loopDepth);
}

// Picks one statement by percentage. A branch whose extra condition fails lets its share fall
// through to a later one: at the nesting limit, draws 52 to 67 meant for `if` and `loop` go to the
// debug group instead.
void TGenerator::Statement(int indent, int nesting, int loopDepth) {
  std::uint32_t r = Below(100);
  bool canNest = nesting < MaxNesting;
  if (r < 28) {
    SetStatement(indent, "");
  } else if (r < 34) {
    SetArrayStatement(indent, "");
  } else if (r < 52) {
    CallStatement(indent, "");
  } else if (r < 63 && canNest) {
    IfStatement(indent, "", nesting, loopDepth);
  } else if (r < 68 && canNest) {
    LoopStatement(indent, "", nesting, loopDepth);
  } else if (r < 72) {
    std::uint32_t kind = Below(10);
    if (kind < 4) SetStatement(indent, "debug ");
    else if (kind < 8 || !canNest) CallStatement(indent, "debug ");
    else if (kind < 9) IfStatement(indent, "debug ", nesting, loopDepth);
    else LoopStatement(indent, "debug ", nesting, loopDepth);
  } else if (r < 76) {
    CallbackStatement(indent);
  } else if (r < 80) {
    Comment(indent);
  } else if (r < 82) {
    Put('\n');
  } else if (r < 87 && loopDepth > 0) {
    // Outside a loop these draws pass on to `return` when inside a block, and to a plain
    // assignment at the top level of the body.
    Indent(indent);
    Put("exitwhen ");
    BoolExpr(2);
    EndLine();
  } else if (r < 89 && nesting > 0) {
    // Limited to nested blocks, so the top level of a body has no `return` other than the closing
    // one written by Function.
    ReturnStatement(indent);
  } else {
    SetStatement(indent, "");
  }
}

// Assigns to a parameter, a local or a global. Parameters qualify because they are stored in
// Locals_ as non-arrays.
void TGenerator::SetStatement(int indent, std::string_view prefix) {
  int candidates[64];
  int count = 0;
  for (std::size_t i = 0; i < Locals_.size() && count < 64; ++i)
    if (!Locals_[i].Array) candidates[count++] = static_cast<int>(i);
  const TVariable* target = nullptr;
  // A constant function must not assign globals. If it has no scalar locals or parameters either,
  // no target remains and a call is written instead.
  bool globalsAllowed = !InConstantFunction_ && !AssignableGlobals_.empty();
  if (count > 0 && (!globalsAllowed || Chance(65))) target = &Locals_[candidates[Below(count)]];
  else if (globalsAllowed) target = &Globals_[Pick(AssignableGlobals_)];
  if (!target) {
    CallStatement(indent, prefix);
    return;
  }
  // Nothing is written until the target is settled. The fallback above indents its own line, so
  // writing earlier would indent twice.
  Indent(indent);
  Put(prefix);
  Put("set ");
  Put(target->Name);
  Put(" = ");
  Value(target->Type, 3);
  EndLine();
}

// Assigns to an element of a local or global array. Without an array it hands over to
// SetStatement, which may hand over to CallStatement; that one always finds a native to call, so
// the chain ends.
void TGenerator::SetArrayStatement(int indent, std::string_view prefix) {
  int candidates[64];
  int count = 0;
  for (std::size_t i = 0; i < Locals_.size() && count < 64; ++i)
    if (Locals_[i].Array) candidates[count++] = static_cast<int>(i);
  const TVariable* target = nullptr;
  bool globalsAllowed = !InConstantFunction_ && !GlobalArrays_.empty();
  if (count > 0 && (!globalsAllowed || Chance(50))) target = &Locals_[candidates[Below(count)]];
  else if (globalsAllowed) target = &Globals_[Pick(GlobalArrays_)];
  if (!target) {
    SetStatement(indent, prefix);
    return;
  }
  Indent(indent);
  Put(prefix);
  Put("set ");
  Put(target->Name);
  Put('[');
  IndexExpr(2);
  Put("] = ");
  Value(target->Type, 3);
  EndLine();
}

// Calls a script function in 35% of cases once there is one, otherwise the log native or any
// native at all. A result, if there is one, is discarded.
void TGenerator::CallStatement(int indent, std::string_view prefix) {
  Indent(indent);
  Put(prefix);
  Put("call ");
  if (!Functions_.empty() && Chance(35)) {
    std::uint32_t size = static_cast<std::uint32_t>(Functions_.size());
    // Three calls in four go to one of the 64 newest functions, the rest to any function declared
    // so far.
    std::uint32_t window = size < 64 ? size : 64;
    PutCallOf(Functions_[Chance(75) ? size - 1 - Below(window) : Below(size)], 3);
  } else if (Chance(20)) {
    Put("Log(");
    StrExpr(2);
    Put(')');
  } else {
    PutCallOf(Pick(NativeList_), 3);
  }
  EndLine();
}

// Registers a callback: a native that takes code, given `function F`.
void TGenerator::CallbackStatement(int indent) {
  Indent(indent);
  Put("call ");
  PutCallOf(NativeList_[Pick(CodeNatives_)], 2);
  EndLine();
}

// `debug` goes in front of the opening `if` only, not before `elseif`, `else` or `endif`. A
// quarter of the statements have one or two `elseif` branches, and 40% have an `else`.
void TGenerator::IfStatement(int indent, std::string_view prefix, int nesting, int loopDepth) {
  Indent(indent);
  Put(prefix);
  Put("if ");
  BoolExpr(2);
  Put(" then\n");
  // The loop depth is passed on unchanged, so an `exitwhen` may appear in an `if` block that
  // stands inside a loop.
  Block(indent + 1, 1 + static_cast<int>(Below(4)), nesting + 1, loopDepth);
  int elseifs = Chance(25) ? 1 + static_cast<int>(Below(2)) : 0;
  for (int e = 0; e < elseifs; ++e) {
    Indent(indent);
    Put("elseif ");
    BoolExpr(2);
    Put(" then\n");
    Block(indent + 1, 1 + static_cast<int>(Below(3)), nesting + 1, loopDepth);
  }
  if (Chance(40)) {
    Indent(indent);
    Put("else\n");
    Block(indent + 1, 1 + static_cast<int>(Below(3)), nesting + 1, loopDepth);
  }
  Indent(indent);
  Put("endif\n");
}

// Writes a counting loop when the function has an integer variable: the exit test comes first and
// the increment last, as in "exitwhen i >= 10" and "set i = i + 1". Without such a variable, the
// exit test is a plain boolean expression.
void TGenerator::LoopStatement(int indent, std::string_view prefix, int nesting, int loopDepth) {
  const TVariable* counter = nullptr;
  for (const TVariable& v : Locals_)
    if (v.Type == tyInteger && !v.Array) {
      // Each candidate replaces the one before, and the search stops at it half of the time. With
      // three candidates the chances are 50%, 25% and 25%. The pointer is used again after the
      // body, which is valid because writing statements adds nothing to Locals_.
      counter = &v;
      if (Chance(50)) break;
    }
  Indent(indent);
  Put(prefix);
  Put("loop\n");
  Indent(indent + 1);
  Put("exitwhen ");
  if (counter) {
    Put(counter->Name);
    Put(Chance(50) ? " >= " : " > ");
    IntPrimary(1);
  } else {
    BoolExpr(1);
  }
  Put('\n');
  Block(indent + 1, 1 + static_cast<int>(Below(5)), nesting + 1, loopDepth + 1);
  if (counter) {
    Indent(indent + 1);
    Put("set ");
    Put(counter->Name);
    Put(" = ");
    Put(counter->Name);
    Put(" + 1\n");
  }
  Indent(indent);
  Put("endloop\n");
}

// Matches the result type that Function stored for the current function: a bare `return` when
// there is none, otherwise a value of that type.
void TGenerator::ReturnStatement(int indent) {
  Indent(indent);
  Put("return");
  if (ReturnType_ != tyNothing) {
    Put(' ');
    Value(ReturnType_, 2);
  }
  Put('\n');
}

// Meant to be called once per generator: a second call would start with empty text but keep the
// first script's globals and functions in the model, and could use names its own text does not
// declare.
std::string TGenerator::Script(std::size_t targetBytes) {
  Out_.clear();
  // Function checks no size limit itself, so the last one runs past the target. The extra 64 KB
  // leaves room for that without another reallocation.
  Out_.reserve(targetBytes + (1u << 16));
  Put("// Map script: waves, convoys and the bookkeeping around them.\n");
  Put("// Generated for measuring the checker; every construct of the language appears below.\n\n");
  // One global per 3500 bytes, held between 60 and 30000. A target of 1,000,000 bytes gives 285;
  // below 210,000 bytes the minimum applies.
  std::size_t globals = targetBytes / 3500;
  if (globals < 60) globals = 60;
  if (globals > 30000) globals = 30000;
  GlobalsBlock(globals);
  // The size is tested between functions, so the text ends with a complete function and is at
  // least as long as requested. If the globals block alone reaches the target, no function is
  // written.
  while (Out_.size() < targetBytes) {
    if (Chance(3)) {
      Put("//===========================================================================\n");
      Put("// ");
      Put(Pick(Nouns));
      Put(" system\n");
      Put("//===========================================================================\n\n");
    }
    Function();
  }
  return std::move(Out_);
}

}  // namespace

TGeneratedSources GenerateSources(std::size_t targetBytes, std::uint64_t seed) {
  TGenerator generator(seed);
  TGeneratedSources sources;
  // Both texts draw from the same random state, so this order is part of what a seed stands for.
  sources.Natives = generator.Natives();
  sources.Script = generator.Script(targetBytes);
  return sources;
}

// Creates the directory with its missing parents and writes both files, reporting failures on
// standard error. A false result can leave a partial file, or the first file without the second.
bool WriteSources(const TGeneratedSources& sources, const std::string& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", directory.c_str(), error.message().c_str());
    return false;
  }
  auto write = [&](const std::string& name, const std::string& text) {
    std::string path = (std::filesystem::path(directory) / name).string();
    // Binary mode writes the bytes as they are, so line ends are not converted on any platform.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the condition so that the file is closed even after a short write.
    // Its result counts too, because buffered data may fail to reach the disk only at this point.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
  };
  // The script is not attempted if the natives could not be written.
  return write("natives.j", sources.Natives) && write("script.j", sources.Script);
}
