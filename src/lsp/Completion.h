// Completion and signature help: what may be written at the cursor, from
// the text before it (the statement being written and the blocks around
// it) and from the names the checker declared before that point.
#pragma once

#include <nlohmann/json.hpp>

#include "lsp/TargetView.h"

using TJson = nlohmann::json;

// The completion list at a byte offset of the document (never null: an
// empty list where nothing fits, as in a comment or a string).
TJson CompletionJson(const TTargetView& view, std::size_t offset);
// The documentation of a completion item, added when the client resolves
// it.
TJson ResolveCompletionItem(const TOpenDocument* document, TJson item);
// The signature of the call whose argument list holds the cursor, or null.
TJson SignatureHelpJson(const TTargetView& view, std::size_t offset);
