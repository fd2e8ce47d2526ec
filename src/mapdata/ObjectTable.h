// The object tables of an optimised map: the game's own tables of objects
// (Units\UnitData.slk and the others below), which optimisers write into
// the map in place of its object files, as SYLK text. A cell is a record
// "C;X<column>;Y<row>;K<value>" on a line of its own (a missing X or Y
// keeps the last one given, by a cell or a format record "F;..."); row 1 holds the column names, and every later
// row's first column its object's id ("hfoo", quoted). Only those ids are
// kept. Records other than cells are passed over; the first must be "ID"
// (a SYLK file), "E" ends the table. Row numbers are never used to size
// anything, so an absurd one costs nothing.
#pragma once

#include <string_view>
#include <vector>

#include "mapdata/ObjectData.h"

struct TObjectTable {
  const char* Name;
  TObjectKind Kind;
};
inline constexpr TObjectTable ObjectTables[] = {
    {"Units\\UnitData.slk", TObjectKind::Unit},
    {"Units\\AbilityData.slk", TObjectKind::Ability},
    {"Units\\ItemData.slk", TObjectKind::Item},
    {"Units\\AbilityBuffData.slk", TObjectKind::Buff},
    {"Units\\UpgradeData.slk", TObjectKind::Upgrade},
    {"Units\\DestructableData.slk", TObjectKind::Destructable},
    {"Doodads\\Doodads.slk", TObjectKind::Doodad},
};

// Appends an object per row of the table's text (its id, its kind; not
// custom, its own base, since a table does not tell; Table set); TMapDataError for a
// text that does not start with an "ID" record.
void ReadObjectTable(std::string_view text, TObjectKind kind, std::vector<TMapObject>& objects);
