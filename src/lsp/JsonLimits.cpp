#include "lsp/JsonLimits.h"

std::string_view JsonLimitProblem(std::string_view body) {
  std::size_t depth = 0;
  // Every value but the first follows a ',' or opens a container, so this
  // counts at least every value but one.
  std::size_t values = 0;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > MaxJsonDepth) return "JSON nested more than 1000 levels deep";
        if (++values > MaxJsonValues) return "JSON with more than 4194304 values";
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      case ',':
        if (++values > MaxJsonValues) return "JSON with more than 4194304 values";
        break;
      default: break;
    }
  }
  return {};
}
