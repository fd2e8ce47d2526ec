// What the game's natives and the Blizzard library's functions do, as the
// multiplayer and leak warnings need to know it: which change the shared
// game (called in code that runs for some players only, they split the
// players' games apart), which give a value that differs from player to
// player, which return a new object that the caller must destroy, and which
// destroy or keep the object given to them. Known by name, from the natives'
// documentation and Blizzard's own script (the table in WarningsNatives.cpp
// says which evidence stands behind each family).
#pragma once

#include <cstdint>
#include <string_view>

enum TFunctionEffect : std::uint16_t {
  feDesyncs = 1,               // changes the shared game
  feDesyncsIfAgentResult = 2,  // changes it when it returns an agent (Create..., Add...)
  feDesyncsIfAgentFirst = 4,   // changes it when its first parameter is an agent (Destroy..., Remove...)
  feLocalResult = 8,           // its value differs from player to player (GetLocalPlayer)
  feNewObject = 16,            // returns a new location, group, force, rect or effect that the caller must destroy
  feDestroys = 32,             // destroys the object given first (RemoveLocation, DestroyGroup, ...)
  feKeeps = 64,                // keeps the objects given to it (Save...Handle)
  feGroupConsumer = 128,       // destroys the group given first after set bj_wantDestroyGroup = true
  feRunsCode = 256,            // runs the function given as code on the computer that calls it (TimerStart, ForGroup)
};

// The effects of a function of that name: the names of the tables apply to
// every function (natives, and the library's functions by their documented
// bodies), the families of names (SetUnit..., Issue..., ...) to natives only,
// since a function of a script is judged by its body. 0 for a name the
// tables do not know.
std::uint16_t KnownEffects(std::string_view name, bool native);

// Whether the game's editor writes a function of that name for the units,
// items, regions, cameras and sounds a map places (CreateUnitsForPlayer0,
// CreateAllItems, an item table's ..._DropItems, ...): its code is written
// again on every save, with locals it may not use and never nulls, and the
// map maker cannot mend it.
bool IsEditorFunction(std::string_view name);
