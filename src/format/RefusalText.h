// Why a text is not formatted, as a line's reason in the user's language.
#pragma once

#include <string>

#include "documents/Language.h"
#include "format/Blocks.h"

std::string RefusalText(const TFormatRefusal& refusal, const TLanguage& language);
