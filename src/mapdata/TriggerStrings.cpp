#include "mapdata/TriggerStrings.h"

#include <algorithm>
#include <cstring>

#include "mapdata/MapBytes.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view BlockWord = "STRING";
constexpr std::string_view ReferencePrefix = "TRIGSTR_";

// The digits at the start of `text` as a number, saturating; none when it
// starts with none.
std::optional<std::uint32_t> LeadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[digits] - '0'), LargestTriggerString);
  if (!digits) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The file's lines, one at a time.
class TLines {
 public:
  explicit TLines(std::string_view text) : Text_(text) {}
  bool Next(std::string_view& line, std::size_t& start) {
    if (At_ >= Text_.size()) return false;
    start = At_;
    // The line feed, then a carriage return before it (the end of a CRLF
    // line, or of a line ending in a carriage return alone).
    const char* begin = Text_.data() + At_;
    const std::size_t left = Text_.size() - At_;
    const void* feed = std::memchr(begin, '\n', left);
    std::size_t end = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - Text_.data()) : Text_.size();
    if (const void* ret = std::memchr(begin, '\r', end - At_))
      end = static_cast<std::size_t>(static_cast<const char*>(ret) - Text_.data());
    line = Text_.substr(At_, end - At_);
    At_ = end;
    if (At_ < Text_.size() && Text_[At_] == '\r') ++At_;
    if (At_ < Text_.size() && Text_[At_] == '\n') ++At_;
    return true;
  }

 private:
  std::string_view Text_;
  std::size_t At_ = 0;
};

}  // namespace

const TTriggerStrings::TEntry* TTriggerStrings::Find(std::uint32_t number) const {
  auto it = std::lower_bound(Entries_.begin(), Entries_.end(), number,
                             [](const TEntry& entry, std::uint32_t n) { return entry.Number < n; });
  return it != Entries_.end() && it->Number == number ? &*it : nullptr;
}

std::optional<std::string_view> TTriggerStrings::Text(std::uint32_t number) const {
  const TEntry* entry = Find(number);
  if (!entry || !HasTexts_) return std::nullopt;
  return std::string_view(Texts_).substr(entry->Offset, entry->Size);
}

std::vector<std::uint32_t> TTriggerStrings::Numbers() const {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(Entries_.size());
  for (const TEntry& entry : Entries_) numbers.push_back(entry.Number);
  return numbers;
}

TTriggerStrings ReadTriggerStrings(std::string_view bytes, bool keepTexts, bool* partial) {
  // A zero byte ends the text, however much of the file follows.
  const std::size_t zero = bytes.find('\0');
  if (partial) *partial = zero == std::string_view::npos;
  bytes = bytes.substr(0, zero);
  // Offsets into the kept texts are 32-bit (the map's parts are far smaller).
  if (bytes.size() > UINT32_MAX) BadMapData("it is larger than 4 GiB");
  if (bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark) bytes.remove_prefix(ByteOrderMark.size());
  TTriggerStrings strings;
  strings.HasTexts_ = keepTexts;
  TLines lines(bytes);
  std::string_view line;
  std::size_t start = 0;
  while (lines.Next(line, start)) {
    if (line.substr(0, BlockWord.size()) != BlockWord) continue;
    std::string_view rest = line.substr(BlockWord.size());
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') continue;  // a longer word
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    const bool negative = !rest.empty() && rest[0] == '-';
    const std::uint32_t number = negative ? 0 : LeadingNumber(rest).value_or(0);
    const std::string name = "string " + (negative ? std::string(rest.substr(0, 12)) : std::to_string(number));
    bool opened = false;
    while (!opened && lines.Next(line, start)) opened = !line.empty() && line[0] == '{';
    if (!opened && partial && *partial) break;  // the rest of the block is further on
    if (!opened) BadMapData(name + " has no text: the file ends before its \"{\"");
    std::size_t textStart = SIZE_MAX, textEnd = 0;
    bool closed = false;
    while (!closed && lines.Next(line, start)) {
      if (textStart == SIZE_MAX) textStart = start;
      closed = !line.empty() && line[0] == '}';
      if (!closed) textEnd = start + line.size();
    }
    if (!closed && partial && *partial) break;
    if (!closed) BadMapData(name + " has no end: the file ends before its \"}\"");
    if (negative) continue;
    TTriggerStrings::TEntry entry{number, 0, 0};
    if (keepTexts && textEnd > textStart) {
      entry.Offset = static_cast<std::uint32_t>(strings.Texts_.size());
      entry.Size = static_cast<std::uint32_t>(textEnd - textStart);
      strings.Texts_.append(bytes.substr(textStart, textEnd - textStart));
    }
    strings.Entries_.push_back(entry);
  }
  // By number; of the entries of one number the first, which a stable sort
  // keeps first.
  std::stable_sort(strings.Entries_.begin(), strings.Entries_.end(),
                   [](const auto& a, const auto& b) { return a.Number < b.Number; });
  strings.Entries_.erase(std::unique(strings.Entries_.begin(), strings.Entries_.end(),
                                     [](const auto& a, const auto& b) { return a.Number == b.Number; }),
                         strings.Entries_.end());
  return strings;
}

std::optional<std::uint32_t> TriggerStringReference(std::string_view text) {
  if (text.substr(0, ReferencePrefix.size()) != ReferencePrefix) return std::nullopt;
  text.remove_prefix(ReferencePrefix.size());
  if (!text.empty() && text[0] == '-') return 0;
  return LeadingNumber(text).value_or(0);
}
