/*
 * Asks the map for its info part alone, and keeps the first note if reading it leaves several.
 */
#include "report/MapDescription.h"

#include "mapdata/MapFacts.h"

TMapDescription DescribeMap(const std::string& name, TMapFiles& map) {
  TMapDescription description;
  description.Name = name;
  TMapFacts facts;
  ReadMapFacts(map, MapInfoPart, facts);
  description.Info = facts.Info;
  if (!facts.Notes.empty()) description.Note = facts.Notes.front().Text();
  return description;
}
