#include "mapdata/MapInfo.h"

#include <string>

#include "mapdata/MapBytes.h"

TMapInfo ReadMapInfo(std::string_view bytes) {
  TMapBytes in(bytes);
  TMapInfo info;
  info.Format = in.Word();
  const std::uint32_t format = info.Format;
  if (format < OldestMapInfoFormat || format > NewestMapInfoFormat)
    BadMapData("its format " + std::to_string(static_cast<std::int32_t>(format)) + " is not one of " +
               std::to_string(OldestMapInfoFormat) + " to " + std::to_string(NewestMapInfoFormat));
  info.Saves = in.Word();
  info.EditorVersion = in.Word();
  if (format >= 27) {
    info.HasGameVersion = true;
    for (std::uint32_t& part : info.GameVersion) part = in.Word();
  }
  // Name, author, description, recommended players.
  for (int i = 0; i < 4; ++i) in.String();
  in.Skip(8 * 4 + 4 * 4);  // camera bounds and their complements
  in.Skip(3 * 4 + 1);      // playable width and height, flags, main tile type
  in.Skip(4);              // the loading screen's number
  if (format != 18 && format != 19) in.String();  // imported loading screen
  for (int i = 0; i < 3; ++i) in.String();         // loading screen text, title, subtitle
  in.Skip(4);              // the game data set
  if (format != 18 && format != 19) in.String();  // imported prologue screen
  for (int i = 0; i < 3; ++i) in.String();         // prologue text, title, subtitle
  if (format >= 19) in.Skip(4 * 4 + 4);  // fog: kind, start, end, density; its colour
  if (format >= 21) in.Skip(4);  // global weather
  if (format >= 22) in.String();  // custom sound environment
  if (format >= 23) in.Skip(1);  // custom light environment
  if (format >= 25) in.Skip(4);  // water tint
  if (format >= 28) {
    info.LanguageValue = in.Word();
    info.Language = info.LanguageValue == 0   ? TScriptLanguage::Jass
                    : info.LanguageValue == 1 ? TScriptLanguage::Lua
                                              : TScriptLanguage::Other;
  }
  return info;
}
