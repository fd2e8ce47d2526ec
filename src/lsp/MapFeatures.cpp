/*
 * Answers hover and completion on a literal of a map's script from the map's facts. MapLiteralAt
 * scans the cursor's line and returns offsets into the view's text; MapHoverJson and
 * MapCompletionJson then cut the literal out by those offsets, so they need the same view. Hover
 * answers null when it has nothing to show, while completion answers a list that may be empty.
 * Both describe an object through DescribeMapObject.
 */
#include "lsp/MapFeatures.h"

#include <algorithm>
#include <string_view>

#include "lsp/Features.h"
#include "lsp/Protocol.h"
#include "mapdata/MapBytes.h"
#include "mapdata/MapChecks.h"
#include "scanner/TokenStream.h"

namespace {

// More items than this make the list incomplete, as the other lists.
constexpr std::size_t MaxItems = 1000;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The id's highest byte is its first character: 0x41486673 gives "AHfs".
std::string IdText(std::uint32_t id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(id >> shift & 0xFF);
  return text;
}

// Byte i of the id sits at shift 24 - 8 * i, which holds only for i up to 3, hence the length
// check first. An empty prefix matches every id.
bool IdStartsWith(std::uint32_t id, std::string_view prefix) {
  if (prefix.size() > 4) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(static_cast<char>(id >> (24 - 8 * i) & 0xFF)) != Lower(prefix[i])) return false;
  return true;
}

// The kind's number is added to txObjectUnit, so the texts of the kinds must follow it in TText in
// the order of TObjectKind.
std::string_view KindText(TObjectKind kind, const TLanguage& language) {
  return language.Text(static_cast<TText>(txObjectUnit + static_cast<int>(kind)));
}

// The map's own objects: new ones of its object files, and, of its object
// tables (which do not tell), the ids of the editor's custom shape.
bool OwnObject(const TMapObject& object) {
  if (object.Custom) return true;
  if (!object.Table) return false;
  // CustomObjectIdLiteral is given the id as a literal, with its quotes.
  const std::string quoted = "'" + IdText(object.Id) + "'";
  return CustomObjectIdLiteral(quoted).has_value();
}

// A fence for a code block around `text`: longer than any run of
// backquotes in it.
std::string FenceFor(std::string_view text) {
  // Text without backquotes gets the minimum fence of 3; a run of 3 in it gets a fence of 4, so
  // the text cannot close its own block.
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

}  // namespace

std::optional<TMapLiteral> MapLiteralAt(const TTargetView& view, std::size_t offset, bool completing) {
  offset = std::min(offset, view.Text.size());
  const std::size_t lineStart = view.Lines.LineStart(view.Lines.LineOf(offset));
  TTokenStream stream(view.Text);
  stream.Seek(lineStart);
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd && token->Kind != ttNewLine;
       token = &stream.Next()) {
    if (token->Start > offset) break;
    const std::size_t end = token->Start + token->Length;
    if (token->Kind != ttRawId && token->Kind != ttString) continue;
    // The length check keeps a lone opening quote from counting as its own closing one.
    const bool closed = token->Length >= 2 && view.Text[end - 1] == view.Text[token->Start];
    // For 'AHfs' starting at 10 the end is 16: hover accepts offsets 10 to 15, completion 11 to
    // 15. For an unclosed 'AH the end is 13, and completion also accepts 13, where the user is
    // still typing.
    const bool on = completing ? offset > token->Start && (offset < end || (offset == end && !closed))
                               : offset < end;
    if (!on) continue;
    return TMapLiteral{token->Kind == ttRawId, token->Start, end, closed ? end - 1 : end, closed};
  }
  return std::nullopt;
}

std::string DescribeMapObject(const TMapObject& object, const TLanguage& language) {
  const std::string_view kind = KindText(object.Kind, language);
  // Custom is tested before Table, so an object with both set is described with its base.
  if (object.Custom) return FillText(language, txMapObjectCustom, {{"kind", kind}, {"base", IdText(object.Base)}});
  if (object.Table) return FillText(language, txMapObjectTable, {{"kind", kind}});
  return FillText(language, txMapObjectChanged, {{"kind", kind}});
}

TJson MapHoverJson(const TTargetView& view, const TMapLiteral& literal, const TMapFacts& facts,
                   TPositionEncoding encoding, const TLanguage& language) {
  const std::string_view text = view.Text.substr(literal.Start, literal.End - literal.Start);
  std::string value;
  if (literal.RawId) {
    // Six bytes are two quotes around a four-byte id; RawId is handed the text just after the
    // opening quote.
    if (text.size() != 6 || !literal.Closed || !facts.Objects) return nullptr;
    const std::uint32_t id = RawId(text.data() + 1);
    const TMapObject* object = facts.Objects->Find(id);
    if (!object) return nullptr;
    value = "**" + MarkdownLines("'" + IdText(id) + "'") + "**";
    const std::string_view name = ObjectName(facts, id);
    if (!name.empty()) value += " " + MarkdownLines(std::string(name));
    value += "\n\n" + MarkdownLines(DescribeMapObject(*object, language));
  } else {
    const std::optional<TTriggerStringLiteral> reference = TriggerStringLiteral(text);
    if (!reference || !facts.Strings) return nullptr;
    const std::optional<std::string_view> string = facts.Strings->Text(reference->Number);
    if (!string) return nullptr;
    const std::string fence = FenceFor(*string);
    // The map's string goes into the fence as it is, while the heading outside it passes through
    // MarkdownLines.
    value = MarkdownLines(FillText(language, txTriggerStringOfMap, {{"number", std::to_string(reference->Number)}})) +
            "\n\n" + fence + "text\n" + std::string(*string) + "\n" + fence;
  }
  return {{"contents", {{"kind", "markdown"}, {"value", std::move(value)}}},
          {"range", RangeJson(view.Lines, literal.Start, literal.End, encoding)}};
}

TJson MapCompletionJson(const TTargetView& view, const TMapLiteral& literal, std::size_t offset,
                        const TMapFacts& facts, TPositionEncoding encoding, const TLanguage& language) {
  TJson items = TJson::array();
  bool incomplete = false;
  if (literal.RawId && facts.Objects) {
    const std::size_t from = literal.Start + 1;
    // The max keeps the length from wrapping below zero when the cursor is not past the opening
    // quote.
    const std::string_view typed = view.Text.substr(from, std::max(offset, from) - from);
    // The range runs to the end of the content, not to the cursor: with the cursor after AH in
    // 'AHfs', "AH" filters the list but all four characters are replaced. The quotes stay outside
    // it, so an unclosed literal gets its closing quote from newText.
    const TJson range = RangeJson(view.Lines, from, literal.ContentEnd, encoding);
    for (const TMapObject& object : facts.Objects->All()) {
      if (!OwnObject(object) || !IdStartsWith(object.Id, typed)) continue;
      // Tested after the filters, so exactly 1000 matches are still a complete list; only a
      // further match marks it incomplete.
      if (items.size() == MaxItems) {
        incomplete = true;
        break;
      }
      const std::string id = IdText(object.Id);
      const std::string_view name = ObjectName(facts, object.Id);
      std::string detail = DescribeMapObject(object, language);
      if (!name.empty()) detail = std::string(name) + " (" + detail + ")";
      items.push_back({{"label", id},
                       {"kind", ciValue},
                       {"detail", std::move(detail)},
                       {"filterText", id},
                       {"sortText", id},
                       {"textEdit", {{"range", range}, {"newText", literal.Closed ? id : id + "'"}}}});
    }
  }
  return {{"isIncomplete", incomplete}, {"items", std::move(items)}};
}
