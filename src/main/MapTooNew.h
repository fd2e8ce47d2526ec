// A project target's check of a map against its patch (rule map-too-new):
// a map whose war3map.w3i has a format that the target's patch does not
// read yet, or that was saved for a newer game version, does not load in
// that target's game. Judged from what the map says of itself (the
// recorded report of its script), once per map and target.
#pragma once

#include "documents/Language.h"
#include "documents/Rules.h"
#include "project/GamePatch.h"
#include "report/RecordedReport.h"

// Adds the diagnostic, first in the script's report, at its first line
// (it is about the map, so no suppression comment hides it), when the
// script's report holds what its map says and the map is too new for the
// patch, under the script's rules.
// The message is in the language.
void CheckMapPatch(TRecordedFile& script, const TGamePatch& patch, const TRuleSettings& rules,
                   const TLanguage& language);
