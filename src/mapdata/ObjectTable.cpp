#include "mapdata/ObjectTable.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "mapdata/MapBytes.h"

namespace {

// A record's fields after its type: ";X1;Y2;K\"hfoo\"". A field runs to the
// next ';' that is not doubled (";;" is a semicolon inside a field).
class TFields {
 public:
  explicit TFields(std::string_view record) : Rest_(record) {}
  bool Next(std::string_view& field) {
    if (Rest_.empty() || Rest_[0] != ';') return false;
    std::size_t end = 1;
    for (;;) {
      end = std::min(Rest_.find(';', end), Rest_.size());
      if (end + 1 < Rest_.size() && Rest_[end + 1] == ';') {
        end += 2;
        continue;
      }
      break;
    }
    field = Rest_.substr(1, end - 1);
    Rest_.remove_prefix(end);
    return true;
  }

 private:
  std::string_view Rest_;
};

// A coordinate's digits as a number, saturating; none for anything else.
bool Coordinate(std::string_view digits, std::uint64_t& value) {
  if (digits.empty()) return false;
  std::uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(c - '0'), UINT32_MAX);
  }
  value = number;
  return true;
}

}  // namespace

void ReadObjectTable(std::string_view text, TObjectKind kind, std::vector<TMapObject>& objects) {
  std::uint64_t column = 0, row = 0;
  bool first = true;
  std::vector<TMapObject> read;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;  // a plain loop: find_first_of calls memchr once per byte
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view record = text.substr(at, end - at);
    at = end + 1;
    if (record.empty()) continue;
    if (first) {
      if (record.substr(0, 2) != "ID") BadMapData("it is no SYLK table: its first record is not \"ID\"");
      first = false;
      continue;
    }
    if (record == "E" || record.substr(0, 2) == "E;") break;
    // Cells, and formats, which move to the cell they name too.
    const bool cell = record[0] == 'C';
    if ((!cell && record[0] != 'F') || (record.size() > 1 && record[1] != ';')) continue;
    TFields fields(record.substr(1));
    std::string_view field, value;
    bool hasValue = false;
    while (fields.Next(field)) {
      if (field.empty()) continue;
      if (field[0] == 'X') {
        Coordinate(field.substr(1), column);
      } else if (field[0] == 'Y') {
        Coordinate(field.substr(1), row);
      } else if (field[0] == 'K' && cell) {
        value = field.substr(1);
        hasValue = true;
      }
    }
    if (!hasValue || column != 1 || row < 2) continue;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string id(value);
    for (std::size_t semicolon = 0; (semicolon = id.find(";;", semicolon)) != std::string::npos; ++semicolon)
      id.erase(semicolon, 1);
    if (id.size() != 4) continue;  // not an id
    TMapObject object;
    object.Id = object.Base = RawId(id.data());
    object.Kind = kind;
    object.Table = true;
    read.push_back(object);
  }
  if (first) BadMapData("it is empty");
  objects.insert(objects.end(), read.begin(), read.end());
}
