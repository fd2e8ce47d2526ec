/*
 * Turns the text of a patch into numbered parts and orders patches by them. Parsing takes one part
 * at a time off the front of the remaining text and gives up at the first piece that does not fit.
 * Both comparisons look only at as many parts as the patch was written with, and the letter plays
 * no role in them.
 */
#include "project/GamePatch.h"

#include "documents/Rules.h"

std::uint32_t TGamePatch::Number() const { return GamePatchNumber(Parts[0], Parts[1]); }

namespace {

// Reads digits (at most `most`) from the front of `text`.
bool TakeNumber(std::string_view& text, std::size_t most, std::uint32_t& value) {
  std::size_t length = 0;
  value = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    if (++length > most) return false;
    value = value * 10 + static_cast<std::uint32_t>(text[length - 1] - '0');
  }
  text.remove_prefix(length);
  return length > 0;
}

}  // namespace

std::optional<TGamePatch> ParseGamePatch(std::string_view text) {
  TGamePatch patch;
  patch.Text = text;
  std::string_view rest = text;
  // Major and minor below 1000 (the rules' number), later parts up to 9 digits.
  for (unsigned part = 0; part < 4; ++part) {
    if (part > 0) {
      if (rest.empty()) break;
      // A letter fits only straight after the minor part and must end the text: "1.24b" gives 1,
      // 24 and 'b', while "1.24bc" fails at the '.' test below.
      if (part >= 2 && rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z' && patch.Count == 2) {
        patch.Letter = rest[0];
        rest.remove_prefix(1);
        break;
      }
      if (rest[0] != '.') return std::nullopt;
      rest.remove_prefix(1);
    }
    if (!TakeNumber(rest, part < 2 ? 3 : 9, patch.Parts[part])) return std::nullopt;
    patch.Count = part + 1;
  }
  if (!rest.empty() || patch.Count < 2) return std::nullopt;
  return patch;
}

bool IsNewerThan(const std::uint32_t (&version)[4], const TGamePatch& patch) {
  for (unsigned part = 0; part < patch.Count; ++part)
    if (version[part] != patch.Parts[part]) return version[part] > patch.Parts[part];
  return false;
}

bool IsBefore(const TGamePatch& patch, const TGamePatch& first) {
  // "2.0" against 2.0.3 ties on both given parts and answers false, since that series includes
  // 2.0.3.
  for (unsigned part = 0; part < patch.Count; ++part)
    if (patch.Parts[part] != first.Parts[part]) return patch.Parts[part] < first.Parts[part];
  return false;
}

std::optional<TGamePatch> FirstPatchReading(std::uint32_t w3iFormat) {
  struct TStep {
    std::uint32_t Format;
    const char* Patch;
  };
  // Highest format first, as the first step reached wins: 30 passes 33, 32 and 31 and gives 1.31.
  static constexpr TStep Ladder[] = {{33, "2.0.3"}, {32, "2.0.3"}, {31, "1.32"}, {28, "1.31"}};
  for (const TStep& step : Ladder)
    if (w3iFormat >= step.Format) return ParseGamePatch(step.Patch);
  return std::nullopt;
}
