// Writing JSON values as text for the json and sarif formats: compact, with
// non-ASCII characters as they are, and every byte that is not part of valid
// UTF-8 (from a script or a file name) replaced by U+FFFD, so that the
// output is always valid UTF-8 and valid JSON.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

inline std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
